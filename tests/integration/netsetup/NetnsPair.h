#pragma once

#include <QString>
#include <QStringList>

// Two network namespaces joined by a veth pair, made and removed by the test itself: the PC side
// "kmlan0" starts with static settings (10.9.8.7/24, gateway 10.9.8.1, DNS 10.9.8.53 in its own
// resolver file), the terminal side "kmterm0" has the terminal address. Nothing here touches the
// machine's own interfaces.
class NetnsPair
{
public:
    static constexpr const char* PcIf = "kmlan0";
    static constexpr const char* TermIf = "kmterm0";
    static constexpr const char* ResolverText = "search test\nnameserver 10.9.8.53\n";

    explicit NetnsPair(const QString& terminalAddress = QStringLiteral("192.168.1.1/24"));
    ~NetnsPair();

    // False with the reason when the namespaces cannot be made (not root, no iproute2, no netns).
    bool Create(QString& why);

    QString pcNs, termNs;

    // Runs a command inside a namespace; the output, or a null string when it failed.
    static QString Exec(const QString& ns, const QStringList& command, int* status = nullptr);
    QString PcAddresses() const; // "a.b.c.d/p" of the PC side, space-separated
    QString PcRoutes() const;    // the PC side's IPv4 routes
    QString PcResolver() const;  // the PC side's resolver file
    bool SetTerminalLink(bool up) const;
    // Gives the PC side its address as a DHCP client would: with lifetimes, not permanent.
    bool MakePcAddressDynamic(int seconds) const;
    // The PC side's addresses as "ip -o" prints them (flags and lifetimes included).
    QString PcAddressDetails() const;
    // Lets every group of the PC namespace open unprivileged ICMP sockets (a per-namespace setting).
    bool AllowUnprivilegedPing() const;
    // The argument list that runs `program args` inside the PC namespace.
    QStringList InPc(const QString& program, const QStringList& arguments) const;

private:
    QString terminalAddress_;
    bool made_ = false;
};
