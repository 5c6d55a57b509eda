// Linked into every test that runs platform code in its own process: the platform's file access,
// installed before any test runs, as each program installs it first thing in main.
#include "platform/FileAccess.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    FileAccess::Install();
    return true;
}();

} // namespace
