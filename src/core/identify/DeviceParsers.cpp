#include "core/identify/DeviceParsers.h"

#include "core/diag/Diag.h"
#include "core/session/TDevice.h"
#include "core/web/TextCut.h"
#include "core/session/WifiName.h"

using TextCut::Copy;
using TextCut::Pos;

namespace {

bool EndsWithW(const QString& name)
{
    return !name.isEmpty() && name.back() == QLatin1Char('W');
}

// The part of `s` before its first "</td>", or empty when it has none.
QString BeforeCellEnd(const QString& s)
{
    const int end = Pos(QStringLiteral("</td>"), s);
    return end > 0 ? s.left(end - 1) : QString();
}

} // namespace

void DeviceParsers::ApplyModelSettings(TDevice& device, bool wifiModel, const QString& line, const QString& devType)
{
    if (wifiModel) {
        device.HasWifi = true;
        device.WifiOn = false;
        device.WifiSecMode = 3; // WPA2 in the WiFi page's list
        device.Ssid = WifiName::DefaultSsid(devType); // "VORNA_" + type, as the name rule takes it
    } else {
        device.HasWifi = false;
    }
    if (line.contains(QStringLiteral("7700")))
        device.PhonePorts = 0;
    if (line.contains(QStringLiteral("7702")))
        device.PhonePorts = 2;
    if (line.contains(QStringLiteral("7704")))
        device.PhonePorts = 4;
}

QString DeviceParsers::GetKmaDevice(const QString& line, TDevice& device, const QString& devType)
{
    QString name;
    const qsizetype k = line.indexOf(QLatin1Char('K'));
    if (k >= 0) {
        const qsizetype a = line.indexOf(QChar(0x0410), k); // Cyrillic capital A
        if (a >= 0)
            name = line.mid(k, a - k).trimmed();
    }
    ApplyModelSettings(device, EndsWithW(name), line, devType);
    return name;
}

QString DeviceParsers::GetKmbDevice(const QString& line, TDevice& device, const QString& devType)
{
    WriteLog(QStringLiteral("GetKmbDevice"));
    const QString s = Copy(line, Pos(QStringLiteral("KMB-"), line), 20);
    WriteLog(s);
    const QString name = BeforeCellEnd(s);
    ApplyModelSettings(device, EndsWithW(name), line, devType);
    return name;
}

QString DeviceParsers::GetKmaRevBDevice(const QString& line, TDevice& device, const QString& devType)
{
    WriteLog(QStringLiteral("GetKmaRevBDevice '") + line + QStringLiteral("'"));
    const int i = Pos(QStringLiteral("-W"), line);
    const int j = Pos(QStringLiteral("</td>"), line);
    const int k = Pos(QStringLiteral("<td>"), line);
    WriteLog(QStringLiteral("GetKmaRevBDevice i=%1").arg(i));
    WriteLog(QStringLiteral("GetKmaRevBDevice j=%1").arg(j));
    WriteLog(QStringLiteral("GetKmaRevBDevice k=%1").arg(k));
    QString name;
    if (j > 0 && k > 0)
        name = Copy(line, k + 4, j - k - 4);
    else if (j > 0)
        name = line.left(j - 1);
    ApplyModelSettings(device, i > 0, line, devType);
    WriteLog(QStringLiteral("GetKmaRevBDevice S2=%1 phone=%2").arg(name).arg(device.PhonePorts));
    return name;
}

QString DeviceParsers::GetKmbDevBuild(const QString& line)
{
    WriteLog(QStringLiteral("GetKmbDevBuild"));
    const int a = Pos(QStringLiteral("Version:"), line);
    const QString s = Copy(line, a + 17, 20); // just after "Version:</td><td>"
    WriteLog(s);
    return BeforeCellEnd(s).trimmed();
}

QString DeviceParsers::GetKmbAdminDevBuild(const QString& line)
{
    WriteLog(QStringLiteral("GetKmbAdminDevBuild"));
    WriteLog(line);
    const int from = Pos(QStringLiteral("<td>"), line) + 4;
    const int a = Pos(QStringLiteral("</td>"), line);
    const QString version = from < a ? Copy(line, from, a - from).trimmed() : QString();
    WriteLog(version);
    return version;
}

QString DeviceParsers::GetKmaRevBDevBuild(const QString& line)
{
    WriteLog(QStringLiteral("GetKmbAdminDevBuild"));
    WriteLog(line);
    const int a = Pos(QStringLiteral("<td>"), line);
    const int b = Pos(QStringLiteral("</td>"), line);
    const int c = Pos(QStringLiteral(" ("), line);
    int length = 0;
    if (c > 0 && c < b && a + 2 < c)
        length = c - a - 4;
    else if (a + 4 < b)
        length = b - a - 4;
    const QString version = Copy(line, a + 4, length).trimmed();
    WriteLog(version);
    return version;
}
