#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct TerminalAddresses;

// RefreshMyIp: finds the PC's own address in the terminal's subnet among the Ethernet adapters'
// first addresses, by a whole-string match against a pattern built from the terminal address.
class MyIpFinder
{
public:
    // "192[.]168[.]0[.].+" for the terminal at 192.168.0.1: the first three numbers as text, each
    // followed by a literal dot, then at least one more character.
    static QString Pattern(const QString& devAddr);

    // The first address that matches the pattern as a whole, or nothing.
    static std::optional<QString> Find(const QString& devAddr, const QStringList& addresses);

    // Sets my_ip_addr to the match, with the log lines of the step. `queried` false means the system
    // could not be asked (`error` is its code); my_ip_addr then keeps its value.
    static void RefreshMyIp(TerminalAddresses& session, const QStringList& addresses, bool queried = true, quint32 error = 0);
};
