// The NetworkManager road of the adapter change, against a stand-in `nmcli` on PATH that records its
// arguments and answers as nmcli does (or as a broken or hostile one might). Nothing here changes an
// adapter: the stand-in only writes down what it was asked; the addresses are read, never set.
#include "NetnsPair.h"
#include "platform/linux/LinuxAdapterConfigurator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Backend = LinuxAdapterConfigurator::Backend;
using Result = AdapterConfigurator::Result;

// A folder put alone on PATH, with or without an `nmcli` in it. The stand-in appends one line per call
// ("[arg] [arg] ...") to `calls` and answers by the shell `case` in `answers`.
class FakeNmcli
{
public:
    explicit FakeNmcli(const QByteArray& answers)
    {
        dir.setAutoRemove(true);
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
        Write(QStringLiteral("calls"), {}, 0666);
        if (answers.isNull())
            return; // nmcli is not installed
        Write(QStringLiteral("answers"), answers, 0644);
        Write(QStringLiteral("nmcli"),
              "#!/bin/sh\n"
              "d=${0%/*}\n"
              "{ for a in \"$@\"; do printf '[%s] ' \"$a\"; done; printf '\\n'; } >>\"$d/calls\"\n"
              ". \"$d/answers\"\n",
              0755);
    }
    ~FakeNmcli() { qputenv("PATH", oldPath); }
    void OnPath() { qputenv("PATH", dir.path().toLocal8Bit()); }
    QString Path() const { return dir.path(); }
    QStringList Calls() const
    {
        QFile f(dir.filePath(QStringLiteral("calls")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line = line.trimmed();
        return lines;
    }

private:
    void Write(const QString& name, const QByteArray& bytes, int mode)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(chmod(QFile::encodeName(f.fileName()).constData(), mode), 0);
    }
    QTemporaryDir dir;
    QByteArray oldPath = qgetenv("PATH");
};

// Answers of a NetworkManager that runs and reports the device in this state; `modify` is the shell
// text that answers "device modify", `permissions` the one that answers "general permissions".
QByteArray Answers(const QByteArray& state, const QByteArray& modify = "exit 0",
                   const QByteArray& permissions = "echo org.freedesktop.NetworkManager.network-control:yes")
{
    return "case \"$*\" in\n"
           "'-t -f RUNNING general') echo running ;;\n"
           "'-g GENERAL.STATE device show '*) " +
           state +
           " ;;\n"
           "'-t -f PERMISSION,VALUE general permissions') " +
           permissions +
           " ;;\n"
           "'device modify '*) " +
           modify +
           " ;;\n"
           "*) echo \"Error: unexpected call\" >&2; exit 2 ;;\n"
           "esac\n";
}

// What MissingPermission answers for the adapter as the desktop user would see it: in a child process
// without root's capabilities (uid and gid of "nobody") when the test runs as root.
QString MissingPermissionAsUser(const QString& adapterName, Backend* backend)
{
    SIfcInfo adapter;
    adapter.AdapterName = adapterName;
    if (geteuid() != 0) {
        LinuxAdapterConfigurator configurator;
        *backend = configurator.BackendFor(adapterName);
        return configurator.MissingPermission(adapter);
    }
    int fds[2];
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const gid_t nogroup = 65534;
        if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        LinuxAdapterConfigurator configurator;
        const char chosen = configurator.BackendFor(adapterName) == Backend::Nmcli ? 'N' : 'I';
        const QByteArray out = chosen + configurator.MissingPermission(adapter).toUtf8();
        if (write(fds[1], out.constData(), size_t(out.size())) != out.size())
            _exit(4);
        _exit(0);
    }
    close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.isEmpty())
        return QStringLiteral("child failed");
    *backend = out.at(0) == 'N' ? Backend::Nmcli : Backend::Iproute;
    return QString::fromUtf8(out.mid(1));
}

