#pragma once

// `kmctl update` of a rev.B terminal on the far side of a virtual cable, both ends 50 times faster than
// real time: the terminal's start and the update run shared by the tests that put different things on
// the cable.
#include "FirmwareFolder.h"
#include "Netns.h"
#include "ProcessRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// The terminal at its factory address 192.168.0.1 in namespace `ns`; returns once it listens (a fatal
// failure otherwise).
inline void StartRevBTerminal(QProcess& sim, const QString& ns)
{
    sim.setProcessChannelMode(QProcess::MergedChannels);
    sim.start(QStringLiteral("ip"),
              Netns::In(ns, KmBin("kmsim"),
                        {QStringLiteral("--type"), QStringLiteral("KMA-RG:rev.B"), QStringLiteral("--address"),
                         QStringLiteral("192.168.0.1"), QStringLiteral("--port"), QStringLiteral("80"),
                         QStringLiteral("--telnet-port"), QStringLiteral("23"), QStringLiteral("--time-scale"),
                         QStringLiteral("0.02")}));
    ASSERT_TRUE(sim.waitForStarted(5000));
    QString banner;
    while (!banner.contains(QStringLiteral("listening")) && sim.waitForReadyRead(10000))
        banner += QString::fromUtf8(sim.readAll());
    ASSERT_TRUE(banner.contains(QStringLiteral("listening on 192.168.0.1:80"))) << banner.toStdString();
}

// One `kmctl update --json` from namespace `pcNs` through `adapter`, with a firmware folder, working folder
// and restore record of its own, and none of the test run's own ports or time scale (the terminal has the
// real ones).
struct RevBUpdate
{
    FirmwareFolder firmware;
    QTemporaryDir data;
    QTemporaryDir state;

    ProcessRun Run(const QString& pcNs, const QString& adapter)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        env.insert(QStringLiteral("KM_STATE_DIR"), state.path());
        for (const char* name : {"KM_HTTP_PORT", "KM_TELNET_PORT", "KM_TIME_SCALE"})
            env.remove(QString::fromLatin1(name));
        return RunProcess(QStringLiteral("ip"),
                          Netns::In(pcNs, KmBin("kmctl"),
                                    {QStringLiteral("update"), QStringLiteral("--adapter"), adapter,
                                     QStringLiteral("--type"), QStringLiteral("KMA-RG:rev.B"),
                                     QStringLiteral("--firmware-dir"), firmware.dir.path(),
                                     QStringLiteral("--time-scale"), QStringLiteral("0.02"), QStringLiteral("--yes"),
                                     QStringLiteral("--json")}),
                          env, data.path(), 120000);
    }
};
