// The kmsim command line and the scenario examples shipped in resources/sim.
#include "SimCommandLine.h"
#include "SimScenario.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonObject>

namespace {

// The program name takes the first place, as in argv. Text is read as UTF-8, so file paths with
// other letters survive.
QStringList Args(std::initializer_list<const char*> list)
{
    QStringList out = {QStringLiteral("kmsim")};
    for (const char* a : list)
        out << QString::fromUtf8(a);
    return out;
}

TEST(SimCommandLine, EveryTypeOpensAGroupOfItsOwn)
{
    SimCommandLine cmd;
    // The first group has no --port and so takes 80, the second argument of Parse; the second
    // group overrides it with 8080. The options after a --type go to that terminal, but the time
    // scale is read from the command line as a whole.
    ASSERT_EQ(cmd.Parse(Args({"--type", "KMA-RG", "--address", "127.0.0.11", "--fault", "info.sh=404", "--type",
                              "KMB-2", "--address", "127.0.0.16", "--port", "8080", "--set", "wifi=false", "--set",
                              "model=KMB-2 X", "--time-scale", "0.5"}),
                        80),
              QString());
    ASSERT_EQ(cmd.terminals.size(), 2);
    EXPECT_EQ(cmd.terminals[0].options.type, QStringLiteral("KMA-RG"));
    EXPECT_EQ(cmd.terminals[0].options.port, 80);
    // A --fault is folded into the scenario under "faults", keyed by page. The status must be
    // stored as a number: toInt() gives 0 for a JSON string, so "404" in quotes would fail here.
    EXPECT_EQ(cmd.terminals[0]
                  .options.scenario.value(QStringLiteral("faults"))
                  .toObject()
                  .value(QStringLiteral("info.sh"))
                  .toInt(),
              404);
    EXPECT_EQ(cmd.terminals[1].options.address, QStringLiteral("127.0.0.16"));
    EXPECT_EQ(cmd.terminals[1].options.port, 8080);
    // The text after --set gets a JSON type: false becomes a boolean, while KMB-2 X stays a string
    // with its space.
    EXPECT_EQ(cmd.terminals[1].options.scenario.value(QStringLiteral("wifi")), QJsonValue(false));
    EXPECT_EQ(cmd.terminals[1].options.scenario.value(QStringLiteral("model")), QJsonValue(QStringLiteral("KMB-2 X")));
    EXPECT_DOUBLE_EQ(cmd.timeScale, 0.5);
}

TEST(SimCommandLine, MistakesAreReported)
{
    // In order: no terminal at all, an option before any --type, a --type without its value, an
    // unknown option, a time scale of zero, and scenario JSON that is an array instead of an
    // object.
    for (const QStringList& args :
         {Args({}), Args({"--port", "80"}), Args({"--type"}), Args({"--type", "KMB-2", "--bogus", "1"}),
          Args({"--type", "KMB-2", "--time-scale", "0"}), Args({"--type", "KMB-2", "--scenario-json", "[1]"})}) {
        SimCommandLine cmd;
        EXPECT_FALSE(cmd.Parse(args, 80).isEmpty()) << args.join(QLatin1Char(' ')).toStdString();
    }
    // These mistakes are in scenario values, which Build checks: three phone ports, a fault given
    // as an unknown word, and key form 8, one past the highest form, 7, that the key tests use.
    // The contents of s are not looked at after a refusal.
    SimScenario s;
    EXPECT_FALSE(
        SimScenario::Build(QStringLiteral("KMB-2"), QString(), {{QStringLiteral("phone_ports"), 3}}, &s).isEmpty());
    EXPECT_FALSE(
        SimScenario::Build(QStringLiteral("KMB-2"), QString(),
                           {{QStringLiteral("faults"), QJsonObject{{QStringLiteral("x"), QStringLiteral("boom")}}}}, &s)
            .isEmpty());
    EXPECT_FALSE(SimScenario::Build(QStringLiteral("KMB-2"), QString(), {{QStringLiteral("session_key_form"), 8}}, &s)
                     .isEmpty());
}

TEST(SimCommandLine, HelpNamesEveryOptionAndScenarioKey)
{
    const QString help = SimCommandLine::HelpText();
    // The list is kept by hand, so a new option or scenario key has to be added here to be
    // covered. Words with two dashes are options; the others are scenario keys and fault names.
    for (const char* word : {"--type",
                             "--address",
                             "--port",
                             "--firmware",
                             "--scenario",
                             "--scenario-json",
                             "--set",
                             "--fault",
                             "--model",
                             "--reboot-seconds",
                             "--journal",
                             "--state-file",
                             "--time-scale",
                             "reboot_seconds",
                             "faults",
                             "session_key_forms",
                             "user_pppoe",
                             "pppoe_link",
                             "devinfo_not_found",
                             "settings_markers",
                             "phone_ports",
                             "telephony",
                             "--telnet-port",
                             "telnet_closed",
                             "telnet_password",
                             "upgrade_fault",
                             "unpack_error",
                             "incorrect_crc",
                             "stage1_error",
                             "tftp_timeout",
                             "flash_stall",
                             "flash_seconds"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(word))) << word;
}

TEST(SimScenarioExamples, EveryShippedScenarioStarts)
{
    // KM_SOURCE_DIR has to be defined by the build as a string literal, because it is joined to
    // the path at compile time.
    const QDir dir(QStringLiteral(KM_SOURCE_DIR "/resources/sim"));
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files);
    // With a wrong directory the loop below would run zero times and the test would pass without
    // checking anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SimCommandLine cmd;
        // No --type is given, so the scenario file itself has to supply the terminals. The
        // temporary UTF-8 buffer lives until the end of the full expression, and Args has copied
        // it by then.
        ASSERT_EQ(cmd.Parse(Args({"--scenario", dir.filePath(name).toUtf8().constData(), "--port", "0"}), 80),
                  QString())
            << name.toStdString();
        for (const auto& t : cmd.terminals) {
            SimScenario s;
            // Build is given the merged scenario, not the raw options, so that values from the
            // file are checked too. No simulator is started and no port is opened.
            EXPECT_EQ(SimScenario::Build(t.options.type, t.options.firmware, SimRunner::MergedScenario(t.options), &s),
                      QString())
                << name.toStdString();
        }
    }
}

} // namespace
