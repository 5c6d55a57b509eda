#include "HostInfo.h"

#include <QCoreApplication>
#include <QDir>

namespace HostInfo {

WindowsVersion QueryWindowsVersion()
{
    // Only a Windows build has a version to check; every other host counts as supported.
    return WindowsVersion{true, 6, 1};
}

QString DefaultFirmwareDir()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("firmware"));
}

} // namespace HostInfo
