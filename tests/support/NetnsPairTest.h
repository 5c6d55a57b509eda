#pragma once

#include "NetnsPair.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// A test with a virtual cable of its own: the pair is made before each test and removed with the fixture,
// whatever the test's outcome; the test is skipped with the reason where namespaces cannot be made.
// A fixture that sets up more calls SetUp() first and stops when IsSkipped().
class NetnsPairTest : public ::testing::Test
{
protected:
    // `skipped` names the tests in the skip message ("adapter tests"), none when null.
    explicit NetnsPairTest(const char* skipped = nullptr)
        : skipped_(skipped)
    {
    }

    void SetUp() override
    {
        EnsureCoreApplication();
        pair = std::make_unique<NetnsPair>();
        QString why;
        if (!pair->Create(why))
            GTEST_SKIP() << "network namespaces cannot be made here"
                         << (skipped_ ? ", " + std::string(skipped_) + " skipped" : std::string()) << ": "
                         << why.toStdString();
    }

    // kmsim as a terminal of `type` at the far end of the cable (192.168.1.1, port 80), with `more` of its
    // options; returns once it listens there.
    void StartSimulator(QProcess& sim, const QString& type, const QStringList& more = {})
    {
        sim.setProcessChannelMode(QProcess::MergedChannels);
        sim.start(QStringLiteral("ip"),
                  Netns::In(pair->termNs, KmBin("kmsim"),
                            QStringList{QStringLiteral("--type"), type, QStringLiteral("--address"),
                                        QStringLiteral("192.168.1.1"), QStringLiteral("--port"), QStringLiteral("80")} +
                                more));
        ASSERT_TRUE(sim.waitForStarted(5000));
        QString banner;
        while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
            banner += QString::fromUtf8(sim.readAll());
        ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.1.1:80"))) << banner.toStdString();
    }

    std::unique_ptr<NetnsPair> pair;

private:
    const char* skipped_;
};
