#include "TerminalRig.h"

#include "core/diag/Diag.h"
#include "core/report/CompletionReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Lines(const char* text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

TEST(CompletionReport, ChoosesThePagePerTypeAndFirmware)
{
    using K = CompletionReport::Kind;
    struct Case
    {
        const char* type;
        int major, minor;
        K kind;
        const char* path;
    } cases[] = {
        {"KMB-RG", 2, 8, K::Page, "userwaninfo.cmd"},
        {"KMB-RG", 3, 0, K::Page, "userwaninfo.cmd"},
        {"KMB-RG", 2, 9, K::Page, "devinfo.cmd"},
        {"KMB-RG", 2, 4, K::Page, "devinfo.cmd"},
        {"KMB-2", 2, 8, K::Page, "userwaninfo.cmd"},
        {"KMB-2", 2, 2, K::Page, "devinfo.cmd"},
        {"KMA-RG", 2, 8, K::Kma, "cgi-bin/webif/user/info.sh"},
        {"KMA-RG:rev.B", 0, 0, K::Page, "userwaninfo.cmd"},
        {"KMB-RG:rev.B", 2, 2, K::Page, "userwaninfo.cmd"},
        {"KMB-RG:rev.C", 0, 0, K::Page, "userwaninfo.cmd"},
    };
    for (const Case& c : cases) {
        const auto choice = CompletionReport::ChooseReport(QString::fromLatin1(c.type), c.major, c.minor);
        ASSERT_TRUE(choice) << c.type;
        EXPECT_EQ(*choice, (CompletionReport::Choice{c.kind, QString::fromLatin1(c.path)})) << c.type << ' ' << c.minor;
    }
    EXPECT_FALSE(CompletionReport::ChooseReport(QStringLiteral("kmb-rg"), 2, 8));
}

TEST(CompletionReport, CollectsTheKnownSections)
{
    struct Case
    {
        const char* name;
        const char* page;
        const char* expected;
    } cases[] = {
        {"two sections, others left out",
         "<html>\n<div><h3>Система</h3>\n<p>x</p>\n</div>\n<div><h3>Интернет</h3>\n<p>ppp</p>\n</div>\n"
         "<p>between</p>\n<div><h3><strong>Локальная сеть</strong></h3>\n<p>lan</p>\n</div>\n</html>",
         "<div><h3>Интернет</h3>\n<p>ppp</p>\n</div>\n<div><h3><strong>Локальная "
         "сеть</strong></h3>\n<p>lan</p>\n</div>"},
        {"a start right after the closing line", "<h3>VoIP</h3>\n</div>\n<h3>STB</h3>\n<p>tv</p>\n</div>",
         "<h3>VoIP</h3>\n</div>\n<h3>STB</h3>\n<p>tv</p>\n</div>"},
        {"no closing line runs to the end",
         "<p>head</p>\n<h3>Программное обеспечение</h3>\n<p>1.2</p>\n  </div>\n<p>tail</p>",
         "<h3>Программное обеспечение</h3>\n<p>1.2</p>\n  </div>\n<p>tail</p>"},
        {"a title without h3 starts nothing", "<p>Интернет</p>\n</div>", ""},
    };
    for (const Case& c : cases) {
        const QStringList expected = *c.expected ? Lines(c.expected) : QStringList();
        EXPECT_EQ(CompletionReport::CollectKmaSections(Lines(c.page)), expected) << c.name;
    }
}

TEST(CompletionReport, ComposesTheKmaPage)
{
    EXPECT_EQ(CompletionReport::HexColour(240, 240, 240), QStringLiteral("F0F0F0"));
    EXPECT_EQ(CompletionReport::HexColour(1, 171, 255), QStringLiteral("01ABFF"));
    const QStringList page = CompletionReport::ComposeKmaReport(QStringLiteral("KMA-RG"), {QStringLiteral("<p>s</p>")},
                                                                QStringLiteral("F0F0F0"));
    ASSERT_EQ(page.size(), 14);
    EXPECT_EQ(page.at(0), QStringLiteral("<!DOCTYPE html PUBLIC <<-//W3C//DTD XHTML 4.01 Transitional//EN>"));
    EXPECT_EQ(page.at(3), QStringLiteral("<title> Система - KMA-RG </title>"));
    EXPECT_EQ(page.at(6), QStringLiteral("body{background:#F0F0F0;margin:0}"));
    EXPECT_EQ(page.at(11), QStringLiteral("<p>s</p>"));
    EXPECT_EQ(page.at(13), QStringLiteral("</html>"));
}

TEST(CompletionReport, ShowWritesTempHtmlOrReportsInTheReportStyle)
{
    QTemporaryDir work;
    TerminalRig rig(QStringLiteral("KMB-RG:rev.C"));
    rig.session.WorkDir = work.path();
    rig.web.Page(QStringLiteral("/userwaninfo.cmd"), QStringLiteral("<table><tr><td>ppp0.1</td></tr></table>"));
    const auto file = CompletionReport::Show(rig.session, rig.web, rig.dialogs, rig.host, QStringLiteral("F0F0F0"));
    ASSERT_TRUE(file);
    QFile f(*file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("<table><tr><td>ppp0.1</td></tr></table>"));
    EXPECT_TRUE(rig.dialogs.boxes.isEmpty());

    // A refresh while the terminal is away: the socket box, the old report stays.
    rig.web.Unreachable();
    EXPECT_FALSE(CompletionReport::Show(rig.session, rig.web, rig.dialogs, rig.host, QStringLiteral("F0F0F0")));
    EXPECT_EQ(rig.dialogs.boxes, QStringList{QStringLiteral("Ошибка подключения: Не удалось подключиться к устройству\n"
                                                            "Закройте программу и проверьте правильность подключения")});
    EXPECT_TRUE(QFile::exists(*file));

    // Anything else: the plain failure text.
    rig.web.unreachable = 0;
    rig.web.Refuse(QStringLiteral("/userwaninfo.cmd"), 500);
    rig.dialogs.boxes.clear();
    EXPECT_FALSE(CompletionReport::Show(rig.session, rig.web, rig.dialogs, rig.host, QStringLiteral("F0F0F0")));
    EXPECT_EQ(rig.dialogs.boxes,
              QStringList{QStringLiteral("Ошибка подключения: По непонятной причине подключиться не удалось")});
}

TEST(CompletionReport, KmaReportHoldsOnlyTheSections)
{
    QTemporaryDir work;
    TerminalRig rig(QStringLiteral("KMA-RG"));
    rig.session.WorkDir = work.path();
    rig.session.EnsureDevice().Name = QStringLiteral("KMA-RG");
    rig.web.Page(QStringLiteral("/cgi-bin/webif/user/info.sh"),
                 QStringLiteral("<h3>Система</h3>\r\nsys\r\n</div>\r\n<h3>Интернет</h3>\r\nppp\r\n</div>\r\n"));
    const auto file = CompletionReport::Show(rig.session, rig.web, rig.dialogs, rig.host, QStringLiteral("D4D0C8"));
    ASSERT_TRUE(file);
    QFile f(*file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<body>\r\n<h3>Интернет</h3>\r\nppp\r\n</div>\r\n</body>")));
    EXPECT_FALSE(html.contains(QStringLiteral("sys")));
    EXPECT_TRUE(html.contains(QStringLiteral("body{background:#D4D0C8;margin:0}")));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("temp.txt"))));
}

} // namespace
