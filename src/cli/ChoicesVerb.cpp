#include "ChoicesVerb.h"

#include "CurlWebClient.h"
#include "VerbOptions.h"
#include "session/Session.h"
#include "terminal/Identification.h"
#include "terminal/IdentificationState.h"
#include "terminal/Page5State.h"
#include "terminal/SessionWizardHost.h"
#include "terminal/TerminalContext.h"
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
        return 2;
    }
    if (!c.parser.isSet(QStringLiteral("from-device"))) {
        c.out << ChoicesFile::Template(session.DevType, nullptr);
        c.out.flush();
        return 0;
    }

    // What the configuration road runs on entering page 5: identification, then the service probes.
    ApplyConfigModeLinks(session.NavLinks);
    SessionWizardHost host(session);
    host.EnterPage(5);
    CurlWebClient web(session);
    Page5State page;
    IdentificationState ident;
    TerminalContext context{session, web, c.dialogs, host, page, ident};
    Identification identification(context);
    const auto outcome = identification.ConnectionToDevice(false);
    web.Disconnect();
    if (outcome != Identification::Outcome::VersionFound || !session.Device) {
        c.err << "kmctl choices: the terminal at " << session.DevAddr << " could not be identified" << Qt::endl;
        return 1;
    }
    c.out << ChoicesFile::Template(session.DevType, session.Device.get());
    c.out.flush();
    return 0;
}
