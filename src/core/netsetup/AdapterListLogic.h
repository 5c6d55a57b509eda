#pragma once

#include "core/netsetup/DiscoveredAdapter.h"
#include "core/session/SIfcInfo.h"

#include <QString>
#include <memory>
#include <optional>

// The rules of the adapter page: which adapters are listed, under which caption, which one the user
// chose, and whether the DNS field holds an address.
class AdapterListLogic
{
public:
    // The caption an adapter is listed under, or nothing when it is not listed (not Ethernet, or a
    // wireless one by its description). An empty description is replaced by the adapter's index.
    static std::optional<QString> CaptionFor(const DiscoveredAdapter& adapter);

    // Appends the listed adapters to the list (made when missing), in the given order, and names them
    // from their connection names; captions are unique among the rows added. Records of the `changed`
    // adapter hold its saved settings. Returns the captions of the rows added, in order.
    static QStringList Append(std::unique_ptr<AdapterListType>& list, const QList<DiscoveredAdapter>& adapters,
                              const SIfcInfo* changed = nullptr);

    // Marks every record with the caption as chosen and every other one as not; returns the last chosen
    // record, or null when none has the caption.
    static std::shared_ptr<SIfcInfo> Select(AdapterListType& list, const QString& caption);

    // The last record whose Selected flag is set, or null.
    static std::shared_ptr<SIfcInfo> LastSelected(const AdapterListType* list);

    // Whether a DNS field text is a dotted address: three dots, four non-empty parts each 0 to 255.
    static bool DnsTextValid(const QString& text);

    // The name the adapter commands use: the connection name, else the system name.
    static QString CommandName(const SIfcInfo& adapter);
};
