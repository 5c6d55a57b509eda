#pragma once

#include "session/CloseSequence.h"

#include <QString>

// Facts about the machine the program runs on.
namespace HostInfo {
// The Windows version; on other systems a version that passes the start-up check.
WindowsVersion QueryWindowsVersion();
// The firmware folder beside the program: "firmware" next to the executable.
QString DefaultFirmwareDir();
} // namespace HostInfo
