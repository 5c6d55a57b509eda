#include "core/session/TerminalChoice.h"

namespace {
int count = 0;
}

namespace TerminalChoice {

int Count()
{
    return count;
}

void Counted()
{
    ++count;
}

} // namespace TerminalChoice
