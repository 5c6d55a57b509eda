#pragma once

#include <QMap>
#include <QProcessEnvironment>
#include <QString>

// Built-in defaults of the accounts and addresses, each overridable from the environment so that
// no password has to live in the program alone:
//   KM_WEB_USER_PASSWORD, KM_WEB_ADMIN_PASSWORD          web accounts "user" and "admin"
//   KM_TELNET_ROOT_PASSWORD, KM_TELNET_ADMIN_PASSWORD    telnet accounts of KMA-RG and KMA-RG:rev.B
//   KM_USE_ADMIN_ACCOUNT, KM_USE_USER_ACCOUNT            "1"/"0": the KMB account flags
//   KM_ADDRESS_<TYPE>                                    terminal address of a type, e.g. KM_ADDRESS_KMB_RG_REV_C
//   KM_HTTP_PORT                                         port of the terminals' web servers (80)
//   KM_TELNET_PORT                                       port of the terminals' telnet consoles (23)
//   KM_IDENTIFY_BUDGET                                   seconds identification with its probes may take (90)
//   KM_CONFIGURE_BUDGET                                  seconds kmctl configure's writer may take in all (180)
//   KM_HELP_UTORRENT_URL, KM_HELP_DCPP_URL               help articles linked from the P2P ports page
//   KM_PROVISION_RECORD                                  the provisioning record the wizard appends each
//                                                        terminal's line to (kmctl provision's default too)
struct Settings
{
    QString webUserName = QStringLiteral("user");
    QString webUserPassword = QStringLiteral("pear");
    QString webAdminName = QStringLiteral("admin");
    QString webAdminPassword = QStringLiteral("gravy");
    QString telnetRootPassword = QStringLiteral("zebrafountain");
    QString telnetAdminPassword = QStringLiteral("lemonpie");
    bool UseAdminAccount = false;
    bool UseUserAccount = true;
    int httpPort = 80;
    int telnetPort = 23;
    // Overall time identification with its probes may take, in program milliseconds.
    int identifyBudgetMs = 90000;
    // Overall time the writer's sequence of kmctl configure may take (requests and pauses, not the
    // reboot wait after it), in program milliseconds.
    int configureBudgetMs = 180000;
    QString helpTorrentUrl = QStringLiteral("http://www.vorna.example/help/utorrent-ports.html");
    QString helpDcUrl = QStringLiteral("http://www.vorna.example/help/dcpp-setup.html");
    // The provisioning record's file; empty: "provision.jsonl" in the program's state folder.
    QString recordFile;
    // Terminal address per type string, where it differs from the factory address.
    QMap<QString, QString> typeAddress;

    static Settings FromEnvironment(const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    // Environment variable name of a type's address: "KMA-RG:rev.B" -> "KM_ADDRESS_KMA_RG_REV_B".
    static QString AddressVariable(const QString& type);

    // Terminal address, mask and PC address of a type with the overrides applied.
    QString DevAddr(const QString& type) const;
    QString PcAddr(const QString& type) const;
};
