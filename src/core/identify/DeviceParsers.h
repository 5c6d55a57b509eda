#pragma once

#include <QString>

struct TDevice;

// The parsers of the information pages: each takes one page line and cuts out a model name or a firmware
// version. The model-name parsers also apply the settings that follow from the model (WiFi, phone ports)
// to the terminal record; `devType` is the type chosen on the start page.
class DeviceParsers
{
public:
    // KMA-RG: from the first "K" up to the first Cyrillic capital "А" after it; WiFi when it ends in "W".
    static QString GetKmaDevice(const QString& line, TDevice& device, const QString& devType);
    // KMB: the 20 characters from "KMB-" up to "</td>"; WiFi when it ends in "W".
    static QString GetKmbDevice(const QString& line, TDevice& device, const QString& devType);
    // Board type cell: between "<td>" and "</td>", or before "</td>" alone; WiFi when the line holds "-W".
    static QString GetKmaRevBDevice(const QString& line, TDevice& device, const QString& devType);

    // "Version:</td><td>" + version + "</td>" on one line (KMB, user account).
    static QString GetKmbDevBuild(const QString& line);
    // The cell of the line after the version label (KMB, admin account or the retry).
    static QString GetKmbAdminDevBuild(const QString& line);
    // The cell of the line after the version label, cut before " (" when that comes first (KMA-RG:rev.B).
    static QString GetKmaRevBDevBuild(const QString& line);

    // WiFi model: HasWifi, WifiOn off, WPA2, SSID "VORNA_" + type (":" as "_"); else HasWifi off. Then the
    // phone ports from the whole line: "7700" 0, "7702" 2, "7704" 4, the last hit winning; no hit leaves them.
    static void ApplyModelSettings(TDevice& device, bool wifiModel, const QString& line, const QString& devType);
};
