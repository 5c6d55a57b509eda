#include "platform/HostInfo.h"

namespace HostInfo {

WindowsVersion QueryWindowsVersion()
{
    // Only a Windows build has a version to check; every other host counts as supported.
    return WindowsVersion{true, 6, 1};
}

} // namespace HostInfo
