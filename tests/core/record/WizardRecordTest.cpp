// The wizard's line of the provisioning record: the same line kmctl provision writes for a terminal,
// gathered from identification, the update and the configuration of the wizard.
#include "core/record/WizardRecord.h"
#include "core/session/Session.h"
#include "core/update/UpdateRun.h"
#include "core/configure/writers/UploadSteps.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QDateTime T0(QDate(2026, 3, 1), QTime(10, 0, 0), Qt::UTC);

struct Rig
{
    Session session;
    WizardRecord record;
    Rig()
    {
        session.DevType = QStringLiteral("KMA-RG");
        TDevice& d = session.EnsureDevice();
        d.Name = QStringLiteral("KMA-RG 7702W");
        d.PppoePass = QStringLiteral("pppoe-Secret-1");
        d.WifiKey = QStringLiteral("wifi-Secret-3");
        session.AdapterList = std::make_unique<AdapterListType>();
        auto a = std::make_shared<SIfcInfo>();
        a->AdapterName = QStringLiteral("enp3s0");
        a->Selected = true;
        session.AdapterList->append(a);
    }
    void Identify(const QString& version, bool found = true)
    {
        record.IdentificationStarting(T0);
        record.Identified(session, QStringLiteral("KMA-RG"), version, found, found ? QString() : QStringLiteral("no page"));
    }
    QJsonObject Close()
    {
        const QByteArray line = record.Close(session, T0.addSecs(95), QStringLiteral("1.2.3.0"));
        EXPECT_FALSE(line.contains('\n'));
        return QJsonDocument::fromJson(line).object();
    }
};

QStringList StepNames(const QJsonObject& o)
{
    QStringList names;
    for (const auto& v : o.value(QStringLiteral("Steps")).toArray())
        names << v.toObject().value(QStringLiteral("Step")).toString() + QLatin1Char('=') +
                     v.toObject().value(QStringLiteral("Outcome")).toString();
    return names;
}

} // namespace

// An update then a configuration of one terminal make one line: firmware before and after, every step,
// the rows as kmctl configure names them, the adapter and the serial the pages showed.
TEST(WizardRecord, UpdateAndConfigurationOfOneTerminalMakeOneLine)
{
    Rig rig;
    rig.Identify(QStringLiteral("4.2.10"));
    rig.record.Identity().Scan(QStringLiteral("<tr><td>Serial Number:</td><td>VRN0A0000077</td></tr>"),
                               QStringLiteral("/info.html"));
    UpdateOutcome updated;
    updated.result = UpdateOutcome::Result::Updated;
    rig.record.UpdateEnded(updated, QStringLiteral("4.3.1"));
    rig.Identify(QStringLiteral("4.3.1"));
    UploadSteps steps;
    steps.Done(StatusRow::Internet, QStringLiteral("POST /cgi-bin/webif/wan.sh"));
    steps.Skipped(StatusRow::WiFi, UploadSteps::NotPresentReason);
    rig.record.ConfigurationEnded(steps, true, false, QString());
    const QJsonObject o = rig.Close();

    EXPECT_EQ(o.value(QStringLiteral("FwBefore")).toString(), QStringLiteral("4.2.10"));
    EXPECT_EQ(o.value(QStringLiteral("FwAfter")).toString(), QStringLiteral("4.3.1"));
    EXPECT_EQ(o.value(QStringLiteral("Model")).toString(), QStringLiteral("KMA-RG 7702W"));
    EXPECT_EQ(o.value(QStringLiteral("Serial")).toString(), QStringLiteral("VRN0A0000077"));
    EXPECT_EQ(o.value(QStringLiteral("SerialFrom")).toString(), QStringLiteral("/info.html"));
    EXPECT_EQ(o.value(QStringLiteral("Adapter")).toString(), QStringLiteral("enp3s0"));
    EXPECT_EQ(o.value(QStringLiteral("Type")).toString(), QStringLiteral("KMA-RG"));
    EXPECT_EQ(o.value(QStringLiteral("Outcome")).toString(), QStringLiteral("provisioned"));
    EXPECT_TRUE(o.value(QStringLiteral("ConfigSaved")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("Version")).toString(), QStringLiteral("1.2.3.0"));
    EXPECT_EQ(StepNames(o), QStringList({QStringLiteral("identify=done"), QStringLiteral("update=done"),
                                         QStringLiteral("identify-after-update=done"), QStringLiteral("configure=done")}));
    const QJsonObject rows = o.value(QStringLiteral("Rows")).toObject();
    EXPECT_EQ(rows.value(QStringLiteral("Internet")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(rows.value(QStringLiteral("WiFi")).toString(), QStringLiteral("skipped"));
    EXPECT_EQ(rows.value(QStringLiteral("Ports")).toString(), QStringLiteral("skipped"));
    const QJsonArray writes = o.value(QStringLiteral("Writes")).toArray();
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].toObject().value(QStringLiteral("Request")).toString(), QStringLiteral("POST /cgi-bin/webif/wan.sh"));
    EXPECT_EQ(o.value(QStringLiteral("Started")).toString(), QStringLiteral("2026-03-01T10:00:00.000Z"));
    EXPECT_EQ(o.value(QStringLiteral("Ended")).toString(), QStringLiteral("2026-03-01T10:01:35.000Z"));
    EXPECT_FALSE(rig.record.Open());
}

