#include "TerminalRig.h"

#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/web/SessionKeyScanner.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct KeyCase
{
    const char* name;
    QStringList lines;
    QString key;
};

class SessionKeyTable : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(SessionKeyTable, CutsTheKeyOut)
{
    EXPECT_EQ(SessionKeyScanner::Scan(GetParam().lines), GetParam().key);
}

const KeyCase KeyCases[] = {
    {"link_ampersand",
     {QStringLiteral("<a href='wancfg.cmd?action=view&sessionKey=123456789'>x</a>")},
     QStringLiteral("123456789")},
    {"link_question", {QStringLiteral("url = 'wlcfg.wl?sessionKey=987654321';")}, QStringLiteral("987654321")},
    {"quoted_assignment", {QStringLiteral("loc += 'sessionKey=55555555';")}, QStringLiteral("55555555")},
    {"var_spaced", {QStringLiteral("var sessionKey = '1122334455';")}, QStringLiteral("1122334455")},
    {"var_tight", {QStringLiteral("var sessionKey='246813579';")}, QStringLiteral("246813579")},
    {"hidden_single_quotes",
     {QStringLiteral("<input type='hidden' value='314159265' name='sessionKey'>")},
     QStringLiteral("314159265")},
    {"hidden_double_quotes",
     {QStringLiteral("<input type=\"hidden\" name=\"sessionKey\" value=\"271828182\">")},
     QStringLiteral("271828182")},
    // An empty key between the quotes cannot be cut out: the placeholder passes and ends the search.
    {"var_empty_gives_placeholder",
     {QStringLiteral("var sessionKey = '';"), QStringLiteral("var sessionKey='123456789';")},
     QStringLiteral("0000000000")},
    // "&sessionKey=" followed by the quote forms an empty candidate; the search goes on to later lines.
    {"empty_link_candidate_goes_on",
     {QStringLiteral("<a href='x.cmd?a=1&sessionKey='>"), QStringLiteral("var sessionKey='808080808';")},
     QStringLiteral("808080808")},
    // The closing quote lies beyond the 20-character window.
    {"quote_outside_window",
     {QStringLiteral("var sessionKey = '1234567890123456789012345';")},
     QStringLiteral("0000000000")},
    {"no_quote_at_all", {QStringLiteral("x&sessionKey=12345678901234567890")}, QStringLiteral("0000000000")},
    {"no_marker", {QStringLiteral("<html>"), QStringLiteral("sessionkey=12345678")}, QString()},
    // Candidates without eight digits: the last one formed is returned.
    {"short_candidates_last_wins",
     {QStringLiteral("var sessionKey='123';"), QStringLiteral("var sessionKey='4567';")},
     QStringLiteral("4567")},
    // Patterns are tried on the shortened line: the window of pattern 1 no longer holds pattern 4's marker.
    {"shortened_line_for_next_pattern",
     {QStringLiteral("a&sessionKey=12' var sessionKey = '99999999'")},
     QStringLiteral("12")},
};

