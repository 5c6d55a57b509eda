#pragma once

#include "core/netsetup/DiscoveredAdapter.h"

#include <QList>
#include <QString>
#include <QStringList>

// Another adapter of the PC that already holds an address in the subnet an adapter is about to be moved
// into. Both would then have a route to the terminal and the requests would leave through whichever the
// routing table picks first: another terminal, on another cable, would answer for this one.
struct SubnetConflict
{
    QString adapterName; // the system's name of the other adapter
    QString address;     // the address it holds in the subnet, "a.b.c.d/p"
    bool kept = false;   // a written configuration left it there; its kept record holds its old settings

    // Every adapter of `adapters` other than `chosen` with an address inside ip/mask, in the system's order.
    // `keptAdapters` names the adapters that have a kept record. A mask that is no mask, or an address that
    // is no address, finds nothing to compare and so no conflict: the change itself refuses those.
    static QList<SubnetConflict> Find(const QString& chosen, const QString& ip, const QString& mask,
                                      const QList<DiscoveredAdapter>& adapters, const QStringList& keptAdapters);

    static QString Caption();
    // Why the move of `chosen` is refused, naming each other adapter, its address and the way to get it
    // out of the subnet.
    static QString Refusal(const QList<SubnetConflict>& conflicts, const QString& chosen, const QString& ip,
                           const QString& mask);
    // The question before the kept adapter's old settings are put back; `oldSettings` as KeptSettings
    // describes them.
    static QString KeptQuestion(const SubnetConflict& conflict, const QString& oldSettings);

    // "a.b.c.d/p" for an address and a dotted mask; empty when either is malformed.
    static QString Subnet(const QString& ip, const QString& mask);
};
