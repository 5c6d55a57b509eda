#pragma once

#include <QList>
#include <QString>

// The six terminal types, in the order of the type list. Type strings are compared exactly.
namespace DevTypes {
inline const QString KmaRg = QStringLiteral("KMA-RG");
inline const QString KmaRgRevB = QStringLiteral("KMA-RG:rev.B");
inline const QString KmbRg = QStringLiteral("KMB-RG");
inline const QString KmbRgRevB = QStringLiteral("KMB-RG:rev.B");
inline const QString KmbRgRevC = QStringLiteral("KMB-RG:rev.C");
inline const QString Kmb2 = QStringLiteral("KMB-2");
} // namespace DevTypes

struct TerminalTypeInfo
{
    QString type;
    QString devAddr;     // factory address of the terminal
    QString mask;
    QString pcAddr;      // address the PC adapter receives
    bool kmaAccount;     // web account fixed to the user account (KMA types); KMB types follow the account flags
    bool updateOffered;  // update mode may be chosen
    QString telnetUser;  // empty when the type has no telnet upgrade
};

const QList<TerminalTypeInfo>& TerminalTypes();
// Null for a string that is not one of the six types.
const TerminalTypeInfo* FindTerminalType(const QString& type);
bool IsKmbType(const QString& type);
bool IsUpdateType(const QString& type);
