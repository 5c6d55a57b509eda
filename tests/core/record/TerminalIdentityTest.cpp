// The serial number and MAC address read from a terminal's pages: the pages are a peer's text, so only
// values that look like a serial or a MAC are taken.
#include "core/record/TerminalIdentity.h"
#include "core/StopRequest.h"

#include <gtest/gtest.h>

namespace {

struct PageCase
{
    const char* what;
    const char* page;
    const char* serial;
    const char* mac;
};

class IdentityPages : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(IdentityPages, TakesOnlyWhatLooksLikeASerialOrAMac)
{
    const PageCase& c = GetParam();
    TerminalIdentity id;
    id.Scan(QString::fromUtf8(c.page), QStringLiteral("/info.html"));
    EXPECT_EQ(id.serial, QString::fromUtf8(c.serial)) << c.what;
    EXPECT_EQ(id.mac, QString::fromUtf8(c.mac)) << c.what;
    EXPECT_EQ(id.serialPage, id.serial.isEmpty() ? QString() : QStringLiteral("/info.html")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, IdentityPages,
    ::testing::Values(
        PageCase{"KMB information page",
                 "<tr><td class='hd'>Serial Number:</td><td>VRN0A0000007</td></tr>\n"
                 "<tr><td class='hd'>MAC Address:</td><td>02:4b:4d:00:00:07</td></tr>\n",
                 "VRN0A0000007", "02:4B:4D:00:00:07"},
        PageCase{"value on the next line, dashes in the MAC",
                 "<td class='hd'>Base MAC Address:</td>\n<td>\n A0-B1-C2-D3-E4-F5 </td>", "", "A0:B1:C2:D3:E4:F5"},
        PageCase{"KMA-RG system section",
                 "<tr><td>Серийный номер</td><td>KMA123</td></tr>\n<tr><td>MAC-адрес</td><td>00:11:22:33:44:55</td></tr>",
                 "KMA123", "00:11:22:33:44:55"},
        PageCase{"no such labels", "<tr><td>Model</td><td>KMB-RG</td></tr>", "", ""},
        PageCase{"markup in the value", "<td>Serial Number:</td><td><script>alert(1)</script></td>", "", ""},
        PageCase{"a sentence with the label inside text",
                 "<p>The Serial Number is printed on the bottom</p><td>x</td>", "", ""},
        PageCase{"a serial with blanks, quotes and commas", "<td>Serial Number:</td><td>A B\",=1</td>", "", ""},
        PageCase{"an oversized serial",
                 "<td>Serial Number:</td><td>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</td>", "", ""},
        PageCase{"a MAC with a seventh pair or a bad digit",
                 "<td>MAC Address:</td><td>00:11:22:33:44:55:66</td><td>MAC Address:</td><td>0G:11:22:33:44:55</td>", "",
                 ""},
        PageCase{"the first of two bad, the second good",
                 "<td>Serial Number:</td><td>bad value!</td><td>Serial Number:</td><td>GOOD-1</td>", "GOOD-1", ""},
        PageCase{"a label whose cell never ends", "<td>Serial Number:", "", ""}));

TEST(TerminalIdentity, TheFirstPageThatShowsAValueKeepsIt)
{
    TerminalIdentity id;
    id.Scan(QStringLiteral("<td>Serial Number:</td><td>FIRST</td>"), QStringLiteral("/devinfo.cmd"));
    id.Scan(QStringLiteral("<td>Serial Number:</td><td>SECOND</td><td>MAC Address:</td><td>00:00:00:00:00:01</td>"),
            QStringLiteral("/info.html"));
    EXPECT_EQ(id.serial, QStringLiteral("FIRST"));
    EXPECT_EQ(id.serialPage, QStringLiteral("/devinfo.cmd"));
    EXPECT_EQ(id.mac, QStringLiteral("00:00:00:00:00:01"));
    EXPECT_EQ(id.macPage, QStringLiteral("/info.html"));
}

// A page of megabytes of labels without cells ends in time and finds nothing.
TEST(TerminalIdentity, AFloodOfLabelsFindsNothing)
{
    const QString page = QStringLiteral("<td>Serial Number:</td>").repeated(100000);
    TerminalIdentity id;
    id.Scan(page, QStringLiteral("/info.html"));
    EXPECT_TRUE(id.serial.isEmpty());
}

// Pages of 70,000 labels whose cells break off at each step of the search, with the one real serial
// and MAC at the very end: each step searches only as far as it accepts, so the page is read once (a search
// to the page's end per label took minutes) and the values at the end are still found.
TEST(TerminalIdentity, ManyBrokenLabelsAreScannedOnceAndTheLastOneStillCounts)
{
    struct Row
    {
        const char* what;
        const char* piece;
    };
    const Row rows[] = {
        {"no cell end", "Serial Number: MAC Address: "},
        {"a cell end far away", "Serial Number:          x</td>MAC Address:         y</td>"},
        {"no next cell", "Serial Number:</td>MAC Address:</td>"},
        {"a next cell that never opens", "<td>Serial Number:</td><tdMAC Address:</td><td"},
        {"a value that never ends", "<td>Serial Number:</td><td>ABCMAC Address:</td><td>00"},
    };
    const QString tail = QStringLiteral("<td>Serial Number:</td><td>VRN-LAST</td>"
                                        "<td>MAC Address:</td><td>02:4b:4d:00:00:99</td>");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QString page = QString::fromUtf8(row.piece).repeated(70000) + tail;
        TerminalIdentity id;
        id.Scan(page, QStringLiteral("/info.html"));
        EXPECT_EQ(id.serial, QStringLiteral("VRN-LAST"));
        EXPECT_EQ(id.mac, QStringLiteral("02:4B:4D:00:00:99"));
    }
}

// A stop (Ctrl-C, SIGTERM) ends the scan where it stands: nothing more is taken from the page.
TEST(TerminalIdentity, AStopEndsTheScan)
{
    const QString page =
        QStringLiteral("Serial Number: ").repeated(70000) + QStringLiteral("<td>Serial Number:</td><td>VRN-LAST</td>");
    StopRequest::Raise();
    TerminalIdentity stopped;
    stopped.Scan(page, QStringLiteral("/info.html"));
    StopRequest::Clear();
    EXPECT_TRUE(stopped.serial.isEmpty());
    TerminalIdentity id;
    id.Scan(page, QStringLiteral("/info.html"));
    EXPECT_EQ(id.serial, QStringLiteral("VRN-LAST"));
}

} // namespace