// A desktop user may change an adapter only through NetworkManager, and only one it has connected; for
// every other answer of nmcli (none at all included) the user is told before any change that root is
// needed, with the two ways out.
TEST(NmcliPath, ANormalUserIsToldBeforeTryingUnlessNetworkManagerHasTheAdapter)
{
    struct Case
    {
        const char* name;
        QByteArray answers; // null: no nmcli on PATH
        Backend backend;
        int calls; // how many times nmcli was asked
        const char* way; // words only the message for this case holds (which case, which way out)
    };
    const char* const outside = "не управляет NetworkManager";
    const char* const unconnected = "nmcli device connect lo";
    const Case cases[] = {
        {"nmcli missing", QByteArray(), Backend::Iproute, 0, outside},
        {"NetworkManager not running", "echo 'Error: NetworkManager is not running.' >&2; exit 8\n", Backend::Iproute,
         1, outside},
        {"running, but no answer word", "echo stopped\n", Backend::Iproute, 1, outside},
        {"unmanaged", Answers("echo '10 (unmanaged)'"), Backend::Iproute, 2, outside},
        {"managed, not connected", Answers("echo '30 (disconnected)'"), Backend::Iproute, 2, unconnected},
        {"managed, no carrier", Answers("echo '20 (unavailable)'"), Backend::Iproute, 2, unconnected},
        {"device refused with status 0", Answers("echo \"Error: Device '$5' not found.\""), Backend::Iproute, 2,
         outside},
        {"device refused", Answers("echo \"Error: Device '$5' not found.\" >&2; exit 10"), Backend::Iproute, 2,
         outside},
        {"connected", Answers("echo '100 (connected)'"), Backend::Nmcli, 3, ""},
        // The daemon's answer for the right to change the network decides, and only its exact line does.
        {"connected, polkit will ask",
         Answers("echo '100 (connected)'", "exit 0", "echo org.freedesktop.NetworkManager.network-control:auth"),
         Backend::Nmcli, 3, ""},
        {"connected, right refused",
         Answers("echo '100 (connected)'", "exit 0", "echo org.freedesktop.NetworkManager.network-control:no"),
         Backend::Nmcli, 3, "network-control: no"},
        {"connected, permissions not answered",
         Answers("echo '100 (connected)'", "exit 0", "echo 'Error: NetworkManager is not running.' >&2; exit 8"),
         Backend::Nmcli, 3, "network-control: нет ответа"},
        {"connected, yes only for a look-alike right",
         Answers("echo '100 (connected)'", "exit 0",
                 "echo org.freedesktop.NetworkManager.network-control-x:yes; "
                 "echo org.freedesktop.NetworkManager.network-control:unknown; echo :yes"),
         Backend::Nmcli, 3, "network-control: unknown"},
        {"connected, binary answer", Answers("echo '100 (connected)'", "exit 0", "head -c 300 /dev/urandom"),
         Backend::Nmcli, 3, "network-control: нет ответа"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNmcli nmcli(c.answers);
        nmcli.OnPath();
        Backend backend = Backend::Nmcli;
        const QString missing = MissingPermissionAsUser(QStringLiteral("lo"), &backend);
        EXPECT_EQ(backend, c.backend);
        EXPECT_EQ(nmcli.Calls().size(), c.calls) << nmcli.Calls().join(QLatin1Char('\n')).toStdString();
        if (c.backend == Backend::Nmcli) {
            EXPECT_EQ(nmcli.Calls().value(1), QStringLiteral("[-g] [GENERAL.STATE] [device] [show] [lo]"));
            EXPECT_EQ(nmcli.Calls().value(2), QStringLiteral("[-t] [-f] [PERMISSION,VALUE] [general] [permissions]"));
        }
        if (c.backend == Backend::Nmcli && !*c.way) {
            EXPECT_EQ(missing, QString());
        } else if (c.backend == Backend::Nmcli) {
            for (const char* word : {"pkexec", "NetworkManager", "lo", c.way})
                EXPECT_TRUE(missing.contains(QString::fromUtf8(word))) << word << " in " << missing.toStdString();
        } else {
            EXPECT_TRUE(missing.contains(QStringLiteral("pkexec"))) << missing.toStdString();
            EXPECT_TRUE(missing.contains(QStringLiteral("NetworkManager"))) << missing.toStdString();
            EXPECT_TRUE(missing.contains(QStringLiteral("root"))) << missing.toStdString();
            EXPECT_TRUE(missing.contains(QStringLiteral("lo"))) << missing.toStdString();
            EXPECT_TRUE(missing.contains(QString::fromUtf8(c.way))) << missing.toStdString();
        }
        for (const QString& call : nmcli.Calls())
            EXPECT_FALSE(call.startsWith(QStringLiteral("[device] [modify]"))) << "a change before the question";
    }
}

// The change goes through "device modify" (the running connection, never the saved profile), and counts
// as made only when nmcli says so and the adapter then carries the address.
TEST(NmcliPath, AChangeCountsOnlyWhenTheAdapterCarriesTheAddress)
{
    struct Case
    {
        const char* name;
        QByteArray modify;
        QString ip, mask;
        Result result;
        const char* failureWords; // in LastFailure
    };
    const Case cases[] = {
        // lo carries 127.0.0.1/8 already: what nmcli claims is what the adapter shows.
        {"done", "echo \"Connection successfully reapplied to device '$3'.\"", QStringLiteral("127.0.0.1"),
         QStringLiteral("255.0.0.0"), Result::Ok, ""},
        {"refused", "echo \"Error: Failed to modify device '$3': Insufficient privileges.\" >&2; exit 1",
         QStringLiteral("127.0.0.1"), QStringLiteral("255.0.0.0"), Result::Failed, "Insufficient privileges"},
        {"refusal answered with success", "echo \"Connection successfully reapplied to device '$3'.\"",
         QStringLiteral("192.0.2.77"), QStringLiteral("255.255.255.0"), Result::Failed, "192.0.2.77/24"},
        {"right address, wrong prefix", "exit 0", QStringLiteral("127.0.0.1"), QStringLiteral("255.255.255.0"),
         Result::Failed, "127.0.0.1/24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNmcli nmcli(Answers("echo '100 (connected)'", c.modify));
        nmcli.OnPath();
        LinuxAdapterConfigurator configurator;
        configurator.SetAddressWait(0); // the stand-in changes nothing: no need to wait for it
        SIfcInfo adapter;
        adapter.AdapterName = QStringLiteral("lo");
        EXPECT_EQ(configurator.SetAddress(adapter, c.ip, c.mask, QStringLiteral("127.0.0.254")), c.result);
        const QStringList calls = nmcli.Calls();
        ASSERT_EQ(calls.size(), 3) << calls.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(calls.at(2), QStringLiteral("[device] [modify] [lo] [ipv4.method] [manual] [ipv4.addresses] [%1/%2] "
                                              "[ipv4.gateway] [127.0.0.254]")
                                   .arg(c.ip)
                                   .arg(AdapterCommands::PrefixLength(c.mask)));
        if (c.result == Result::Ok)
            EXPECT_EQ(configurator.LastFailure(), QString());
        else
            EXPECT_TRUE(configurator.LastFailure().contains(QString::fromUtf8(c.failureWords)))
                << configurator.LastFailure().toStdString();
    }
}

// The restore through NetworkManager is one "device reapply", and counts as done only when the adapter
// carries the addresses of the profile the daemon names, read as the daemon writes them. lo carries
// 127.0.0.1/8, which the stand-in names or not.
TEST(NmcliPath, ARestoreCountsOnlyWhenTheLinkCarriesTheProfile)
{
    struct Case
    {
        const char* name;
        QByteArray reapply, uuid, profile;
        Result result;
        const char* failureWords;
    };
    const QByteArray uuid = "echo 5b1f2d1a-6c3e-4b7a-9e2d-0a1b2c3d4e5f";
    const Case cases[] = {
        {"back", "exit 0", uuid, "printf 'manual\\n127.0.0.1/8\\n'", Result::Ok, ""},
        {"an address the link lacks", "exit 0", uuid, "printf 'manual\\n127.0.0.1/8, 192.0.2.9/24\\n'", Result::Failed,
         "lacks 192.0.2.9/24"},
        {"a permanent address the profile does not give", "exit 0", uuid, "printf 'manual\\n\\n'", Result::Failed,
         "still carries 127.0.0.1/8"},
        {"refused", "echo 'Error: not authorized' >&2; exit 1", uuid, "exit 0", Result::Failed, "not authorized"},
        {"no active connection", "exit 0", "echo", "exit 0", Result::Failed, "no profile"},
        {"a profile that is no profile", "exit 0", uuid, "printf 'manual\\n127.0.0.1/8; rm -rf /\\n'", Result::Failed,
         "no profile"},
        {"binary noise", "exit 0", uuid, "head -c 200 /dev/urandom", Result::Failed, "no profile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeNmcli nmcli("case \"$*\" in\n"
                        "'device reapply lo') " +
                        c.reapply +
                        " ;;\n"
                        "'-g GENERAL.CON-UUID device show lo') " +
                        c.uuid +
                        " ;;\n"
                        "'-g ipv4.method,ipv4.addresses connection show uuid '*) " +
                        c.profile +
                        " ;;\n"
                        "*) echo \"Error: unexpected call\" >&2; exit 2 ;;\n"
                        "esac\n");
        nmcli.OnPath();
        LinuxAdapterConfigurator configurator;
        configurator.SetAddressWait(0);
        RestoreRecord record;
        record.saved.AdapterName = QStringLiteral("lo");
        record.backend = QStringLiteral("nmcli");
        EXPECT_EQ(configurator.RestoreFrom(record), c.result) << configurator.LastFailure().toStdString();
        const QStringList calls = nmcli.Calls();
        EXPECT_EQ(calls.filter(QStringLiteral("[device] [reapply] [lo]")).size(), 1) << calls.join(u'\n').toStdString();
        EXPECT_TRUE(calls.filter(QStringLiteral("[modify]")).isEmpty()) << calls.join(u'\n').toStdString();
        if (c.result != Result::Ok) {
            EXPECT_TRUE(configurator.LastFailure().contains(QString::fromUtf8(c.failureWords)))
                << configurator.LastFailure().toStdString();
        }
    }
}

// kmctl as a desktop user on a virtual cable NetworkManager does not have: it says why and which way
// out before anything changes, exits 2, and the cable and the state folder stay as they were.
TEST(NmcliPath, KmctlAsANormalUserWithoutNetworkManagerRefusesBeforeTheChange)
{
    NetnsPair pair;
    QString why;
    if (!pair.Create(why))
        GTEST_SKIP() << why.toStdString();
    // A build below a folder only root may enter (a checkout in /root) has no kmctl a normal user can run.
    QProcess reach;
    reach.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                            QStringLiteral("--clear-groups"), QStringLiteral("test"),
                                            QStringLiteral("-x"), QStringLiteral(KM_BIN_DIR "/kmctl")});
    if (!reach.waitForFinished(10000) || reach.exitStatus() != QProcess::NormalExit || reach.exitCode() != 0)
        GTEST_SKIP() << "a normal user cannot run " KM_BIN_DIR "/kmctl from here";
    const QByteArray unmanaged = Answers("echo '10 (unmanaged)'");
    for (const QByteArray& answers : {QByteArray(), unmanaged}) {
        SCOPED_TRACE(answers.isNull() ? "nmcli missing" : "unmanaged");
        FakeNmcli nmcli(answers);
        QTemporaryDir state;
        chmod(QFile::encodeName(state.path()).constData(), 0777);
        QProcess kmctl;
        kmctl.start(
            QStringLiteral("ip"),
            pair.InPc(QStringLiteral("setpriv"),
                      {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                       QStringLiteral("--clear-groups"), QStringLiteral("env"),
                       QStringLiteral("--chdir=") + state.path(),
                       QStringLiteral("PATH=") + nmcli.Path() + QStringLiteral(":/usr/sbin:/usr/bin:/sbin:/bin"),
                       QStringLiteral("KM_STATE_DIR=") + state.filePath(QStringLiteral("records")),
                       QStringLiteral("HOME=") + state.path(), QStringLiteral(KM_BIN_DIR "/kmctl"),
                       QStringLiteral("identify"), QStringLiteral("--type"), QStringLiteral("KMB-RG"),
                       QStringLiteral("--adapter"), QString::fromLatin1(NetnsPair::PcIf)}));
        ASSERT_TRUE(kmctl.waitForFinished(60000));
        const QString err = QString::fromUtf8(kmctl.readAllStandardError());
        EXPECT_EQ(kmctl.exitCode(), 2) << err.toStdString();
        for (const char* word : {"Недостаточно прав", "pkexec", "NetworkManager", "kmlan0"})
            EXPECT_TRUE(err.contains(QString::fromUtf8(word))) << word << " in " << err.toStdString();
        EXPECT_EQ(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
        EXPECT_EQ(QDir(state.filePath(QStringLiteral("records"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList())
            << "nothing recorded for a change that never happened";
        for (const QString& call : nmcli.Calls())
            EXPECT_FALSE(call.startsWith(QStringLiteral("[device] [modify]")));
    }
}

// A change NetworkManager refuses whole (here with the right granted, which the real daemon shows only in
// rarer ways: a device gone, a setting it rejects) changed nothing: no record is left for it and nothing is
// "restored" at the end.
TEST(NmcliPath, AChangeTheDaemonRefusesLeavesNoRecord)
{
    NetnsPair pair;
    QString why;
    if (!pair.Create(why))
        GTEST_SKIP() << why.toStdString();
    FakeNmcli nmcli(Answers("echo '100 (connected)'",
                            "echo \"Error: Reapplying connection to device '$3' failed: not possible\" >&2; exit 1"));
    QTemporaryDir state;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), nmcli.Path() + QStringLiteral(":/usr/sbin:/usr/bin:/sbin:/bin"));
    env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
    QProcess kmctl;
    kmctl.setProcessEnvironment(env);
    kmctl.start(QStringLiteral("ip"),
                pair.InPc(QStringLiteral(KM_BIN_DIR "/kmctl"),
                          {QStringLiteral("identify"), QStringLiteral("--type"), QStringLiteral("KMB-RG"),
                           QStringLiteral("--adapter"), QString::fromLatin1(NetnsPair::PcIf),
                           QStringLiteral("--time-scale"), QStringLiteral("0.01")}));
    ASSERT_TRUE(kmctl.waitForFinished(60000));
    const QString err = QString::fromUtf8(kmctl.readAllStandardError());
    EXPECT_EQ(kmctl.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("not possible"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Восстановление"))) << "nothing to restore: " << err.toStdString();
    EXPECT_EQ(QDir(state.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    const QStringList calls = nmcli.Calls();
    EXPECT_EQ(calls.filter(QStringLiteral("[device] [modify]")).size(), 1) << calls.join(u'\n').toStdString();
    EXPECT_EQ(calls.filter(QStringLiteral("[device] [reapply]")).size(), 0) << calls.join(u'\n').toStdString();
    EXPECT_EQ(pair.PcAddresses(), QStringLiteral("10.9.8.7/24"));
}

} // namespace
