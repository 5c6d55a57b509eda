#pragma once

#include "ProcessRun.h"
#include "SimRunner.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>


// The passwords and keys of the choices file: distinctive, so that any leak is found.
inline const char* const kSecrets[] = {"PppSecret-7Qx", "SipSecretA-4Kz", "SipSecretB-9Wv", "WifiSecret-3Jm"};

inline QString ChoicesText(const QString& type)
{
    QString text = QStringLiteral("PppoeLogin=kmctl.user\nPppoePass=%1\n").arg(QLatin1String(kSecrets[0]));
    text += QStringLiteral("TorrentPortMin=6881\nTorrentPortMax=6889\nDcTcpPortMin=1234\nDcUdpPortMin=1235\n");
    if (type != QLatin1String("KMB-2")) {
        text += QStringLiteral("PhoneRole1=1\nPhoneRole2=1\nPhoneNumber1=5551001\nPhoneNumber2=5551002\n"
                               "SipDomain=sip.example\nPhonePass1=%1\nPhonePass2=%2\n")
                    .arg(QLatin1String(kSecrets[1]), QLatin1String(kSecrets[2]));
        text += QStringLiteral("WifiOn=1\nSsid=KmctlNet\nWifiSecMode=3\nWifiKey=%1\n").arg(QLatin1String(kSecrets[3]));
    }
    if (type.startsWith(QLatin1String("KMA")))
        text += QStringLiteral("LanRole2=1\nLanRole3=2\n");
    return text;
}

// One simulated terminal on loopback and a choices file beside it; Run starts kmctl configure against them.
struct Rig
{
    explicit Rig(const QString& type, const QString& firmware = QString(), const QJsonObject& scenario = {})
        : type(type)
    {
        EnsureCoreApplication();
        SimOptions o;
        o.type = type;
        o.firmware = firmware;
        o.scenario = scenario;
        o.timeScale = 0.001;
        sim = SimRunner::Start(o);
        QFile f(dir.filePath(QStringLiteral("choices.txt")));
        f.open(QIODevice::WriteOnly);
        f.write(ChoicesText(type).toUtf8());
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KM_HTTP_PORT"), QString::number(sim->Port()));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("KM_USE_ADMIN_ACCOUNT"));
        env.remove(QStringLiteral("KM_USE_USER_ACCOUNT"));
        return env;
    }
    // The arguments of kmctl configure against this terminal; `scale` is the time scale.
    QStringList Arguments(const QStringList& extra, const QString& scale = QStringLiteral("0.001")) const
    {
        return QStringList{QStringLiteral("configure"), QStringLiteral("--type"), type, QStringLiteral("--address"),
                           sim->Address(), QStringLiteral("--choices"), dir.filePath(QStringLiteral("choices.txt")),
                           QStringLiteral("--time-scale"), scale} +
               extra;
    }
    ProcessRun Run(const QStringList& extra) { return RunProcess(KmBin("kmctl"), Arguments(extra), Environment(), dir.path()); }
    void WriteChoices(const QByteArray& text)
    {
        QFile f(dir.filePath(QStringLiteral("choices.txt")));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }
    QStringList Targets() const
    {
        QStringList out;
        static const QRegularExpression key(QStringLiteral("sessionKey=[0-9]+"));
        for (const QJsonObject& e : sim->Journal())
            out << e.value(QStringLiteral("method")).toString() + u' ' +
                       e.value(QStringLiteral("target")).toString().replace(key, QStringLiteral("sessionKey=K"));
        return out;
    }

    QString type;
    QTemporaryDir dir;
    std::unique_ptr<SimRunner> sim;
};

