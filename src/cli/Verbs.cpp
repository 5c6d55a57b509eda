#include "Verbs.h"

std::vector<std::unique_ptr<Verb>> AllVerbs()
{
    std::vector<std::unique_ptr<Verb>> verbs;
    // Each verb adds one line here.
    return verbs;
}
