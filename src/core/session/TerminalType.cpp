#include "session/TerminalType.h"

const QList<TerminalTypeInfo>& TerminalTypes()
{
    static const QList<TerminalTypeInfo> types = {
        {DevTypes::KmaRg, "192.168.0.1", "255.255.255.0", "192.168.0.2", true, true, "root"},
        {DevTypes::KmaRgRevB, "192.168.0.1", "255.255.255.0", "192.168.0.2", true, true, "admin"},
        {DevTypes::KmbRg, "192.168.1.1", "255.255.255.0", "192.168.1.2", false, false, QString()},
        {DevTypes::KmbRgRevB, "192.168.1.1", "255.255.255.0", "192.168.1.2", false, false, QString()},
        {DevTypes::KmbRgRevC, "192.168.1.1", "255.255.255.0", "192.168.1.2", false, false, QString()},
        {DevTypes::Kmb2, "192.168.1.1", "255.255.255.0", "192.168.1.2", false, false, QString()},
    };
    return types;
}

const TerminalTypeInfo* FindTerminalType(const QString& type)
{
    for (const auto& t : TerminalTypes())
        if (t.type == type)
            return &t;
    return nullptr;
}

bool IsKmbType(const QString& type)
{
    const auto* t = FindTerminalType(type);
    return t && !t->kmaAccount;
}

bool IsUpdateType(const QString& type)
{
    const auto* t = FindTerminalType(type);
    return t && t->updateOffered;
}