INSTANTIATE_TEST_SUITE_P(Patterns, SessionKeyTable, ::testing::ValuesIn(KeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ScratchFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = Diag();
        Diag().folder = dir_.path();
    }
    void TearDown() override { Diag() = saved_; }
    QStringList Files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    QString Read(const QString& name) const
    {
        QFile f(QDir(dir_.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir_;
    DiagState saved_;
};

TEST_F(ScratchFolder, SessionKeyFromPageLeavesNoScratchFileWithoutLogging)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/wancfg.html"), QStringLiteral("<html>\nvar sessionKey='123456789';\n</html>"));
    EXPECT_EQ(rig.web.GetSessionKeyFromPage(QStringLiteral("http://192.168.1.1/wancfg.html"), rig.context.failures),
              QStringLiteral("123456789"));
    EXPECT_EQ(rig.web.targets, QStringList{QStringLiteral("/wancfg.html")});
    EXPECT_TRUE(Files().isEmpty()) << Files().join(QLatin1Char(' ')).toStdString();
}

TEST_F(ScratchFolder, WithLoggingTheScratchFileStaysAndNoKeyReachesTheLog)
{
    Diag().LogEnabled = true;
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/wancfg.html"), QStringLiteral("<html>\nvar sessionKey='123456789';\n</html>"));
    EXPECT_EQ(rig.web.GetSessionKeyFromPage(QStringLiteral("http://192.168.1.1/wancfg.html"), rig.context.failures),
              QStringLiteral("123456789"));
    EXPECT_EQ(Read(QStringLiteral("session_key_temp.txt")),
              QStringLiteral("<html>\nvar sessionKey='123456789';\n</html>\r\n"));
    QFile log(QDir(dir_.path()).filePath(QStringLiteral("Log.txt")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray raw = log.readAll();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Попытка запроса: http://192.168.1.1/wancfg.html")));
    EXPECT_TRUE(text.contains(QStringLiteral("Найдено 3 записей")));
    EXPECT_TRUE(text.contains(QStringLiteral("Совпадение '")));
    EXPECT_FALSE(text.contains(QStringLiteral("123456789")));
}

// The line a key was read from is logged; whatever else that line carries, no secret the program knows
// reaches the log: the choices' WiFi key, PPPoE and SIP passwords, the web and telnet passwords.
TEST_F(ScratchFolder, NoKnownSecretReachesTheLogWhateverLineCarriesIt)
{
    Diag().LogEnabled = true;
    struct Row
    {
        const char* name;
        QString page; // WIFI, PPP, SIP, WEB, TELNET stand for the secrets
    };
    const Row rows[] = {
        {"key and pppoe in the key line", QStringLiteral("wifi='WIFI' ppp='PPP'; var sessionKey='12345678';")},
        {"sip and web password around the key", QStringLiteral("SIP var sessionKey='87654321'; WEB")},
        {"telnet password where a key was looked for",
         QStringLiteral("var sessionKey='TELNET';\nvar sessionKey='11223344';")},
        {"the window cut inside a secret",
         QStringLiteral("var sessionKey='WIFIWIFIWIFI';\nvar sessionKey='99887766';")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(QDir(dir_.path()).filePath(QStringLiteral("Log.txt")));
        Settings settings;
        settings.webUserPassword = QStringLiteral("Web-S3cret-U");
        settings.telnetRootPassword = QStringLiteral("Tel-S3cret-R");
        Session session(settings);
        session.Device = std::make_unique<TDevice>();
        session.Device->WifiKey = QStringLiteral("Wifi-S3cret-H");
        session.Device->PppoePass = QStringLiteral("Ppp-S3cret-E");
        session.Device->PhonePass[1] = QStringLiteral("Sip-S3cret-P");
        session.GiveSecretsToLog();
        const QStringList secrets{session.Device->WifiKey, session.Device->PppoePass, session.Device->PhonePass[1],
                                  settings.webUserPassword, settings.telnetRootPassword};
        QString page = row.page;
        page.replace(QStringLiteral("WIFI"), secrets[0])
            .replace(QStringLiteral("PPP"), secrets[1])
            .replace(QStringLiteral("SIP"), secrets[2])
            .replace(QStringLiteral("WEB"), secrets[3])
            .replace(QStringLiteral("TELNET"), secrets[4]);
        SessionKeyScanner::Scan(page.split(QLatin1Char('\n')));
        QFile log(QDir(dir_.path()).filePath(QStringLiteral("Log.txt")));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray raw = log.readAll();
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        EXPECT_TRUE(text.contains(QStringLiteral("sessionKey"))) << "the line is still logged";
        for (const QString& secret : secrets)
            for (qsizetype i = 0; i + 5 <= secret.size(); ++i)
                EXPECT_FALSE(text.contains(secret.mid(i, 5))) << secret.toStdString() << " in " << text.toStdString();
    }
    // A session that has gone takes its secrets with it.
    EXPECT_TRUE(Diag().secretSources.isEmpty());
}

TEST(SessionKeyFromPage, UnreachableTerminalGivesOneSocketDialogAndAnEmptyKey)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.host.ShowBackButton(false);
    rig.web.Unreachable();
    EXPECT_EQ(rig.web.GetSessionKeyFromPage(QStringLiteral("http://192.168.1.1/wancfg.html"), rig.context.failures),
              QString());
    ASSERT_EQ(rig.dialogs.boxes.size(), 1);
    EXPECT_EQ(rig.dialogs.boxes[0],
              QStringLiteral("Ошибка подключения (EIdSocketError): Не удалось подключиться к "
                             "устройству\nПроверьте правильность подключения и повторите попытку"));
    EXPECT_TRUE(rig.host.back.Visible);
}

TEST(SessionKeyFromPage, RefusedPageGivesTheProtocolDialog)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Refuse(QStringLiteral("/wancfg.html"), 401);
    EXPECT_EQ(rig.web.GetSessionKeyFromPage(QStringLiteral("http://192.168.1.1/wancfg.html"), rig.context.failures),
              QString());
    ASSERT_EQ(rig.dialogs.boxes.size(), 1);
    EXPECT_TRUE(rig.dialogs.boxes[0].startsWith(QStringLiteral("Ошибка подключения (EIdHTTPProtocolException): ")));
}

} // namespace
