#pragma once

#include "Netns.h"

#include <QString>
#include <QStringList>

// One virtual cable in a lab of the test's own: the PC side "kmlan0" starts with static settings
// (10.9.8.7/24, gateway 10.9.8.1, DNS 10.9.8.53 in its own resolver file), the terminal side "kmterm0"
// has the terminal address. Nothing here touches the machine's own interfaces.
class NetnsPair
{
public:
    static constexpr const char* PcIf = "kmlan0";
    static constexpr const char* TermIf = "kmterm0";
    static constexpr const char* ResolverText = "search test\nnameserver 10.9.8.53\n";

    explicit NetnsPair(const QString& terminalAddress = QStringLiteral("192.168.1.1/24"))
        : terminalAddress_(terminalAddress)
    {
    }

    // False with the reason when the namespaces cannot be made (not root, no iproute2, no netns).
    bool Create(QString& why)
    {
        if (!lab_.Create(ResolverText, why) ||
            !lab_.AddCable(QString::fromLatin1(PcIf), QStringLiteral("10.9.8.7/24"), QStringLiteral("10.9.8.1"),
                           QString::fromLatin1(TermIf), terminalAddress_, why))
            return false;
        pcNs = lab_.pcNs;
        termNs = lab_.cables.first().termNs;
        return true;
    }

    QString pcNs, termNs;

    // Runs a command inside a namespace; the output, or a null string when it failed.
    static QString Exec(const QString& ns, const QStringList& command, int* status = nullptr)
    {
        return Netns::Exec(ns, command, status);
    }
    QString PcAddresses() const { return lab_.Addresses(QString::fromLatin1(PcIf)); } // "a.b.c.d/p ..."
    QString PcRoutes() const { return lab_.Routes(); }                              // the PC side's IPv4 routes
    QString PcResolver() const { return lab_.Resolver(); }                          // the PC side's resolver file
    bool SetTerminalLink(bool up) const { return lab_.SetTerminalLink(0, up); }
    // Gives the PC side its address as a DHCP client would: with lifetimes, not permanent.
    bool MakePcAddressDynamic(int seconds) const
    {
        const QString dev = QString::fromLatin1(PcIf);
        return Netns::Ip({QStringLiteral("-n"), pcNs, QStringLiteral("address"), QStringLiteral("flush"),
                          QStringLiteral("dev"), dev}) &&
               Netns::Ip({QStringLiteral("-n"), pcNs, QStringLiteral("address"), QStringLiteral("add"),
                          QStringLiteral("10.9.8.7/24"), QStringLiteral("dev"), dev, QStringLiteral("valid_lft"),
                          QString::number(seconds), QStringLiteral("preferred_lft"), QString::number(seconds)}) &&
               Netns::Ip({QStringLiteral("-n"), pcNs, QStringLiteral("route"), QStringLiteral("add"),
                          QStringLiteral("default"), QStringLiteral("via"), QStringLiteral("10.9.8.1"),
                          QStringLiteral("dev"), dev});
    }
    // The PC side's addresses as "ip -o" prints them (flags and lifetimes included).
    QString PcAddressDetails() const { return lab_.AddressDetails(QString::fromLatin1(PcIf)); }
    // Lets every group of the PC namespace open unprivileged ICMP sockets (a per-namespace setting).
    bool AllowUnprivilegedPing() const
    {
        int status = -1;
        Exec(pcNs,
             {QStringLiteral("sysctl"), QStringLiteral("-w"), QStringLiteral("net.ipv4.ping_group_range=0 2147483647")},
             &status);
        return status == 0;
    }
    // The argument list that runs `program args` inside the PC namespace.
    QStringList InPc(const QString& program, const QStringList& arguments) const
    {
        return lab_.InPc(program, arguments);
    }

private:
    QString terminalAddress_;
    Netns::Lab lab_;
};
