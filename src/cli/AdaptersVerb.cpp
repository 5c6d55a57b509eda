#include "AdaptersVerb.h"

#include "NetPlatform.h"
#include "netsetup/AdapterListLogic.h"
#include "session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int AdaptersVerb::Execute(CliContext& c)
{
    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found)) {
        c.err << "kmctl: the adapters of this PC cannot be read" << Qt::endl;
        return ExitStatus::Failed;
    }
    std::unique_ptr<AdapterListType> list;
    AdapterListLogic::Append(list, found);
    const AdapterListType adapters = list ? *list : AdapterListType();
    if (c.json) {
        QJsonArray array;
        for (const auto& a : adapters)
            array.append(QJsonObject{{QStringLiteral("name"), a->AdapterName},
                                     {QStringLiteral("connection"), a->FriendlyName},
                                     {QStringLiteral("caption"), a->Caption},
                                     {QStringLiteral("address"), a->IpAddress},
                                     {QStringLiteral("mask"), a->IpMask},
                                     {QStringLiteral("gateway"), a->Gateway},
                                     {QStringLiteral("dns"), a->Dns},
                                     {QStringLiteral("dhcp"), a->DhcpEnabled}});
        c.out << QJsonDocument(QJsonObject{{QStringLiteral("adapters"), array}}).toJson(QJsonDocument::Compact)
              << Qt::endl;
        return ExitStatus::Done;
    }
    if (adapters.isEmpty()) {
        c.out << "No wired adapters." << Qt::endl;
        return ExitStatus::Done;
    }
    c.out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                 .arg(QStringLiteral("NAME"), -12)
                 .arg(QStringLiteral("ADDRESS"), -15)
                 .arg(QStringLiteral("MASK"), -15)
                 .arg(QStringLiteral("GATEWAY"), -15)
                 .arg(QStringLiteral("DNS"), -15)
                 .arg(QStringLiteral("DHCP"), -4)
                 .arg(QStringLiteral("CAPTION"))
          << Qt::endl;
    for (const auto& a : adapters)
        c.out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(a->AdapterName, -12)
                     .arg(a->IpAddress, -15)
                     .arg(a->IpMask, -15)
                     .arg(a->Gateway.isEmpty() ? QStringLiteral("-") : a->Gateway, -15)
                     .arg(a->Dns.isEmpty() ? QStringLiteral("-") : a->Dns, -15)
                     .arg(a->DhcpEnabled ? QStringLiteral("yes") : QStringLiteral("no"), -4)
                     .arg(a->Caption)
              << Qt::endl;
    return ExitStatus::Done;
}
