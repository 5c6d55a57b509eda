#include "core/netsetup/AdapterListLogic.h"

#include "core/diag/Diag.h"
#include "core/AddressText.h"

#include <QHash>

std::optional<QString> AdapterListLogic::CaptionFor(const DiscoveredAdapter& adapter)
{
    if (!adapter.Ethernet)
        return std::nullopt;
    const QString name = adapter.Description.isEmpty() ? QString::number(adapter.Index) : adapter.Description;
    if (name.contains(QStringLiteral("Wireless")))
        return std::nullopt;
    // "Realtek PCIe GBE Family Controller - Packet Scheduler Miniport": the caption ends before the
    // character in front of "- ".
    const int dash = name.indexOf(QStringLiteral("- "));
    if (dash >= 0)
        return name.left(qMax(0, dash - 1));
    return name;
}

QStringList AdapterListLogic::Append(std::unique_ptr<AdapterListType>& list, const QList<DiscoveredAdapter>& adapters,
                                     const SIfcInfo* changed)
{
    AdapterListType added;
    for (const DiscoveredAdapter& a : adapters) {
        if (!a.Ethernet)
            continue;
        WriteLog(QStringLiteral("AdapterInfo: %1 %2 %3 %4").arg(a.Index).arg(a.SystemName).arg(6).arg(a.Description));
        const auto caption = CaptionFor(a);
        if (!caption)
            continue;
        auto record = std::make_shared<SIfcInfo>();
        record->AdapterName = a.SystemName;
        record->Caption = *caption;
        record->IpAddress = a.IpAddress;
        record->IpMask = a.IpMask;
        record->Gateway = a.Gateway;
        record->Selected = false;
        record->DhcpEnabled = a.DhcpEnabled;
        record->Dns = a.DhcpEnabled ? a.DhcpServer : QString();
        if (!list)
            list = std::make_unique<AdapterListType>();
        list->append(record);
        added.append(record);
        // The addresses pass: connection names and DNS servers, matched by system name.
        for (const DiscoveredAdapter& entry : adapters) {
            if (entry.ConnectionName.isEmpty())
                continue;
            for (auto& r : *list) {
                if (r->AdapterName != entry.SystemName)
                    continue;
                r->FriendlyName = entry.ConnectionName;
                if (r->Caption.isEmpty())
                    r->Caption = entry.ConnectionName;
                if (!entry.Dns.isEmpty())
                    r->Dns = entry.Dns;
            }
        }
    }
    if (list && changed) {
        // The adapter the wizard changed shows (and would be changed from) the settings it had before,
        // not the ones the change gave it.
        for (auto& r : *list) {
            if (r->AdapterName != changed->AdapterName)
                continue;
            r->IpAddress = changed->IpAddress;
            r->IpMask = changed->IpMask;
            r->Gateway = changed->Gateway;
            r->Dns = changed->Dns;
            r->DhcpEnabled = changed->DhcpEnabled;
        }
    }
    // The choice goes by caption: two adapters listed under one caption would both be chosen and the
    // wrong one changed, so each of them is told apart by its system name.
    QHash<QString, int> uses;
    for (const auto& r : added)
        ++uses[r->Caption];
    QStringList rows;
    for (auto& r : added) {
        if (uses.value(r->Caption) > 1)
            r->Caption += QStringLiteral(" (") + r->AdapterName + QLatin1Char(')');
        rows << r->Caption;
    }
    return rows;
}

std::shared_ptr<SIfcInfo> AdapterListLogic::Select(AdapterListType& list, const QString& caption)
{
    std::shared_ptr<SIfcInfo> last;
    for (auto& r : list) {
        r->Selected = r->Caption == caption;
        if (r->Selected)
            last = r;
    }
    return last;
}

std::shared_ptr<SIfcInfo> AdapterListLogic::LastSelected(const AdapterListType* list)
{
    std::shared_ptr<SIfcInfo> last;
    if (list)
        for (const auto& r : *list)
            if (r->Selected)
                last = r;
    return last;
}

bool AdapterListLogic::DnsTextValid(const QString& text)
{
    QStringList parts;
    if (!AddressText::Split(text, parts))
        return false;
    WriteLog(QStringLiteral("dns=") + parts.join(QLatin1Char('/')));
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok, 10);
        // A part that is no number cannot come from the system; it simply does not pass.
        if (part.isEmpty() || !ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

QString AdapterListLogic::CommandName(const SIfcInfo& adapter)
{
    return adapter.FriendlyName.isEmpty() ? adapter.AdapterName : adapter.FriendlyName;
}
