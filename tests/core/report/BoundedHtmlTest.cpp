// A terminal's status page as the report view is given it: bounded in nesting, elements and size, the
// ordinary page unchanged.
#include "core/report/BoundedHtml.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

int Count(const QString& html, const QString& what)
{
    return int(html.count(what, Qt::CaseInsensitive));
}

// The deepest nesting of tables in the markup as a browser would build it from the tags (explicit ends).
int TableDepth(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)table\\b"), QRegularExpression::CaseInsensitiveOption);
    int depth = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        depth += m.captured(1).isEmpty() ? 1 : -1;
        deepest = qMax(deepest, depth);
    }
    return deepest;
}

TEST(BoundedHtml, AnOrdinaryStatusPageIsKeptAsItIs)
{
    const QString pages[] = {
        QStringLiteral("<html><head><title>WAN</title></head><body><table border=1><tr><td>WAN</td><td>up</td></tr>"
                       "<tr><td>IP</td><td><b>10.0.0.2</b></td></tr></table><p>Готово<br>ok</p></body></html>"),
        QStringLiteral("<table><tr><td><table><tr><td>inner</td></tr></table></td></tr></table>"),
        QStringLiteral("<a href=\"x?a=1&amp;b=2\" title='a > b'>link</a> 3 &lt; 4"),
        QStringLiteral("<!DOCTYPE html><img src=x.png><hr/><input value=\"<td>\">"),
    };
    for (const QString& page : pages)
        EXPECT_EQ(BoundedHtml::Bound(page), page);
}

// Old pages leave their cells, rows and paragraphs open: a new one closes them, and no depth bound is met.
TEST(BoundedHtml, ImpliedEndTagsKeepAPageWithoutThem)
{
    QString page = QStringLiteral("<table>");
    for (int i = 0; i < 500; ++i)
        page += QStringLiteral("<tr><td>name %1<td>value<p>a<p>b<li>c<li>d").arg(i);
    page += QStringLiteral("</table>");
    const QString out = BoundedHtml::Bound(page);
    EXPECT_EQ(Count(out, QStringLiteral("<td>")), 1000);
    EXPECT_EQ(Count(out, QStringLiteral("<p>")), 1000);
    EXPECT_EQ(Count(out, QStringLiteral("<li>")), 1000);
    EXPECT_TRUE(out.endsWith(QStringLiteral("</table>")));
}

TEST(BoundedHtml, HostilePagesAreBounded)
{
    const BoundedHtml::Limits limits;
    struct Row
    {
        const char* name;
        QString page;
    };
    const Row rows[] = {
        {"22 nested tables", QStringLiteral("<table><tr><td>").repeated(22) + QStringLiteral("x") +
                                 QStringLiteral("</td></tr></table>").repeated(22)},
        {"50 nested tables, never closed", QStringLiteral("<table><tr><td>").repeated(50) + QStringLiteral("x")},
        {"5000 nested tables without rows", QStringLiteral("<table>").repeated(5000)},
        {"deep divs", QStringLiteral("<div>").repeated(100000) + QStringLiteral("</div>").repeated(100000)},
        {"stray end tags", QStringLiteral("<div>").repeated(300) + QStringLiteral("</span>").repeated(100000)},
        {"many elements", QStringLiteral("<b>x</b>").repeated(100000)},
        {"a tag that never ends", QStringLiteral("<table") + QString(100000, QLatin1Char('a'))},
        {"an attribute quote that never ends", QStringLiteral("<td title=\"") + QString(100000, QLatin1Char('>'))},
        {"huge", QStringLiteral("<p>") + QString(4 * 1024 * 1024, QLatin1Char('x'))},
        {"comments and processing", QStringLiteral("<!--<table>--><?xml x?><!x>").repeated(10000)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString out = BoundedHtml::Bound(row.page);
        EXPECT_LE(out.size(), limits.maxChars + 8) << "only a '<' may grow, into '&lt;'";
        EXPECT_LE(TableDepth(out), limits.maxTableDepth);
        EXPECT_LE(Count(out, QStringLiteral("<div>")), limits.maxDepth);
        EXPECT_LE(Count(out, QStringLiteral("<b>")), limits.maxElements);
        EXPECT_FALSE(out.contains(QStringLiteral("<!--")));
    }
    // The text inside what was left out stays.
    EXPECT_TRUE(BoundedHtml::Bound(rows[1].page).endsWith(QLatin1Char('x')));
}

TEST(BoundedHtml, ALoneLessThanIsText)
{
    EXPECT_EQ(BoundedHtml::Bound(QStringLiteral("3 < 4 and <5")), QStringLiteral("3 &lt; 4 and &lt;5"));
}

} // namespace
