// Terminals presented one after another on one cable: each with its own serial number, MAC address and
// firmware, and the command line that asks for them.
#include "SimCable.h"
#include "SimCommandLine.h"
#include "SimScenario.h"

#include <gtest/gtest.h>

namespace {

// The type comes first because the batch options belong to the terminal opened by the --type
// before them. A list under test then needs just the options it is about.
QStringList Args(const QStringList& list)
{
    return QStringList{QStringLiteral("kmsim"), QStringLiteral("--type"), QStringLiteral("KMB-RG")} + list;
}

TEST(SimBatch, EachTerminalHasItsOwnSerialMacAndFirmware)
{
    // Serial and MAC both stand one step before a carry, so the next terminal shows whether the
    // carry reaches the higher digits. The firmware is left empty, which gives the type's default,
    // 2.2.1339.
    SimScenario first;
    ASSERT_EQ(SimScenario::Build(QStringLiteral("KMB-RG"), QString(),
                                 {{QStringLiteral("serial"), QStringLiteral("VRN0A0000099")},
                                  {QStringLiteral("mac"), QStringLiteral("02:4b:4d:00:00:ff")}},
                                 &first),
              QString());
    SimBatch batch;
    batch.count = 4;
    batch.firmwares = QStringList{QStringLiteral("2.2.1340"), QStringLiteral("2.2.1341")};
    // Index 0 is the first terminal unchanged, lower-case MAC included; later MACs are computed
    // and come out in upper case. The serial keeps its width: 0000099 + 1 is 0000100. The MAC
    // counts in hex across bytes: 00:ff + 1 is 01:00. Two firmwares serve three followers in turn,
    // so index 3 is back at 2.2.1340.
    const struct
    {
        int index;
        const char* serial;
        const char* mac;
        const char* firmware;
    } cases[] = {
        {0, "VRN0A0000099", "02:4b:4d:00:00:ff", "2.2.1339"},
        {1, "VRN0A0000100", "02:4B:4D:00:01:00", "2.2.1340"},
        {2, "VRN0A0000101", "02:4B:4D:00:01:01", "2.2.1341"},
        {3, "VRN0A0000102", "02:4B:4D:00:01:02", "2.2.1340"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const SimScenario s = SimCable::Nth(first, batch, c.index);
        EXPECT_EQ(s.serial, QString::fromLatin1(c.serial));
        EXPECT_EQ(s.mac, QString::fromLatin1(c.mac));
        EXPECT_EQ(s.firmware, QString::fromLatin1(c.firmware));
        EXPECT_EQ(s.type, first.type);
    }
    // A serial without trailing digits gets the step appended, and the highest MAC wraps round to
    // zero.
    EXPECT_EQ(SimScenario::NextSerial(QStringLiteral("ABC"), 2), QStringLiteral("ABC2"));
    EXPECT_EQ(SimScenario::NextMac(QStringLiteral("FF:FF:FF:FF:FF:FF"), 1), QStringLiteral("00:00:00:00:00:00"));
}

TEST(SimBatch, CommandLine)
{
    SimCommandLine ok;
    ASSERT_EQ(ok.Parse(Args({QStringLiteral("--batch"), QStringLiteral("3"), QStringLiteral("--link"),
                             QStringLiteral("lan1"), QStringLiteral("--swap-idle"), QStringLiteral("0.5"),
                             QStringLiteral("--swap-pause"), QStringLiteral("0"), QStringLiteral("--firmwares"),
                             QStringLiteral("2.2.1340,,2.2.1341")}),
                       80),
              QString());
    // The assertion guards the index below; b refers into ok and is valid as long as ok lives.
    ASSERT_EQ(ok.terminals.size(), 1);
    const SimBatch& b = ok.terminals[0].batch;
    EXPECT_EQ(b.count, 3);
    EXPECT_EQ(b.link, QStringLiteral("lan1"));
    EXPECT_EQ(b.idleSeconds, 0.5);
    EXPECT_EQ(b.pauseSeconds, 0);
    // The empty entry between the two commas is dropped, leaving two firmwares.
    EXPECT_EQ(b.firmwares, (QStringList{QStringLiteral("2.2.1340"), QStringLiteral("2.2.1341")}));

    // One mistake to a list. The words nan and inf convert to a double without error, so a range
    // check has to catch them; the MAC has five bytes instead of six.
    const QStringList refused[] = {
        {QStringLiteral("--batch"), QStringLiteral("0")},
        {QStringLiteral("--batch"), QStringLiteral("three")},
        {QStringLiteral("--link"), QStringLiteral("../../etc")},
        {QStringLiteral("--link"), QStringLiteral("-n")},
        {QStringLiteral("--link"), QStringLiteral("averyveryverylongname")},
        {QStringLiteral("--swap-idle"), QStringLiteral("-1")},
        {QStringLiteral("--swap-pause"), QStringLiteral("nan")},
        {QStringLiteral("--swap-idle"), QStringLiteral("inf")},
        {QStringLiteral("--set"), QStringLiteral("mac=02:4B:4D:00:00")},
    };
    for (const QStringList& args : refused) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        SimCommandLine cmd;
        QString error = cmd.Parse(Args(args), 80);
        // An accepted command line leaves the error to Build. Here value(0) yields a default
        // terminal when the list is empty, where an index would be out of range.
        if (error.isEmpty()) {
            // A scenario key is checked when the terminal is built from it.
            SimScenario s;
            error = SimScenario::Build(cmd.terminals.value(0).options.type, QString(),
                                       cmd.terminals.value(0).options.scenario, &s);
        }
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
