#include "core/configure/writers/ChoiceAreas.h"

#include "core/session/TDevice.h"
#include "core/configure/choices/ChoicesFile.h"

namespace ChoiceAreas {

QStringList Keys(StatusRow area)
{
    switch (area) {
    case StatusRow::Ports:
        return {QStringLiteral("LanRole1"), QStringLiteral("LanRole2"), QStringLiteral("LanRole3"),
                QStringLiteral("LanRole4")};
    case StatusRow::Internet:
        return {QStringLiteral("PppoeLogin"), QStringLiteral("PppoePass")};
    case StatusRow::FileSharing:
        return {QStringLiteral("TorrentPortMin"), QStringLiteral("TorrentPortMax"), QStringLiteral("DcTcpPortMin"),
                QStringLiteral("DcTcpPortMax"),   QStringLiteral("DcUdpPortMin"),   QStringLiteral("DcUdpPortMax")};
    case StatusRow::Phones:
        return {QStringLiteral("PhoneRole1"), QStringLiteral("PhoneRole2"), QStringLiteral("PhoneNumber1"),
                QStringLiteral("PhonePass1"), QStringLiteral("PhoneNumber2"), QStringLiteral("PhonePass2"),
                QStringLiteral("SipDomain")};
    case StatusRow::WiFi:
        return {QStringLiteral("WifiOn"), QStringLiteral("Ssid"), QStringLiteral("WifiSecMode"),
                QStringLiteral("WifiKey")};
    case StatusRow::Apply:
    case StatusRow::Reboot:
        break;
    }
    return {};
}

std::array<bool, StatusRowCount> LeftOut(const ChoicesFile& choices)
{
    std::array<bool, StatusRowCount> out{};
    for (int i = 0; i < StatusRowCount; ++i) {
        const QStringList keys = Keys(static_cast<StatusRow>(i));
        if (keys.isEmpty())
            continue;
        bool given = false;
        for (const QString& key : keys)
            given = given || choices.Find(key).has_value();
        out[i] = !given;
    }
    return out;
}

void DropUngivenRules(TDevice& d, const ChoicesFile& choices)
{
    const auto given = [&choices](const char* min, const char* max) {
        return choices.Find(QLatin1String(min)).has_value() || choices.Find(QLatin1String(max)).has_value();
    };
    if (!given("TorrentPortMin", "TorrentPortMax"))
        d.TorrentPortMin.clear();
    if (!given("DcTcpPortMin", "DcTcpPortMax"))
        d.DcTcpPortMin.clear();
    if (!given("DcUdpPortMin", "DcUdpPortMax"))
        d.DcUdpPortMin.clear();
}

} // namespace ChoiceAreas
