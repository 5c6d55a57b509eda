#include "TerminalRig.h"

#include "core/diag/Diag.h"
#include "core/web/TerminalFetch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The log lines written meanwhile, read back from Log.txt in a scratch folder.
class LogLines
{
public:
    LogLines()
    {
        Diag().folder = dir_.path();
        Diag().LogEnabled = true;
    }
    ~LogLines()
    {
        Diag().folder.clear();
        Diag().LogEnabled = false;
    }
    QStringList Texts() const
    {
        QFile f(QDir(dir_.path()).filePath(QStringLiteral("Log.txt")));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray raw = f.readAll();
        QStringList lines;
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        return lines;
    }

private:
    QTemporaryDir dir_;
};

const QString Url = QStringLiteral("http://192.168.1.1/main.html");

} // namespace

TEST(TerminalFetch, PolicyDecidesLogLinesBoxAndBack)
{
    const QString socketBox = TerminalFetch::SocketCaption + QStringLiteral(": ") + TerminalFetch::SocketText;
    const QString httpBox = TerminalFetch::HttpCaption + QStringLiteral(": ") + TerminalFetch::HttpText;
    const QStringList socketLines{QStringLiteral("Не удалось подключиться к устройству"),
                                  QStringLiteral("Проверьте правильность подключения"), QStringLiteral("Код ошибки: 111")};
    const QStringList httpLines{QStringLiteral("Не удалось загрузить страницу: ") + Url,
                                QStringLiteral("Проверьте правильность подключения"), QStringLiteral("Код ошибки: 401")};
    struct Row
    {
        const char* name;
        bool socket; // else the page is refused with 401
        FetchPolicy policy;
        QStringList log;
        QStringList boxes;
    };
    const Row rows[] = {
        {"socket, full", true, {}, socketLines, {socketBox}},
        {"http, full", false, {}, httpLines, {httpBox}},
        {"http, log only", false, {FailureReport::Full, FailureReport::LogOnly, QString()}, httpLines, {}},
        {"socket, box only with its own line", true,
         {FailureReport::BoxOnly, FailureReport::BoxOnly, QStringLiteral("probe : ")},
         {QStringLiteral("probe : 111")}, {socketBox}},
        {"http, box only", false, {FailureReport::Full, FailureReport::BoxOnly, QString()}, {}, {httpBox}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogLines log;
        TerminalRig rig(QStringLiteral("KMB-RG"));
        rig.host.ShowBackButton(false);
        if (row.socket)
            rig.web.Unreachable(111);
        else
            rig.web.Refuse(QStringLiteral("/main.html"), 401);
        const FetchResult r = TerminalFetch(rig.web, rig.context.failures).Get(Url, row.policy);
        EXPECT_FALSE(r.Ok());
        EXPECT_EQ(r.outcome, row.socket ? FetchResult::Outcome::SocketFailed : FetchResult::Outcome::HttpFailed);
        EXPECT_EQ(r.code, row.socket ? 111 : 401);
        EXPECT_TRUE(r.page.isEmpty());
        EXPECT_EQ(log.Texts(), row.log);
        EXPECT_EQ(rig.dialogs.boxes, row.boxes);
        EXPECT_EQ(rig.host.back.Visible, !row.boxes.isEmpty());
    }
}

TEST(TerminalFetch, APageComesBackWithoutAnyReport)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.web.Page(QStringLiteral("/main.html"), QStringLiteral("<html>ok</html>"));
    const FetchResult get = TerminalFetch(rig.web, rig.context.failures).Get(Url);
    EXPECT_TRUE(get.Ok());
    EXPECT_EQ(get.page, QStringLiteral("<html>ok</html>"));
    const FetchResult post =
        TerminalFetch(rig.web, rig.context.failures).Post(Url, {{QStringLiteral("a"), QStringLiteral("1")}});
    EXPECT_TRUE(post.Ok());
    ASSERT_EQ(rig.web.posts.size(), 1);
    EXPECT_EQ(rig.web.posts[0].first, QStringLiteral("/main.html"));
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty());
}

TEST(MultipartScope, TheModeEndsWithTheScopeEvenWhenAStepThrows)
{
    FakeWebClient web;
    EXPECT_FALSE(web.MultipartMode());
    try {
        const MultipartScope multipart(web);
        EXPECT_TRUE(web.MultipartMode());
        {
            const MultipartScope nested(web);
        }
        EXPECT_TRUE(web.MultipartMode()); // an inner scope gives back what it found
        web.FetchPage(QStringLiteral("http://192.168.1.1/missing.html"));
    } catch (const HttpProtocolError&) {
    }
    EXPECT_FALSE(web.MultipartMode());
}
