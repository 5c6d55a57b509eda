#include "NetnsChild.h"

#include "cli/AdapterVerb.h"
#include "cli/ConsoleDialogs.h"
#include "platform/NetPlatform.h"
#include "NetnsPair.h"
#include "platform/RealClock.h"
#include "RestoringCloseHost.h"
#include "cli/Verb.h"
#include "core/diag/Diag.h"
#include "platform/linux/IcmpEchoClient.h"
#include "platform/linux/LinuxAdapterConfigurator.h"
#include "core/netsetup/AdapterListLogic.h"
#include "core/netsetup/AdapterSetup.h"
#include "core/session/CloseSequence.h"
#include "core/session/SessionGuard.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

// Keeps the texts that AdapterSetup shows so that Change can print them. Each new text replaces
// the one before, so a printed line shows only the latest state.
class PrintView : public AdapterSetupView
{
public:
    QString main, dns;
    void SetTitle(const QString&) override {}
    void SetMainRes(const QString& t) override { main = t; }
    void SetDnsRes(const QString& t) override { dns = t; }
    void ShowNext(bool) override {}
    void ShowBack(bool) override {}
};

using Host = RestoringCloseHost;

// A verb that only waits, serving events, until it is told to end.
class WaitVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("wait"); }
    QString Summary() const override { return QString(); }
    QString Example() const override { return QString(); }

protected:
    int Run(CliContext& c) override
    {
        c.out << "verb running" << Qt::endl;
        QElapsedTimer t;
        t.start();
        // Ends on the guard's request or after 30 seconds, so a child that is never signalled does
        // not hang. The guard is used without a null check and must be set before Run is called.
        while (t.elapsed() < 30000 && !c.guard->EndRequested())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return 0;
    }
};

// A verb that fails with an exception once the adapter has been moved.
class ThrowingVerb : public AdapterVerb
{
public:
    QString Name() const override { return QStringLiteral("throw"); }
    QString Summary() const override { return QString(); }
    QString Example() const override { return QString(); }

protected:
    int Run(CliContext&) override { throw std::runtime_error("verb failed"); }
};

// The logic object is gone on return, so the choice has to live in the session. Change and Guard
// both call this before they touch an adapter.
void SelectKmbRg(Session& session)
{
    StartPageLogic logic(session, nullptr);
    logic.SelectType(QStringLiteral("KMB-RG"));
}

// Talks to the parent in three lines, "saved", "changed" and "restored". Returns 3 when discovery
// fails and 4 when the list lacks the test's adapter; in both cases nothing has been moved yet.
int Change(QTextStream& out)
{
    Session session;
    SelectKmbRg(session);
    QList<DiscoveredAdapter> found;
    if (!NetPlatform::CreateAdapterSource()->Discover(found))
        return 3;
    AdapterListLogic::Append(session.AdapterList, found);
    if (!session.AdapterList || !AdapterListLogic::Select(*session.AdapterList, QString::fromLatin1(NetnsPair::PcIf)))
        return 4;
    // Read before SetAdapterInfo runs, so the "saved" line shows the settings as they were found.
    // The result is used unchecked because Select has just succeeded.
    const auto chosen = AdapterListLogic::LastSelected(session.AdapterList.get());
    out << "saved " << chosen->IpAddress << " " << chosen->IpMask << " " << chosen->Gateway << " " << chosen->Dns
        << " dhcp=" << int(chosen->DhcpEnabled) << Qt::endl;
    const auto configurator = NetPlatform::CreateConfigurator();
    const auto echo = NetPlatform::CreateEchoClient();
    QTextStream err(stderr);
    ConsoleDialogs dialogs(err, false);
    PrintView view;
    AdapterSetup setup(*configurator, *echo, ProgramClock(), dialogs, view);
    // The answer is only printed: a terminal that stays silent still leads to the restore below.
    const bool answered = setup.SetAdapterInfo(session);
    out << "changed answered=" << int(answered) << " replies=" << session.PingReplies << " main=" << view.main
        << " dns=" << view.dns << Qt::endl;
    // Holds the adapter in its changed state while the parent looks at it. Any line, or the end of
    // stdin, lets the run go on.
    std::string line;
    std::getline(std::cin, line);
    Host host(setup, session);
    RunCloseSequence(session, host);
    out << "restored ok=" << int(host.restored) << " main=" << view.main << " dns=" << view.dns << Qt::endl;
    return 0;
}

