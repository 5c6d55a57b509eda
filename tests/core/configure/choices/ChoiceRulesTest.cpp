#include "core/configure/choices/ChoiceRules.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/WifiKeyGenerator.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

using namespace ChoiceRules;

namespace {

struct PhoneCase
{
    const char* name;
    std::array<int, 2> roles;
    const char* domain;
    std::array<const char*, 2> numbers;
    std::array<const char*, 2> passwords;
    bool valid;
};

TEST(ChoiceRules, PhoneInputNeedsDomainAndBothFieldsOfEveryUsedPort)
{
    const PhoneCase cases[] = {
        {"both used, all given", {1, 1}, "sip.example", {"101", "102"}, {"a", "b"}, true},
        {"both used, no domain", {1, 1}, "", {"101", "102"}, {"a", "b"}, false},
        {"both used, second password missing", {1, 1}, "d", {"101", "102"}, {"a", ""}, false},
        {"both used, first number missing", {1, 1}, "d", {"", "102"}, {"a", "b"}, false},
        {"port 1 used only; port 2 fields empty", {1, 0}, "d", {"101", ""}, {"a", ""}, true},
        {"port 2 used only; its number missing", {0, 1}, "d", {"101", ""}, {"a", "b"}, false},
        {"no port used but domain given", {0, 0}, "d", {"", ""}, {"", ""}, true},
        {"no port used, no domain", {0, 0}, "", {"", ""}, {"", ""}, false},
    };
    for (const auto& c : cases) {
        TDevice d;
        d.PhoneRole = c.roles;
        d.SipDomain = QString::fromUtf8(c.domain);
        for (int i = 0; i < 2; ++i) {
            d.PhoneNumber[i] = QString::fromUtf8(c.numbers[i]);
            d.PhonePass[i] = QString::fromUtf8(c.passwords[i]);
        }
        EXPECT_EQ(IsPhoneInputValid(d), c.valid) << c.name;
    }
}

TEST(ChoiceRules, PhoneNumberIsUpToTenDigits)
{
    EXPECT_TRUE(IsPhoneNumberText(QStringLiteral("0123456789")));
    EXPECT_TRUE(IsPhoneNumberText(QString()));
    EXPECT_FALSE(IsPhoneNumberText(QStringLiteral("01234567890")));
    EXPECT_FALSE(IsPhoneNumberText(QStringLiteral("12a")));
    EXPECT_FALSE(IsPhoneNumberText(QStringLiteral("+7123")));
    EXPECT_FALSE(IsPhoneNumberText(QStringLiteral("١٢٣"))); // digits of another script
}

TEST(ChoiceRules, WifiNameFilterByPosition)
{
    struct Case
    {
        char16_t c;
        bool first;
        bool later;
    };
    const Case cases[] = {
        {u'a', true, true},   {u'Z', true, true},   {u'0', true, true},   {u'9', true, true},   {u'-', false, true},
        {u'_', false, true},  {u'.', false, true},  {u'!', false, true},  {u';', false, true},  {u',', false, true},
        {u'#', false, true},  {u' ', true, true},   {u'\b', true, true},  {u'{', false, false}, {u'~', false, false},
        {u'@', false, false}, {u'/', false, false}, {u'$', false, false}, {u'ж', false, false}, {u'Я', false, false},
        {u'`', false, false}, {u'[', false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WifiNameCharAccepted(QChar(c.c), 0), c.first) << "first " << int(c.c);
        EXPECT_EQ(WifiNameCharAccepted(QChar(c.c), 1), c.later) << "later " << int(c.c);
        EXPECT_EQ(WifiNameCharAccepted(QChar(c.c), 31), c.later) << "last " << int(c.c);
    }
}

TEST(ChoiceRules, WifiNameAsAWhole)
{
    EXPECT_TRUE(IsWifiNameValid(QStringLiteral("VORNA_KMA-RG")));
    EXPECT_TRUE(IsWifiNameValid(QStringLiteral("a#;!.,_-")));
    EXPECT_TRUE(IsWifiNameValid(QStringLiteral("my net")));
    EXPECT_TRUE(IsWifiNameValid(QString(32, u'x')));
    EXPECT_FALSE(IsWifiNameValid(QString(33, u'x')));
    EXPECT_FALSE(IsWifiNameValid(QStringLiteral("#net")));
    EXPECT_FALSE(IsWifiNameValid(QStringLiteral("_net")));
    EXPECT_FALSE(IsWifiNameValid(QStringLiteral("сеть")));
    EXPECT_FALSE(IsWifiNameValid(QStringLiteral("net\tname")));
}

TEST(ChoiceRules, WifiNextRulePerModeAtTheLimits)
{
    struct Case
    {
        int mode;
        const char* name;
        int keyLength;
        bool valid;
    };
    const Case cases[] = {
        {WifiModeNone, "net", 20, false},
        {0, "", 0, true},
        {0, "net", 0, true},
        {1, "net", 4, false},
        {1, "net", 5, true},
        {1, "net", 6, false},
        {1, "net", 13, true},
        {1, "net", 14, false},
        {1, "", 5, false},
        {2, "net", 7, false},
        {2, "net", 8, true},
        {3, "net", 7, false},
        {3, "net", 8, true},
        {3, "net", 63, true},
        {3, "net", 64, false},
        {3, "#net", 8, false},
        {3, "", 8, false},
        {4, "net", 7, false},
        {4, "net", 8, true},
        {5, "net", 20, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWifiInputValid(c.mode, QString::fromUtf8(c.name), QString(c.keyLength, u'k')), c.valid)
            << "mode " << c.mode << " key " << c.keyLength << " name '" << c.name << "'";
}

TEST(ChoiceRules, WifiKeyPerModeAndCharacterSet)
{
    struct Case
    {
        int mode;
        QString key;
        bool valid;
    };
    const QString hex26 = QStringLiteral("0123456789abcdefABCDEF0123");
    const QString hex64 = hex26 + hex26 + QStringLiteral("0123456789ab");
    const Case cases[] = {
        {0, QString(), true},
        {0, QStringLiteral("x"), false},
        {1, QStringLiteral("a b~!"), true},
        {1, QStringLiteral("abcdef"), false},
        {1, QStringLiteral("abcdefghijklm"), true},
        {1, QStringLiteral("0123456789"), true},
        {1, QStringLiteral("012345678g"), false},
        {1, hex26, true},
        {1, hex26.left(25) + u'z', false},
        {1, QStringLiteral("ключ1"), false},
        {2, QStringLiteral("1234567"), false},
        {2, QString(63, u'~'), true},
        {3, QString(64, u'k'), false},
        {3, hex64, true},
        {4, hex64 + u'0', false},
        {3, QStringLiteral("1234567\t"), false},
        {3, QStringLiteral("12345678\x7f"), false},
        {3, QStringLiteral("пароль12"), false},
        {5, QStringLiteral("12345678"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWifiKeyValid(c.mode, c.key), c.valid) << "mode " << c.mode << " '" << c.key.toStdString() << "'";
    EXPECT_TRUE(WifiKeyRuleText(1).contains(QStringLiteral("5 или 13")));
    EXPECT_TRUE(WifiKeyRuleText(4).contains(QStringLiteral("от 8 до 63")));
}

TEST(ChoiceRules, NameWhileEditedAndTheProposedName)
{
    EXPECT_EQ(WifiNameState(QStringLiteral("a#b")), NameState::Acceptable);
    EXPECT_EQ(WifiNameState(QStringLiteral("#b")), NameState::Intermediate); // "a" of "a#b" deleted
    EXPECT_EQ(WifiNameState(QString()), NameState::Acceptable);
    EXPECT_EQ(WifiNameState(QStringLiteral("Сеть дом")), NameState::Invalid);
    EXPECT_EQ(WifiNameState(QStringLiteral("net{")), NameState::Invalid);
    EXPECT_EQ(WifiNameState(QStringLiteral("net\x7f")), NameState::Invalid);
    EXPECT_EQ(WifiNameState(QString(33, u'x')), NameState::Invalid);
    // The Delete key's text edits; it is never part of a name.
    EXPECT_TRUE(WifiNameCharAccepted(QChar(0x7f), 0));
    EXPECT_FALSE(IsWifiNameValid(QStringLiteral("a\x7f")));
    for (const auto& info : TerminalTypes()) {
        const QString name = DefaultSsid(info.type);
        EXPECT_TRUE(IsWifiNameValid(name)) << name.toStdString();
        EXPECT_EQ(name.size(), 6 + info.type.size());
    }
    EXPECT_EQ(DefaultSsid(QStringLiteral("KMA-RG")), QStringLiteral("VORNA_KMA-RG"));
    EXPECT_EQ(DefaultSsid(QStringLiteral("KMB-RG:rev.C")), QStringLiteral("VORNA_KMB-RG_rev.C"));
}

TEST(ChoiceRules, PortRanges)
{
    struct Case
    {
        const char* text;
        bool min;
        bool max;
    };
    const Case cases[] = {
        {"0", true, true},
        {"65535", true, true},
        {"65536", false, false},
        {"070000", false, false},
        {"00080", true, true},
        {"000000000000000443", true, true},
        {"99999999999999999999", false, false},
        {"", false, false},
        {"12a", false, false},
        {"-1", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPortMinInRange(QString::fromUtf8(c.text)), c.min) << c.text;
        EXPECT_EQ(IsPortMaxInRange(QString::fromUtf8(c.text)), c.max) << c.text;
    }
    EXPECT_EQ(PortNumber(QStringLiteral("00080")), 80);
}

TEST(ChoiceRules, PortPairCompleteAndInOrder)
{
    struct Case
    {
        const char* min;
        const char* max;
        bool complete;
    };
    const Case cases[] = {
        {"", "", true},        {"100", "100", true}, {"100", "200", true},  {"0100", "100", true},
        {"200", "100", false}, {"", "100", false},   {"100", "", false},    {"9", "10", true},
        {"10", "9", false},    {"0", "65535", true}, {"0", "65536", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPortPairComplete(QString::fromUtf8(c.min), QString::fromUtf8(c.max)), c.complete)
            << c.min << ".." << c.max;
}

TEST(ChoiceRules, PortMessagesNameTheField)
{
    EXPECT_EQ(PortMessage(PortPair::Torrent, false), QStringLiteral("Неверно задан порт для uTorrent"));
    EXPECT_EQ(PortMessage(PortPair::Torrent, true), QStringLiteral("Неверно задан MAX порт для uTorrent"));
    EXPECT_EQ(PortMessage(PortPair::DcTcp, false), QStringLiteral("Неверно задан TCP порт для DC++"));
    EXPECT_EQ(PortMessage(PortPair::DcTcp, true), QStringLiteral("Неверно задан TCP MAX порт для DC++"));
    EXPECT_EQ(PortMessage(PortPair::DcUdp, false), QStringLiteral("Неверно задан UDP порт для DC++"));
    EXPECT_EQ(PortMessage(PortPair::DcUdp, true), QStringLiteral("Неверно задан UDP MAX порт для DC++"));
}

TEST(ChoiceRules, PlaceholdersGoOnClickAndComeBackOnLeave)
{
    EXPECT_EQ(TextAfterClick(QStringLiteral("login"), PppoeLoginPlaceholder), QString());
    EXPECT_EQ(TextAfterClick(QStringLiteral("login1"), PppoeLoginPlaceholder), QStringLiteral("login1"));
    EXPECT_EQ(TextAfterClick(QStringLiteral("password"), PppoePassPlaceholder), QString());
    EXPECT_EQ(TextAfterLeave(QString(), PppoePassPlaceholder), QStringLiteral("password"));
    EXPECT_EQ(TextAfterLeave(QStringLiteral("x"), PppoePassPlaceholder), QStringLiteral("x"));
}

TEST(WifiKeyGenerator, LengthAndAlphabetPerModeOverManyDraws)
{
    const QString alphabet = WifiKeyGenerator::Alphabet;
    ASSERT_EQ(alphabet.size(), 62);
    ASSERT_EQ(QSet<QChar>(alphabet.begin(), alphabet.end()).size(), 62);
    for (int mode = 0; mode <= 4; ++mode) {
        const int expected = mode == 1 ? 5 : 10;
        QSet<QChar> seen;
        for (int draw = 0; draw < 400; ++draw) {
            const QString key = WifiKeyGenerator::GenerateWifiKey(mode);
            ASSERT_EQ(key.size(), expected) << "mode " << mode;
            for (QChar c : key) {
                ASSERT_TRUE(alphabet.contains(c)) << "mode " << mode;
                seen.insert(c);
            }
        }
        // 2000 or 4000 characters reach every one of the 62.
        EXPECT_EQ(seen.size(), 62) << "mode " << mode;
    }
}

TEST(WifiKeyGenerator, DrawsAreUniformAndDiffer)
{
    QRandomGenerator seeded(12345);
    QHash<QChar, int> counts;
    const int keys = 6200;
    for (int i = 0; i < keys; ++i)
        for (QChar c : WifiKeyGenerator::GenerateWifiKey(3, seeded))
            ++counts[c];
    // 62000 characters, 1000 expected each; a biased alphabet walk would miss by far more than 20%.
    for (QChar c : WifiKeyGenerator::Alphabet) {
        EXPECT_GT(counts.value(c), 800) << QString(c).toStdString();
        EXPECT_LT(counts.value(c), 1200) << QString(c).toStdString();
    }
    EXPECT_NE(WifiKeyGenerator::GenerateWifiKey(3), WifiKeyGenerator::GenerateWifiKey(3));
}

} // namespace
