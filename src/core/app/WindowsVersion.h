#pragma once

#include <QString>

// The question text the start-up shows for a Windows version, or empty when the version passes.
// `known` false means the version could not be read.
struct WindowsVersion
{
    bool known = false;
    int major = 0;
    int minor = 0;
};

QString WindowsVersionWarning(const WindowsVersion& version);
