#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// What can go wrong with one page: an error status, a "404 Not Found" text with status 200,
// a garbled or oversized body, a server that stalls, answers late or drops the connection.
struct SimFault
{
    enum class Kind {
        None,
        Status,
        NotFoundText,
        Garbled,
        Oversized,
        BlankLines, // the page replaced by 8 000 000 line breaks (just under the client's size cap)
        Stall,
        StallMidAnswer,
        Drop,
        DropMidAnswer,
        Delay // the whole answer, after `seconds` (scaled by the time scale)
    };
    Kind kind = Kind::None;
    int status = 0; // for Kind::Status
    int times = -1; // how many requests it hits; -1: all of them
    double seconds = 0; // for Kind::Delay

    static SimFault Parse(const QJsonValue& value, QString* error);
};

// Everything that makes one simulated terminal differ from another: the type and firmware, the
// model, the accounts, the permissions of the web account, and the faults to inject.
// Built from the scenario keys (file or code) on top of the type's defaults.
struct SimScenario
{
    QString type;
    QString firmware;
    QString model;
    // What the information pages show of this one terminal (a cable may present several in turn).
    QString serial = QStringLiteral("VRN0A0000001");
    QString mac = QStringLiteral("02:4B:4D:00:00:01");
    bool wifi = true;
    int phonePorts = 2;
    bool telephony = true;
    // Permissions of the user web account.
    bool userPppoe = true;
    bool userVoice = true;
    bool userPortMapping = true;
    bool pppoeLinkUp = true;
    // devinfo.cmd answers the user account with a "404 Not Found" text (firmware without that page).
    bool devinfoNotFound = false;
    QString userName = QStringLiteral("user");
    QString userPassword = QStringLiteral("pear");
    bool adminAccount = true;
    QString adminName = QStringLiteral("admin");
    QString adminPassword = QStringLiteral("gravy");
    // KMA-RG: markers of system-settings.sh.
    bool netServicesMarker = true;
    bool telnetMarker = false;
    bool englishVersionMarker = false;
    bool lanTelnet = false;
    QString pppoeSuffix = QStringLiteral("1");
    int keyForm = 0;             // 0: each page's own form
    QMap<QString, int> keyForms; // page path -> form 1..7
    int keyRefusalStatus = 403;
    double rebootSeconds = 45;
    // Telnet console (KMA-RG and KMA-RG:rev.B): the account, and what goes wrong with an update.
    QString telnetUser;
    QString telnetPassword;
    bool telnetClosed = false;   // the console never opens, whatever the web forms say
    QString upgradeFault;        // empty or one of UpgradeFaults()
    double flashSeconds = 20;    // time to write the flash (scaled by the time scale)
    qint64 oversizedBytes = 12 * 1024 * 1024; // beyond the wizard's own response cap
    QMap<QString, SimFault> faults;           // page path (no leading "/", no query) or "*" -> fault

    // Firmware generation of a KMB type read from its version: 22 (2.2), 222858 (2.2.2858), 28 (2.8
    // and later), as the wizard tells them apart.
    int KmbGeneration() const;
    int FirmwareMajor() const;
    int FirmwareMinor() const;
    bool IsKmaRg() const;
    // KMA-RG:rev.B and the KMB terminals of generation 2.8 share the rev.B-style web interface.
    bool RevBStyle() const;

    bool HasConsole() const;
    static const QStringList& Types();
    static const QStringList& UpgradeFaults();
    static QString DefaultFirmware(const QString& type);
    // Applies the type's defaults, then the keys of the scenario object. Returns an error text, or
    // empty when the scenario is usable.
    static QString Build(const QString& type, const QString& firmware, const QJsonObject& keys, SimScenario* out);
    // The scenario keys this simulator knows, for --help.
    static QString KeysHelp();
    // The serial number and MAC address `steps` terminals further on a batch: both counted up.
    static QString NextSerial(const QString& serial, int steps);
    static QString NextMac(const QString& mac, int steps);
};
