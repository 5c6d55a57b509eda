#include "core/configure/choices/ChoiceRules.h"
#include "core/configure/choices/ChoicesFile.h"
#include "core/session/TDevice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

namespace {

// What may not even be opened as a choices file: refused with the file as a whole to blame, without
// hanging and without reading more than the limit.
TEST(ChoicesFileRefusal, OnlyASmallRegularFileIsRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("big.txt"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray line("# padding padding padding padding padding padding padding padding padding\n");
        QByteArray text = "PppoeLogin=a\n";
        while (text.size() <= ChoicesFile::MaxFileBytes)
            text += line;
        f.write(text);
    }
    const QString atLimit = dir.filePath(QStringLiteral("limit.txt"));
    {
        QFile f(atLimit);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray text = "PppoeLogin=a\n";
        text += QByteArray(ChoicesFile::MaxFileBytes - text.size() - 1, '#') + '\n';
        ASSERT_EQ(text.size(), ChoicesFile::MaxFileBytes);
        f.write(text);
    }
    const QString link = dir.filePath(QStringLiteral("zero-link"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), link));
    const QString empty = dir.filePath(QStringLiteral("empty.txt"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString comments = dir.filePath(QStringLiteral("comments.txt"));
    {
        QFile f(comments);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# PppoeLogin=x\n\n   \n#WifiOn=1\n");
    }

    struct Case
    {
        QString path;
        QString reason; // part of the refusal
    };
    const Case cases[] = {
        {QStringLiteral("/dev/zero"), QStringLiteral("не обычный файл")},
        {link, QStringLiteral("не обычный файл")},
        {fifo, QStringLiteral("не обычный файл")},
        {dir.path(), QStringLiteral("не обычный файл")},
        {big, QStringLiteral("больше 64 КиБ")},
        {dir.filePath(QStringLiteral("none.txt")), QStringLiteral("не найден")},
        {empty, QStringLiteral("нечего записывать")},
        {comments, QStringLiteral("нечего записывать")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const ChoicesFile f = ChoicesFile::Read(c.path);
        ASSERT_EQ(f.Errors().size(), 1);
        EXPECT_EQ(f.Errors()[0].line, 0);
        EXPECT_TRUE(f.Errors()[0].reason.contains(c.reason)) << f.Errors()[0].Text().toStdString();
        EXPECT_TRUE(f.Entries().isEmpty());
    }
    EXPECT_TRUE(ChoicesFile::Read(atLimit).Ok()) << "64 KiB is still taken";
}

// Values no form can hold: refused at their line, with the key named.
TEST(ChoicesFileRefusal, ValuesTheFormsCannotHold)
{
    struct Case
    {
        QByteArray text;
        bool ok;
    };
    const QByteArray login64(64, 'a'), pass64(64, 'b'), domain128(128, 'd');
    const Case cases[] = {
        {QByteArray("PppoeLogin=us\0er\n", 15), false},
        {"PppoeLogin=user\x1b[31m\n", false},
        {"PppoePass=pa\rss\n", false},
        {"SipDomain=sip\texample\n", false},
        {"Ssid=net\x7f\n", false},
        {"PhonePass1=\xc2\x85x\n", false}, // C1 control (NEL)
        {"PppoeLogin=" + login64 + "\n", true},
        {"PppoeLogin=" + login64 + "a\n", false},
        {"PppoePass=" + pass64 + "\n", true},
        {"PppoePass=" + pass64 + "b\n", false},
        {"PhonePass2=" + pass64 + "c\n", false},
        {"SipDomain=" + domain128 + "\n", true},
        {"SipDomain=" + domain128 + "d\n", false},
        {"PppoePass=pass with spaces and \xc3\xa9\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const ChoicesFile f = ChoicesFile::Parse("# header\n" + c.text, QStringLiteral("c.txt"));
        EXPECT_EQ(f.Ok(), c.ok) << (f.Ok() ? std::string() : f.Errors()[0].Text().toStdString());
        if (!c.ok) {
            EXPECT_EQ(f.Errors()[0].line, 2);
            EXPECT_TRUE(f.Errors()[0].reason.startsWith(QString::fromUtf8(c.text.left(c.text.indexOf('=')))));
        }
    }
}

// What needs no terminal is refused before any traffic: the choices applied to a terminal of the type that
// takes every key.
TEST(ChoicesFileRefusal, CheckedForTheTypeBeforeTheTerminalAnswers)
{
    struct Case
    {
        const char* type;
        const char* text;
        bool ok;
        const char* reason;
    };
    const Case cases[] = {
        {"KMA-RG", "PppoeLogin=user пробел\n", false, "Latin-1"},
        {"KMA-RG", "PhoneRole1=1\nPhoneNumber1=100\nPhonePass1=пароль\nSipDomain=sip.example\n", false, "Latin-1"},
        {"KMA-RG", "PhoneRole1=1\nPhoneNumber1=100\nPhonePass1=p\nSipDomain=сип.рф\n", false, "Latin-1"},
        {"KMA-RG", "PppoeLogin=user\nPppoePass=pässwörd\n", true, ""},
        {"KMA-RG:rev.B", "PppoeLogin=user пробел\n", true, ""},
        {"KMB-RG", "PppoeLogin=user пробел\n", true, ""},
        {"KMB-RG", "WifiOn=1\nSsid=\nWifiSecMode=3\nWifiKey=12345678\n", false, "Ssid"},
        {"KMB-RG", "WifiOn=1\nSsid=net\nWifiSecMode=3\nWifiKey=short\n", false, "WifiKey"},
        {"KMA-RG", "DcTcpPortMin=2000\nDcTcpPortMax=1000\n", false, "DC++"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + ": " + c.text);
        const ChoicesFile f = ChoicesFile::Parse(QByteArray(c.text), QStringLiteral("c.txt"));
        ASSERT_TRUE(f.Ok());
        const ChoicesFile::Outcome r = f.CheckForType(QString::fromUtf8(c.type));
        EXPECT_EQ(r.Ok(), c.ok);
        if (!c.ok) {
            ASSERT_FALSE(r.errors.isEmpty());
            EXPECT_GT(r.errors[0].line, 0);
            EXPECT_TRUE(r.errors[0].reason.contains(QString::fromUtf8(c.reason))) << r.errors[0].Text().toStdString();
        }
    }
    // The message names the characters the terminal cannot keep.
    const QString problem = ChoiceRules::TerminalCharsProblem(QStringLiteral("KMA-RG"), QStringLiteral("user пробел"));
    EXPECT_TRUE(problem.contains(QStringLiteral("п"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QStringLiteral("Latin-1")));
    EXPECT_TRUE(ChoiceRules::TerminalCharsProblem(QStringLiteral("KMA-RG"), QStringLiteral("ÿé user")).isEmpty());
    EXPECT_FALSE(ChoiceRules::TerminalCharsProblem(QStringLiteral("KMA-RG"), QStringLiteral("😀")).isEmpty());
}

} // namespace
