#include "core/netsetup/AdapterCommands.h"

#include <QStringList>
#include <bit>

int AdapterCommands::PrefixLength(const QString& mask)
{
    int bits = 0;
    for (const QString& part : mask.split(QLatin1Char('.')))
        bits += std::popcount(unsigned(part.toUInt()) & 0xffu);
    return bits;
}

bool AdapterCommands::NoGateway(const QString& gateway)
{
    return gateway.isEmpty() || gateway == QStringLiteral("0.0.0.0");
}

bool AdapterCommands::NoAddress(const QString& ip)
{
    return ip.isEmpty() || ip == QStringLiteral("0.0.0.0");
}
