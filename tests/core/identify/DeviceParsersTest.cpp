#include "core/identify/DeviceParsers.h"
#include "core/session/TDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct NameCase
{
    const char* name;
    std::function<QString(const QString&, TDevice&, const QString&)> parser;
    QString line;
    QString model;
    bool wifi;
    int phonePorts; // PhonePorts starts at 9 so "no hit" shows
};

const auto Kma = &DeviceParsers::GetKmaDevice;
const auto Kmb = &DeviceParsers::GetKmbDevice;
const auto RevB = &DeviceParsers::GetKmaRevBDevice;

class ModelNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ModelNames, CutsTheNameAndAppliesTheModelSettings)
{
    const NameCase& c = GetParam();
    TDevice device;
    device.PhonePorts = 9;
    device.HasWifi = !c.wifi;
    const QString name = c.parser(c.line, device, QStringLiteral("KMA-RG"));
    EXPECT_EQ(name, c.model);
    EXPECT_EQ(device.HasWifi, c.wifi);
    EXPECT_EQ(device.PhonePorts, c.phonePorts);
    if (c.wifi) {
        EXPECT_EQ(device.Ssid, QStringLiteral("VORNA_KMA-RG"));
        EXPECT_EQ(device.WifiSecMode, 3);
        EXPECT_FALSE(device.WifiOn);
    }
}

const NameCase NameCases[] = {
    {"kma_wifi_two_phones", Kma, QStringLiteral("<td>Система - KMA-RG-7702W Абонентский терминал</td>"),
     QStringLiteral("KMA-RG-7702W"), true, 2},
    {"kma_no_wifi", Kma, QStringLiteral("Система - KMA-RG-7704 Абонентский"), QStringLiteral("KMA-RG-7704"), false, 4},
    {"kma_no_cyrillic_a", Kma, QStringLiteral("Система - KMA-RG-7700W"), QString(), false, 0},
    {"kma_both_numbers_last_wins", Kma, QStringLiteral("Система - KMA-7702-7704 Абонент"),
     QStringLiteral("KMA-7702-7704"), false, 4},
    {"kmb_device_type", Kmb, QStringLiteral("<tr><td>Device type:</td><td>KMB-RG-7704W</td></tr>"),
     QStringLiteral("KMB-RG-7704W"), true, 4},
    {"kmb_window_without_cell_end", Kmb, QStringLiteral("<td>Device type:</td><td>KMB-RG-7702-LONGNAME-X</td>"),
     QString(), false, 2},
    {"kmb_untrimmed", Kmb, QStringLiteral("Device type:</td><td>KMB-2 </td>"), QStringLiteral("KMB-2 "), false, 9},
    {"revb_cell", RevB, QStringLiteral("<td>KMB-RG-7704-W</td>"), QStringLiteral("KMB-RG-7704-W"), true, 4},
    {"revb_without_opening_tag", RevB, QStringLiteral("KMB-RG-7702</td>"), QStringLiteral("KMB-RG-7702"), false, 2},
    {"revb_closing_before_opening", RevB, QStringLiteral("Board type:</td><td>KMA-RG-W</td>"), QString(), true, 9},
    {"revb_no_cells", RevB, QStringLiteral("KMA-RG-7700"), QString(), false, 0},
};

INSTANTIATE_TEST_SUITE_P(Parsers, ModelNames, ::testing::ValuesIn(NameCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct VersionCase
{
    const char* name;
    QString (*parser)(const QString&);
    QString line;
    QString version;
};

TEST(VersionParsers, CutTheVersionCell)
{
    const VersionCase cases[] = {
        {"kmb_user", &DeviceParsers::GetKmbDevBuild,
         QStringLiteral("<tr><td>Software Version:</td><td>2.8.2858</td></tr>"), QStringLiteral("2.8.2858")},
        {"kmb_user_no_cell_end", &DeviceParsers::GetKmbDevBuild,
         QStringLiteral("<td>Software Version:</td><td>2.2.1339-very-long-build</td>"), QString()},
        {"kmb_admin", &DeviceParsers::GetKmbAdminDevBuild, QStringLiteral("<td> 2.9.3001 </td>"),
         QStringLiteral("2.9.3001")},
        {"kmb_admin_no_cell", &DeviceParsers::GetKmbAdminDevBuild, QString(), QString()},
        {"revb_bracket", &DeviceParsers::GetKmaRevBDevBuild, QStringLiteral("<td>3.14.2.22 (Jan 12 2012)</td>"),
         QStringLiteral("3.14.2.22")},
        {"revb_plain", &DeviceParsers::GetKmaRevBDevBuild, QStringLiteral("<td>3.13.5.0</td>"),
         QStringLiteral("3.13.5.0")},
        {"revb_bracket_after_cell", &DeviceParsers::GetKmaRevBDevBuild, QStringLiteral("<td>3.9.1.1</td> (old)"),
         QStringLiteral("3.9.1.1")},
        {"revb_nothing", &DeviceParsers::GetKmaRevBDevBuild, QStringLiteral("3.9"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.parser(c.line), c.version) << c.name;
}

} // namespace
