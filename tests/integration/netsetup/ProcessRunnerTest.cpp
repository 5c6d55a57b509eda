#include "platform/ProcessRunner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using Result = CommandResult;

TEST(ProcessRunner, ExitStatusDecidesSuccess)
{
    struct Case
    {
        NetCommand command;
        Result expected;
    };
    // Death by a signal counts as Failed, like a non-zero exit status; NotStarted is for a program
    // that could not be launched.
    const Case cases[] = {
        {{QStringLiteral("true"), {}}, Result::Ok},
        {{QStringLiteral("false"), {}}, Result::Failed},
        {{QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}}, Result::Failed},
        {{QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}}, Result::Failed},
        {{QStringLiteral("/nonexistent/netsh.exe"), {}}, Result::NotStarted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessRunner::Run(c.command), c.expected) << c.command.ToText().toStdString();
}

TEST(ProcessRunner, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    QString output;
    const QString tricky = QStringLiteral("LAN \"2\"; echo hacked $(id) 'x'");
    ASSERT_EQ(ProcessRunner::Run({QStringLiteral("printf"), {QStringLiteral("%s"), tricky}}, &output), Result::Ok);
    EXPECT_EQ(output, tricky);
}

TEST(ProcessRunner, RunAllStopsAtTheFirstFailure)
{
    // The missing third program would give NotStarted, so Failed must come from the second
    // command. An empty list has nothing to fail and gives Ok.
    EXPECT_EQ(
        ProcessRunner::RunAll(
            {{QStringLiteral("true"), {}}, {QStringLiteral("false"), {}}, {QStringLiteral("/nonexistent/x"), {}}}),
        Result::Failed);
    EXPECT_EQ(ProcessRunner::RunAll({}), Result::Ok);
}

} // namespace
