#pragma once

#include <QString>

// What a terminal takes as a WiFi name: the configuration's rules check a name by it, and identification
// proposes a default that passes it.
namespace WifiName {

constexpr int SsidMaxLength = 32;
// Characters besides digits and Latin letters, at the first position and elsewhere. They are equal, so
// none of them may open a name.
inline const QString WifiNameFirstSet = QStringLiteral("-_.!;,#");
inline const QString WifiNameLaterSet = QStringLiteral("-_.!;,#");
// The key filter of the name field: a character typed with the caret at `position`. Codes up to 32
// (space and control keys such as Backspace) and DEL (the Delete key's text) pass: they edit, they are
// not typed into the name.
bool WifiNameCharAccepted(QChar c, int position);
// The name identification proposes: "VORNA_" and the type, with each character the rule refuses (the
// ":" of the rev.B and rev.C types) written as "_", so that both front ends can write it as it stands.
QString DefaultSsid(const QString& devType);

} // namespace WifiName
