#pragma once

// The bench view in the states a technician sees, filled by hand (no kmctl runs): the cables listed and
// none started, four cables at work, a failure among them, and the summary after continuous work. For
// the page gallery and the label-fit test.
#include "gui/benchview/TBenchRow.h"
#include "gui/benchview/TBenchView.h"
#include "core/netsetup/DiscoveredAdapter.h"
#include "core/record/ProvisionRecord.h"

#include <QTimeZone>
#include <QTreeWidget>

namespace BenchViewSamples {

class Cables : public AdapterSource
{
public:
    bool Discover(QList<DiscoveredAdapter>& out) override
    {
        out.clear();
        const char* names[][2] = {{"enp3s0", "Проводное подключение 1 (enp3s0)"},
                                  {"enx00e04c680001", "Проводное подключение 2 (enx00e04c680001)"},
                                  {"enx00e04c680002", "Проводное подключение 3 (enx00e04c680002)"},
                                  {"enx00e04c680003", "Проводное подключение 4 (enx00e04c680003)"}};
        quint32 index = 2;
        for (const auto& n : names) {
            DiscoveredAdapter a;
            a.Index = index++;
            a.SystemName = QString::fromUtf8(n[0]);
            a.Description = QString::fromUtf8(n[1]);
            a.ConnectionName = a.Description;
            a.Ethernet = true;
            out << a;
        }
        return true;
    }
};

inline ProvisionRecord Record(const QString& adapter, const QString& serial, ProvisionRecord::Outcome outcome,
                              int seconds, const QString& error = {})
{
    ProvisionRecord r;
    r.adapter = adapter;
    r.type = QStringLiteral("KMA-RG");
    r.model = QStringLiteral("KMA-RG-2426W");
    r.serial = serial;
    r.mac = QStringLiteral("00:1a:2b:3c:4d:") + serial.right(2);
    r.firmwareBefore = QStringLiteral("3.10.2");
    r.firmwareAfter = outcome == ProvisionRecord::Outcome::Provisioned ? QStringLiteral("3.12.7") : r.firmwareBefore;
    r.ended = QDateTime::currentDateTimeUtc();
    r.started = r.ended.addSecs(-seconds);
    r.outcome = outcome;
    r.error = error;
    r.steps << ProvisionRecord::Step{QStringLiteral("identify"), QStringLiteral("done"), QString()};
    if (outcome == ProvisionRecord::Outcome::Failed)
        r.steps << ProvisionRecord::Step{QStringLiteral("update"), QStringLiteral("failed"), error};
    return r;
}

// "idle", "working", "failure" or "summary".
inline void Fill(TBenchView& view, const QString& stage)
{
    view.SetAdapterSource(std::make_unique<Cables>());
    QTreeWidget* setup = view.SetupList();
    for (int i = 0; i < setup->topLevelItemCount(); ++i)
        setup->topLevelItem(i)->setCheckState(TBenchView::SetAdapter,
                                              i == 0 || stage == QLatin1String("idle") ? Qt::Unchecked : Qt::Checked);
    if (stage == QLatin1String("idle")) {
        view.Repaint();
        return;
    }
    const QStringList names{QStringLiteral("enx00e04c680001"), QStringLiteral("enx00e04c680002"),
                            QStringLiteral("enx00e04c680003"), QStringLiteral("enp3s0")};
    const bool summary = stage == QLatin1String("summary");
    for (int i = 0; i < names.size(); ++i) {
        TBenchRow& row = view.AddRow(names[i], QStringLiteral("KMA-RG"), true);
        const int before = summary ? 5 + i : i;
        for (int n = 0; n < before; ++n) {
            row.StepStarted(QStringLiteral("identify"));
            row.TerminalEnded(Record(names[i], QStringLiteral("VRNA%1%2").arg(i).arg(n, 6, 10, QLatin1Char('0')),
                                     ProvisionRecord::Outcome::Provisioned, 240 + 7 * n));
        }
        if (summary) {
            row.WaitingForDeparture();
            continue;
        }
        switch (i) {
        case 0:
            row.StepStarted(QStringLiteral("identify"));
            break;
        case 1:
            row.StepStarted(QStringLiteral("identify"));
            row.StepStarted(QStringLiteral("update"));
            break;
        case 2:
            if (stage == QLatin1String("failure")) {
                row.StepStarted(QStringLiteral("identify"));
                row.TerminalEnded(Record(names[i], QStringLiteral("VRNA2000009"), ProvisionRecord::Outcome::Failed, 131,
                                         QStringLiteral("the terminal left the cable during the update")));
            } else {
                row.StepStarted(QStringLiteral("identify"));
                row.StepStarted(QStringLiteral("configure"));
            }
            break;
        default:
            row.WaitingForDeparture();
            row.WaitingForTerminal();
            break;
        }
    }
    view.Repaint();
}

} // namespace BenchViewSamples
