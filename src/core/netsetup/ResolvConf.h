#pragma once

#include <QString>

// The resolver file of a system without a network manager: the DNS server is its "nameserver" line.
class ResolvConf
{
public:
    // The text with its nameserver lines replaced by one for `dns` (in the place of the first one, or
    // at the end); with an empty `dns` the nameserver lines are only removed.
    static QString WithNameserver(const QString& text, const QString& dns);
    // The first nameserver address of the text that is IPv4, or empty.
    static QString FirstNameserver(const QString& text);
};