// Echo requests only, as whatever user the child runs as.
int Echo(QTextStream& out)
{
    IcmpEchoClient echo(ProgramClock());
    int replies = 0;
    // Each comparison adds 1 or 0, so three replies out of five print "replies=3". The mode
    // returns 0 even with no reply; the parent has to read the count.
    for (int i = 0; i < 5; ++i)
        replies += echo.Send(QStringLiteral("192.168.1.1"), 1000) == EchoClient::Echo::Reply;
    out << "echo replies=" << replies << " unprivileged=" << int(echo.Unprivileged()) << Qt::endl;
    return 0;
}

int Guard(QTextStream& out, bool throwing)
{
    QTextStream err(stderr);
    Session session;
    SelectKmbRg(session);
    QCommandLineParser parser;
    ConsoleDialogs dialogs(err, false);
    CliContext context{parser, session, dialogs, out, err, false, QString(), nullptr};
    context.adapterName = QString::fromLatin1(NetnsPair::PcIf);
    if (throwing) {
        ThrowingVerb verb;
        // When the catch runs, Execute has already been unwound, so "thrown" is printed after any
        // cleanup by its local objects. Status 7 tells this ending from the others.
        try {
            return verb.Execute(context);
        } catch (const std::runtime_error& e) {
            out << "thrown " << e.what() << Qt::endl;
            return 7;
        }
    }
    WaitVerb verb;
    return verb.Execute(context);
}

// Rewrites the resolver file (KM_RESOLVER_PATH) through the adapter code, alternating two name
// servers, until it is killed.
[[noreturn]] void ResolverLoop(QTextStream& out)
{
    LinuxAdapterConfigurator configurator(qEnvironmentVariable("KM_RESOLVER_PATH"));
    SIfcInfo adapter;
    adapter.AdapterName = QString::fromLatin1(NetnsPair::PcIf);
    out << "looping" << Qt::endl;
    for (unsigned i = 0;; ++i)
        configurator.SetDns(adapter, i % 2 ? QStringLiteral("192.168.100.100") : QStringLiteral("10.9.8.53"));
}

} // namespace

void RunNetnsChildIfAsked()
{
    const QByteArray what = qgetenv("KM_NETNS_CHILD");
    if (what.isEmpty())
        return;
    int argc = 1;
    char name[] = "netns-child";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Set before any mode asks for ProgramClock().
    SetProgramTimeScale(0.01);
    QTextStream out(stdout);
    // A file of the test's own: runs anywhere.
    if (what == "resolver-loop" && !qEnvironmentVariableIsSet("KM_RESOLVER_IN_NETNS"))
        ResolverLoop(out);
    // Refuse to run anywhere but in a namespace made by NetnsPair: its resolver file must be the one
    // mounted over the system's, or a change would reach this machine's own settings.
    QFile resolver(QStringLiteral("/etc/resolv.conf"));
    // The resolver loop leaves one of its own texts behind, all of them in the test's "search test" form.
    const auto ours = [&](const QByteArray& text) {
        return what == "resolver-loop" ? text.startsWith("search test\nnameserver ") : text == NetnsPair::ResolverText;
    };
    if (!resolver.open(QIODevice::ReadOnly) || !ours(resolver.readAll())) {
        out << "not in a test namespace" << Qt::endl;
        std::exit(5);
    }
    resolver.close();
    if (qEnvironmentVariableIsSet("KM_NETNS_LOG")) {
        Diag().LogEnabled = true;
        Diag().folder = qEnvironmentVariable("KM_NETNS_LOG");
    }
    // Stays 2 when KM_NETNS_CHILD names no known mode.
    int status = 2;
    if (what == "change")
        status = Change(out);
    else if (what == "echo")
        status = Echo(out);
    else if (what == "guard")
        status = Guard(out, false);
    else if (what == "guard-throw")
        status = Guard(out, true);
    else if (what == "resolver-loop")
        ResolverLoop(out);
    // std::exit does not destroy local objects, so text still buffered in the stream would be lost
    // without this flush.
    out.flush();
    std::fflush(stdout);
    std::exit(status);
}
