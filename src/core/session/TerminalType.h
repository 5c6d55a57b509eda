#pragma once

#include <QList>
#include <QString>
#include <optional>

// The six terminal types, in the order of the type list. Type strings are compared exactly.
namespace DevTypes {
inline const QString KmaRg = QStringLiteral("KMA-RG");
inline const QString KmaRgRevB = QStringLiteral("KMA-RG:rev.B");
inline const QString KmbRg = QStringLiteral("KMB-RG");
inline const QString KmbRgRevB = QStringLiteral("KMB-RG:rev.B");
inline const QString KmbRgRevC = QStringLiteral("KMB-RG:rev.C");
inline const QString Kmb2 = QStringLiteral("KMB-2");
} // namespace DevTypes

// The two families of terminals: the KMA web interfaces fix the web account to the user account, the
// KMB ones follow the account flags.
enum class TerminalFamily { Kma, Kmb };

struct TerminalTypeInfo
{
    QString type;
    QString devAddr;     // factory address of the terminal
    QString mask;
    QString pcAddr;      // address the PC adapter receives
    TerminalFamily family;
    bool updateOffered;  // update mode may be chosen
    QString telnetUser;  // empty when the type has no telnet upgrade
};

const QList<TerminalTypeInfo>& TerminalTypes();
// Null for a string that is not one of the six types.
const TerminalTypeInfo* FindTerminalType(const QString& type);
// The family of one of the six types; empty for any other string.
std::optional<TerminalFamily> FamilyOf(const QString& type);
bool IsKmaFamily(const QString& type);
bool IsKmbFamily(const QString& type);
// "KMA" or "KMB", as the log names the family.
QString FamilyName(TerminalFamily family);
bool IsUpdateType(const QString& type);
