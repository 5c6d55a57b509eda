#include "TerminalRig.h"

#include "core/identify/UpdateDecision.h"
#include "core/web/VersionFormatError.h"

#include <gtest/gtest.h>

namespace {

using Verdict = Page5State::Verdict;
using Picture = Page5State::Picture;

struct DecisionCase
{
    const char* name;
    QString type;
    QString input; // KMA-RG: the line after the version marker; rev.B: the version text
    bool updateMode;
    Verdict verdict;
    QString shown;
    QString attText;
    QString caption;
    int fwMajor;
    int fwMinor;
};

const QString Needed = QStringLiteral("Неоходимо обновить ПО");
const QString NeededRevB = QStringLiteral("Неоходимо обновить ПО до версии 3.14.2.22");
const QString NotNeeded = QStringLiteral("Обновление ПО не требуется");
const QString RollBack = QStringLiteral("Обновление ПО не требуется. Откатить до версии #14");
const QString Kma = QStringLiteral("KMA-RG");
const QString RevB = QStringLiteral("KMA-RG:rev.B");
const QString Update = QStringLiteral("Обновить");
const QString Undo = QStringLiteral("Откатить");
const QString Stale = QStringLiteral("stale"); // the caption is left alone

class DecisionTable : public ::testing::TestWithParam<DecisionCase>
{
};

TEST_P(DecisionTable, VerdictShownVersionAndButtons)
{
    const DecisionCase& c = GetParam();
    TerminalRig rig(c.type, c.updateMode);
    rig.page.BtnUpdateCaption = Stale;
    rig.host.ShowNextButton(false);
    rig.host.ShowBackButton(false);
    UpdateDecision decision(rig.context);
    const QString shown = c.type == Kma ? decision.CheckKmaVersion(c.input) : decision.CheckKmaRevBVersion(c.input);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(rig.session.Device->FwVersion, c.shown); // the same text the update and kmctl show
    EXPECT_EQ(rig.page.verdict, c.verdict);
    EXPECT_EQ(rig.page.AttText, c.attText);
    EXPECT_EQ(rig.page.BtnUpdateCaption, c.caption);
    EXPECT_EQ(rig.page.BtnUpdateEnabled, c.verdict != Verdict::NoUpdateNeeded);
    EXPECT_EQ(rig.page.picture, c.verdict == Verdict::UpdateNeeded ? Picture::Att : Picture::Ok);
    EXPECT_EQ(rig.session.Device->FwMajor, c.fwMajor);
    EXPECT_EQ(rig.session.Device->FwMinor, c.fwMinor);
    EXPECT_TRUE(rig.host.back.Visible);
    // In update mode page 5 has no Next target at all; in configuration mode Next comes back.
    EXPECT_EQ(rig.host.next.Visible, !c.updateMode);
}

const DecisionCase DecisionCases[] = {
    {"kma_5_9_9", Kma, QStringLiteral("<td>#5.9.9 (r100)</td>"), false, Verdict::UpdateNeeded, QStringLiteral("5.9.9"),
     Needed, Update, 5, 9},
    {"kma_6_1_0", Kma, QStringLiteral("#6.1.0 r"), false, Verdict::UpdateNeeded, QStringLiteral("6.1.0"), Needed,
     Update, 6, 1},
    {"kma_6_1_1", Kma, QStringLiteral("#6.1.1 r"), false, Verdict::NoUpdateNeeded, QStringLiteral("6.1.1"), NotNeeded,
     Stale, 6, 1},
    {"kma_6_1_1_update_mode", Kma, QStringLiteral("#6.1.1 r"), true, Verdict::NoUpdateNeeded, QStringLiteral("6.1.1"),
     NotNeeded, Stale, 6, 1},
    {"kma_6_2_0", Kma, QStringLiteral("#6.2.0 r"), false, Verdict::NoUpdateNeeded, QStringLiteral("6.2.0"), NotNeeded,
     Stale, 6, 2},
    {"kma_2_5_3", Kma, QStringLiteral("#2.5.3 r"), false, Verdict::UpdateNeeded, QStringLiteral("2.5.3"), Needed, Update, 2,
     5},
    {"kma_no_point", Kma, QStringLiteral("#1339 r"), false, Verdict::UpdateNeeded, QStringLiteral("1339"), Needed,
     Update, 1, 1339},
    {"kma_major_above_100", Kma, QStringLiteral("#1339.0 r"), false, Verdict::UpdateNeeded, QStringLiteral("1339.0"),
     Needed, Update, 4, 1339},
    {"revb_2_10_1_1", RevB, QStringLiteral("2.10.1.1"), false, Verdict::UpdateNeeded, QStringLiteral("2.10.1.1"), NeededRevB,
     Update, 2, 10},
    {"revb_3_13_5_0", RevB, QStringLiteral("3.13.5.0"), false, Verdict::UpdateNeeded, QStringLiteral("3.13.5.0"),
     NeededRevB, Update, 3, 13},
    {"revb_3_14_2_21", RevB, QStringLiteral("3.14.2.21"), false, Verdict::UpdateNeeded, QStringLiteral("3.14.2.21"),
     NeededRevB, Update, 3, 14},
    {"revb_3_14_2_22_config", RevB, QStringLiteral("3.14.2.22"), false, Verdict::NoUpdateNeeded,
     QStringLiteral("3.14.2.22"), NotNeeded, Stale, 3, 14},
    {"revb_3_14_2_22_update", RevB, QStringLiteral("3.14.2.22"), true, Verdict::NoUpdateNeeded,
     QStringLiteral("3.14.2.22"), NotNeeded, Update, 3, 14},
    {"revb_3_15_config", RevB, QStringLiteral("3.15.0.0"), false, Verdict::NoUpdateNeeded, QStringLiteral("3.15.0.0"),
     NotNeeded, Stale, 3, 15},
    {"revb_3_15_update_rolls_back", RevB, QStringLiteral("3.15.0.0"), true, Verdict::RollBack, QStringLiteral("3.15.0.0"),
     RollBack, Undo, 3, 15},
    {"revb_4_1_judged_by_the_rest", RevB, QStringLiteral("4.1.0.0"), false, Verdict::UpdateNeeded,
     QStringLiteral("4.1.0.0"), NeededRevB, Update, 4, 1},
    {"revb_no_point", RevB, QStringLiteral(" 12 "), false, Verdict::UpdateNeeded, QStringLiteral("12"), NeededRevB,
     Update, 1, 12},
    {"revb_two_numbers", RevB, QStringLiteral("3.14"), true, Verdict::UpdateNeeded, QStringLiteral("3.14"),
     NeededRevB, Update, 3, 14},
};

INSTANTIATE_TEST_SUITE_P(Catalogue, DecisionTable, ::testing::ValuesIn(DecisionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(UpdateDecision, MalformedVersionsRaiseBeforeAnythingIsShownOrStored)
{
    const struct
    {
        QString type;
        QString input;
    } cases[] = {
        {Kma, QStringLiteral("#6.1 r")},    // one point only
        {Kma, QStringLiteral("#6.x.1 r")},  // a letter
        {Kma, QStringLiteral("<td></td>")}, // empty cell
        {Kma, QStringLiteral("#6.1.1")},    // no blank after the version: nothing to cut
        {RevB, QString()},
        {RevB, QStringLiteral("3.14.2.22.1")},
        {QStringLiteral("KMB-RG"), QStringLiteral("2.2.")},
        {QStringLiteral("KMB-RG"), QStringLiteral("2.x.1339")},
        {QStringLiteral("KMB-RG"), QString()},
    };
    for (const auto& c : cases) {
        TerminalRig rig(c.type);
        rig.session.EnsureDevice().FwMajor = 7;
        rig.session.KmbFwMajor = 7;
        rig.host.ShowNextButton(false);
        rig.host.ShowBackButton(false);
        const Page5State before = rig.page;
        UpdateDecision decision(rig.context);
        EXPECT_THROW(c.type == Kma    ? decision.CheckKmaVersion(c.input)
                     : c.type == RevB ? decision.CheckKmaRevBVersion(c.input)
                                      : decision.CheckKmbVersion(c.input),
                     VersionFormatError)
            << c.input.toStdString();
        EXPECT_EQ(rig.session.Device->FwMajor, 7);
        EXPECT_EQ(rig.session.KmbFwMajor, 7);
        EXPECT_EQ(rig.page.verdict, before.verdict);
        EXPECT_EQ(rig.page.AttText, before.AttText);
        EXPECT_FALSE(rig.host.next.Visible);
        EXPECT_FALSE(rig.host.back.Visible);
    }
}

TEST(UpdateDecision, KmbRecordsTheVersionAndShowsNoVerdict)
{
    TerminalRig rig(QStringLiteral("KMB-RG"));
    rig.host.ShowNextButton(false);
    rig.host.ShowBackButton(false);
    rig.page.BtnUpdateEnabled = true;
    UpdateDecision decision(rig.context);
    EXPECT_EQ(decision.CheckKmbVersion(QStringLiteral("2.8.2858")), QStringLiteral("2.8.2858"));
    EXPECT_EQ(rig.session.KmbFwMajor, 2);
    EXPECT_EQ(rig.session.KmbFwMinor, 8);
    EXPECT_EQ(rig.session.KmbFwBuild, 2858);
    EXPECT_TRUE(rig.session.KmbFw28());
    EXPECT_EQ(rig.page.verdict, Verdict::None);
    EXPECT_FALSE(rig.page.BtnUpdateEnabled);
    EXPECT_FALSE(rig.page.GBUpdateInfoVisible);
    EXPECT_EQ(rig.page.picture, Picture::None);
    EXPECT_TRUE(rig.host.next.Visible);
    EXPECT_TRUE(rig.host.back.Visible);
}

TEST(UpdateDecision, VersionCrossingQuestionOnOldRevB)
{
    const struct
    {
        QString type;
        int major;
        int minor;
        bool asked;
        bool answer;
        bool goes;
    } cases[] = {
        {RevB, 3, 9, true, true, true},   {RevB, 3, 9, true, false, false}, {RevB, 3, 13, false, false, true},
        {RevB, 4, 1, false, false, true}, {Kma, 3, 9, false, false, true},
    };
    for (const auto& c : cases) {
        TerminalRig rig(c.type, true);
        rig.session.EnsureDevice().FwMajor = c.major;
        rig.session.Device->FwMinor = c.minor;
        rig.dialogs.answers << c.answer;
        EXPECT_EQ(UpdateDecision::ConfirmUpdate(rig.session, rig.dialogs), c.goes);
        EXPECT_EQ(rig.dialogs.boxes.size(), c.asked ? 1 : 0);
        EXPECT_EQ(rig.dialogs.warnings, c.asked ? 1 : 0); // a warning box with Yes and No
        EXPECT_EQ(rig.session.Device->ResetToDefaults, c.asked && c.answer);
        if (c.asked) {
            EXPECT_EQ(rig.dialogs.boxes[0], QStringLiteral("Обновление ПО: При переходе с версии 3.9 на 3.14 параметры "
                                                           "устройства будут установлены в значения по "
                                                           "умочанию.\nПродолжить?"));
        }
    }
}

} // namespace
