#pragma once

#include <QString>

class QRandomGenerator;

// Random WiFi keys for the key generator button: 5 characters for WEP (mode 1), 10 for every other mode,
// each drawn uniformly from "a"-"z", "A"-"Z", "0"-"9".
namespace WifiKeyGenerator {
inline const QString Alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
int KeyLength(int mode);
// Draws from the system's cryptographically secure source.
QString GenerateWifiKey(int mode);
// Same, from the given generator (tests pass a seeded one to look at the distribution).
QString GenerateWifiKey(int mode, QRandomGenerator& random);
} // namespace WifiKeyGenerator
