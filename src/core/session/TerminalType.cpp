#include "core/session/TerminalType.h"

const QList<TerminalTypeInfo>& TerminalTypes()
{
    static const QList<TerminalTypeInfo> types = {
        {DevTypes::KmaRg, QStringLiteral("192.168.0.1"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.0.2"),
         TerminalFamily::Kma, true, QStringLiteral("root")},
        {DevTypes::KmaRgRevB, QStringLiteral("192.168.0.1"), QStringLiteral("255.255.255.0"),
         QStringLiteral("192.168.0.2"), TerminalFamily::Kma, true, QStringLiteral("admin")},
        {DevTypes::KmbRg, QStringLiteral("192.168.1.1"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.2"),
         TerminalFamily::Kmb, false, QString()},
        {DevTypes::KmbRgRevB, QStringLiteral("192.168.1.1"), QStringLiteral("255.255.255.0"),
         QStringLiteral("192.168.1.2"), TerminalFamily::Kmb, false, QString()},
        {DevTypes::KmbRgRevC, QStringLiteral("192.168.1.1"), QStringLiteral("255.255.255.0"),
         QStringLiteral("192.168.1.2"), TerminalFamily::Kmb, false, QString()},
        {DevTypes::Kmb2, QStringLiteral("192.168.1.1"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.2"),
         TerminalFamily::Kmb, false, QString()},
    };
    return types;
}

// The pointer leads into the static table: it stays valid for the program run and is not the
// caller's to delete.
const TerminalTypeInfo* FindTerminalType(const QString& type)
{
    for (const auto& t : TerminalTypes())
        if (t.type == type)
            return &t;
    return nullptr;
}

std::optional<TerminalFamily> FamilyOf(const QString& type)
{
    const auto* t = FindTerminalType(type);
    return t ? std::optional<TerminalFamily>(t->family) : std::nullopt;
}

bool IsKmaFamily(const QString& type)
{
    // An empty optional equals no family, so an unknown type is false here and in IsKmbFamily
    // alike; neither is the negation of the other.
    return FamilyOf(type) == TerminalFamily::Kma;
}

bool IsKmbFamily(const QString& type)
{
    return FamilyOf(type) == TerminalFamily::Kmb;
}

QString FamilyName(TerminalFamily family)
{
    return family == TerminalFamily::Kma ? QStringLiteral("KMA") : QStringLiteral("KMB");
}

bool IsUpdateType(const QString& type)
{
    const auto* t = FindTerminalType(type);
    return t && t->updateOffered;
}
