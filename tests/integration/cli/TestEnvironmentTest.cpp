// What ctest hands every test that runs the programs: a state folder of the test's own below the build tree,
// so no restore record lands in the machine's own state folder or in another test's, and the offscreen
// platform. Run by hand without either, there is nothing to check.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QtGlobal>

TEST(TestEnvironment, EachTestHasAStateFolderOfItsOwnInTheBuildTree)
{
    const QString state = qEnvironmentVariable("KM_STATE_DIR");
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (state.isEmpty() && platform.isEmpty())
        GTEST_SKIP() << "not run by ctest";
    EXPECT_EQ(platform, QStringLiteral("offscreen"));
    ASSERT_FALSE(state.isEmpty()) << "KM_STATE_DIR does not reach the test";
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString own =
        QStringLiteral("%1.%2").arg(QString::fromLatin1(self->test_suite_name()), QString::fromLatin1(self->name()));
    const QString builds = QDir::cleanPath(QStringLiteral(KM_BIN_DIR "/../test-state"));
    EXPECT_EQ(QDir::cleanPath(state), builds + QStringLiteral("/test_integration_cli/") + own);
}
