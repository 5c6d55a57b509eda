#include "cli/ChoicesVerb.h"

#include "cli/AdapterVerb.h"
#include "platform/CurlWebClient.h"
#include "cli/VerbOptions.h"
#include "core/session/Session.h"
#include "core/identify/Page5Visit.h"
#include "core/session/SessionWizardHost.h"
#include "core/configure/choices/ChoicesFile.h"

namespace {

// The identification behind --from-device, run as every verb that talks to the terminal runs: with
// --adapter the adapter is moved around it and restored afterwards, on Ctrl-C and SIGTERM too.
class FromDevice : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("choices"); }
    QString Summary() const override { return QString(); }
    QString Example() const override { return QString(); }

protected:
    int Run(CliContext& c) override
    {
        Session& session = c.session;
        // What the configuration road runs on entering page 5: identification, then the service probes.
        SessionWizardHost host(session);
        CurlWebClient web(session);
        Page5Visit visit(session, web, c.dialogs, host);
        visit.Identify();
        web.Disconnect();
        if (!visit.Identified()) {
            c.err << "kmctl choices: терминал по адресу " << session.DevAddr << " определить не удалось" << Qt::endl;
            return ExitStatus::Failed;
        }
        c.out << ChoicesFile::Template(session.DevType, session.Device.get());
        c.out.flush();
        return ExitStatus::Done;
    }
};

} // namespace

QList<QCommandLineOption> ChoicesVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               VerbOptions::Adapter(),
               {QStringLiteral("from-device"),
                QStringLiteral("Сначала определить терминал по адресу --address и заполнить шаблон найденным "
                               "(с --adapter — через эту сетевую карту).")}};
}

int ChoicesVerb::Execute(CliContext& c)
{
    Session& session = c.session;
    if (session.DevType.isEmpty()) {
        c.err << "kmctl choices: нужен параметр --type" << Qt::endl;
        return ExitStatus::Refused;
    }
    if (!c.parser.isSet(QStringLiteral("from-device"))) {
        if (!c.adapterName.isEmpty()) {
            c.err << "kmctl choices: для --adapter нужен --from-device" << Qt::endl;
            return ExitStatus::Refused;
        }
        c.out << ChoicesFile::Template(session.DevType, nullptr);
        c.out.flush();
        return ExitStatus::Done;
    }
    FromDevice fromDevice;
    return fromDevice.Execute(c);
}
