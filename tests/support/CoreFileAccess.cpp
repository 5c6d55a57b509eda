// Linked into every core test: core's files go through the Qt backend, installed before any test runs
// (as a program installs the platform's first thing in main).
#include "QtSafeFile.h"

namespace {

[[maybe_unused]] const bool installed = [] {
    SafeFile::Install(new QtSafeFile); // never destroyed, as the platform's
    return true;
}();

} // namespace