// How a configuration ended decides the outcome; the error names the first failed step; a secret the
// error quotes never reaches the line.
TEST(WizardRecord, TheConfigurationsEndDecidesTheOutcome)
{
    struct Case
    {
        const char* name;
        bool failStep;
        bool saved;
        bool stopped;
        const char* error;
        const char* outcome;
        const char* errorHas;
    };
    const Case cases[] = {
        {"all done", false, true, false, "", "provisioned", ""},
        {"a step failed", true, true, false, "", "failed", "HTTP 500"},
        {"nothing taken", false, false, false, "", "failed", "took no setting"},
        {"stopped", false, false, true, "", "interrupted", "ended"},
        {"writer threw", false, false, false, "bad answer with pppoe-Secret-1", "failed", "bad answer with ***"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Identify(QStringLiteral("4.2.10"));
        UploadSteps steps;
        steps.Done(StatusRow::Ports, QStringLiteral("POST /a"));
        if (c.failStep)
            steps.Failed(StatusRow::Internet, QStringLiteral("POST /b"), QStringLiteral("HTTP 500"));
        rig.record.ConfigurationEnded(steps, c.saved, c.stopped, QString::fromUtf8(c.error));
        const QJsonObject o = rig.Close();
        EXPECT_EQ(o.value(QStringLiteral("Outcome")).toString(), QString::fromUtf8(c.outcome));
        EXPECT_TRUE(o.value(QStringLiteral("Error")).toString().contains(QString::fromUtf8(c.errorHas)))
            << o.value(QStringLiteral("Error")).toString().toStdString();
        EXPECT_FALSE(QJsonDocument(o).toJson().contains("pppoe-Secret-1"));
    }
}

// A failed or stopped update closes the terminal's record with its own outcome; an identification that
// failed first and then found the terminal keeps one identify step with the last outcome.
TEST(WizardRecord, UpdateOutcomesAndRepeatedIdentification)
{
    Rig rig;
    rig.Identify(QString(), false);
    rig.Identify(QStringLiteral("4.2.10"));
    UpdateOutcome failed;
    failed.result = UpdateOutcome::Result::Failed;
    failed.caption = QStringLiteral("Ошибка");
    failed.text = QStringLiteral("Терминал не ответил");
    rig.record.UpdateEnded(failed, QString());
    QJsonObject o = rig.Close();
    EXPECT_EQ(StepNames(o), QStringList({QStringLiteral("identify=done"), QStringLiteral("update=failed")}));
    EXPECT_EQ(o.value(QStringLiteral("Outcome")).toString(), QStringLiteral("failed"));
    EXPECT_EQ(o.value(QStringLiteral("Error")).toString(), QStringLiteral("Ошибка: Терминал не ответил"));
    EXPECT_EQ(o.value(QStringLiteral("FwAfter")).toString(), QStringLiteral("4.2.10"));

    // The next identification after a closed record is a new terminal: nothing of the one before.
    rig.Identify(QStringLiteral("4.3.1"));
    UpdateOutcome stopped;
    stopped.result = UpdateOutcome::Result::Stopped;
    rig.record.UpdateEnded(stopped, QString());
    o = rig.Close();
    EXPECT_EQ(StepNames(o), QStringList({QStringLiteral("identify=done"), QStringLiteral("update=failed")}));
    EXPECT_EQ(o.value(QStringLiteral("Outcome")).toString(), QStringLiteral("interrupted"));
    EXPECT_EQ(o.value(QStringLiteral("FwBefore")).toString(), QStringLiteral("4.3.1"));
    EXPECT_TRUE(o.value(QStringLiteral("Serial")).toString().isEmpty());
}
