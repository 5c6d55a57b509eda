#include "core/diag/SecretMask.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kSecret = "TelA-9";
const QByteArray kBlot = "********";

TEST(SecretMask, ConsoleEchoIsSeenThroughItsDress)
{
    struct Case
    {
        const char* name;
        QByteArray in;
        QByteArray out;
    };
    const QByteArray nul(1, '\0');
    const Case cases[] = {
        {"plain", "pw TelA-9 ok", "pw ******** ok"},
        {"backspace star", "T\b*e\b*l\b*A\b*-\b*9\b*\r\n", "********\b*\r\n"},
        {"nul after each", "T" + nul + "e" + nul + "l" + nul + "A" + nul + "-" + nul + "9" + nul, "********" + nul},
        {"cr lf inside", "Te\r\nlA-9", "********"},
        {"escape and del",
         "T\x1b"
         "e\x7fl\x9b"
         "A-9",
         "********"},
        {"backspace space backspace", "T\b \be\b \bl\b \bA\b \b-\b \b9", "********"},
        {"twice", "TelA-9TelA-9", "****************"},
        {"a printable between is no echo", "Te lA-9", "Te lA-9"},
        {"another word", "TelAviv", "TelAviv"},
        {"noise beyond the bound", "T" + QByteArray(SecretMask::kMaxNoise + 1, '\0') + "elA-9",
         "T" + QByteArray(SecretMask::kMaxNoise + 1, '\0') + "elA-9"},
        {"noise at the bound", "T" + QByteArray(SecretMask::kMaxNoise, '\0') + "elA-9", "********"},
        {"start again after a false start", "TeTelA-9", "Te********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SecretMask::BlotConsole(c.in, kSecret, kBlot), c.out);
    }
}

// A stream's tail that may be the secret's start is held back, whatever dresses it; without a caller to
// feed it again it is blotted.
TEST(SecretMask, AnUndecidedTailIsHeldOrBlotted)
{
    struct Case
    {
        QByteArray in;
        QByteArray ready;
        qsizetype held;
    };
    const Case cases[] = {
        {"login: T", "login: ", 7},
        {"login: T\b*e\b", "login: ", 7},
        {QByteArray("x T\0e\0l\0", 9), "x ", 2},
        {"x Tz", "x Tz", 4},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.toStdString());
        qsizetype held = -1;
        EXPECT_EQ(SecretMask::BlotConsole(c.in, kSecret, kBlot, &held), c.ready);
        EXPECT_EQ(held, c.held);
        if (c.held < c.in.size()) {
            EXPECT_EQ(SecretMask::BlotConsole(c.in, kSecret, kBlot), c.ready + kBlot);
        }
    }
    // Fed again with what follows, the held start is decided.
    qsizetype held = 0;
    const QByteArray first = "pw: T\b*e\b*";
    const QByteArray ready = SecretMask::BlotConsole(first, kSecret, kBlot, &held);
    EXPECT_EQ(SecretMask::BlotConsole(first.sliced(held) + "l\b*A\b*-\b*9\b*", kSecret, kBlot), kBlot + "\b*");
    EXPECT_EQ(ready, "pw: ");
}

TEST(SecretMask, LogLinesLoseEverySecretAndTheirPiecesAtTheEdges)
{
    const QStringList secrets{QStringLiteral("Wifi-S3cret-H"), QStringLiteral("Ppp-S3cret-E"), QStringLiteral("ab"),
                              QStringLiteral("Wifi-S3cret-H-longer"), QStringLiteral("Tel\\n\x07x")};
    struct Case
    {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("value='Wifi-S3cret-H' p='Ppp-S3cret-E'"), QStringLiteral("value='***' p='***'")},
        {QStringLiteral("k=Wifi-S3cret-H-longer;"), QStringLiteral("k=***;")},
        {QStringLiteral("window Wifi-S3c"), QStringLiteral("window ***")},
        {QStringLiteral("cret-E' tail"), QStringLiteral("***' tail")},
        {QStringLiteral("Wif at the end, too short"), QStringLiteral("Wif at the end, too short")},
        {QStringLiteral("ab is too short to be a secret"), QStringLiteral("ab is too short to be a secret")},
        {QString(), QString()},
        {QStringLiteral("Telnet Send: Tel\\\\n\\x07x\\n"), QStringLiteral("Telnet Send: ***\\n")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SecretMask::MaskLine(c.in, secrets), c.out) << c.in.toStdString();
}

} // namespace
