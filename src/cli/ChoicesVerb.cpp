#include "ChoicesVerb.h"

#include "CurlWebClient.h"
#include "VerbOptions.h"
#include "session/Session.h"
#include "terminal/Page5Visit.h"
#include "terminal/SessionWizardHost.h"
#include "wizard/ChoicesFile.h"

QList<QCommandLineOption> ChoicesVerb::Options() const
{
    return VerbOptions::Terminal() +
           QList<QCommandLineOption>{
               {QStringLiteral("from-device"),
                QStringLiteral("Identify the terminal at --address first and fill the template with what it found.")}};
}

int ChoicesVerb::Execute(CliContext& c)
{
    Session& session = c.session;
    if (session.DevType.isEmpty()) {
        c.err << "kmctl choices: --type is required" << Qt::endl;
        return ExitStatus::Refused;
    }
    if (!c.parser.isSet(QStringLiteral("from-device"))) {
        c.out << ChoicesFile::Template(session.DevType, nullptr);
        c.out.flush();
        return ExitStatus::Done;
    }

    // What the configuration road runs on entering page 5: identification, then the service probes.
    SessionWizardHost host(session);
    CurlWebClient web(session);
    Page5Visit visit(session, web, c.dialogs, host);
    visit.Identify();
    web.Disconnect();
    if (!visit.Identified()) {
        c.err << "kmctl choices: the terminal at " << session.DevAddr << " could not be identified" << Qt::endl;
        return ExitStatus::Failed;
    }
    c.out << ChoicesFile::Template(session.DevType, session.Device.get());
    c.out.flush();
    return ExitStatus::Done;
}
