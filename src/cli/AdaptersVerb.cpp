#include "cli/AdaptersVerb.h"

#include "platform/NetPlatform.h"
#include "core/diag/PrintableText.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int AdaptersVerb::Execute(CliContext& c)
{
    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found)) {
        c.err << "kmctl adapters: не удалось прочитать список сетевых карт этого компьютера" << Qt::endl;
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
        c.out << "Проводных сетевых карт нет." << Qt::endl;
        return ExitStatus::Done;
    }
    // Each column as wide as its longest cell: a long adapter name must not push its row out of line.
    QList<QStringList> rows{{QStringLiteral("ИМЯ"), QStringLiteral("АДРЕС"), QStringLiteral("МАСКА"),
                             QStringLiteral("ШЛЮЗ"), QStringLiteral("DNS"), QStringLiteral("DHCP"),
                             QStringLiteral("ОПИСАНИЕ")}};
    for (const auto& a : adapters)
        // An adapter's name and caption are the system's words, printed escaped as every console line.
        rows << QStringList{PrintableText::Escape(a->AdapterName),
                            a->IpAddress,
                            a->IpMask,
                            a->Gateway.isEmpty() ? QStringLiteral("-") : a->Gateway,
                            a->Dns.isEmpty() ? QStringLiteral("-") : a->Dns,
                            a->DhcpEnabled ? QStringLiteral("да") : QStringLiteral("нет"),
                            PrintableText::Escape(a->Caption)};
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], row[i].size());
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i]) + QLatin1Char(' ') : row[i];
        c.out << PrintableText::Escape(line) << Qt::endl;
    }
    return ExitStatus::Done;
}
