#pragma once

#include "core/app/WindowsVersion.h"

#include <QString>

// Facts about the machine the program runs on.
namespace HostInfo {
// The Windows version; on other systems a version that passes the start-up check.
WindowsVersion QueryWindowsVersion();
} // namespace HostInfo
