#pragma once

#include "core/session/WifiName.h"

#include <QString>
#include <QStringList>

struct TDevice;

// The rules the configuration pages check their input by, shared with kmctl's choices file so that a
// file is refused exactly where the pages would not let the user go on.
namespace ChoiceRules {

// ---- Port roles
// List texts; the list index is the stored role.
const QStringList& LanRoleNames();   // "ПК", "STB", "VoIP"
const QStringList& PhoneRoleNames(); // "X", "Тел"

// ---- Internet login: the words the empty fields show and the record keeps.
inline const QString PppoeLoginPlaceholder = QStringLiteral("login");
inline const QString PppoePassPlaceholder = QStringLiteral("password");
// Text of a placeholder field after a mouse click into it, and after leaving it.
QString TextAfterClick(const QString& text, const QString& placeholder);
QString TextAfterLeave(const QString& text, const QString& placeholder);

// ---- Telephony
constexpr int PhoneNumberMaxLength = 10;
// Digits only, at most 10: what the number fields let through.
bool IsPhoneNumberText(const QString& text);
// Next on the telephony page: the domain is given and every used port (role not 0) has its number and
// password.
bool IsPhoneInputValid(const TDevice& device);

// ---- WiFi
// The name's own rules (length, characters, the default) are the terminal's, shared with identification.
using WifiName::SsidMaxLength;
using WifiName::WifiNameFirstSet;
using WifiName::WifiNameLaterSet;
using WifiName::WifiNameCharAccepted;
using WifiName::DefaultSsid;
inline const QString WifiNameErrorCaption = QStringLiteral("Ошибка ввода");
inline const QString WifiNameErrorText = QStringLiteral("Недопустимый символ");
inline const QString SsidTooLongText = QStringLiteral("Максимальная длина параметра – 32 символа.");
// A whole name as if typed from the start: at most 32 characters, each one passing the filter; control
// characters cannot be typed into the field and are refused.
bool IsWifiNameValid(const QString& name);
// A name while it is being edited (typed, pasted, dropped, partly deleted): Invalid when it holds a
// character the rule refuses everywhere or is too long; Intermediate when only its first character is
// one that may not open a name (deleting the first letter of "a#b" must stay possible); else Acceptable.
enum class NameState { Invalid, Intermediate, Acceptable };
NameState WifiNameState(const QString& name);

// Security modes, by list index: 0 "Выкл", 1 "WEP", 2 "WPA", 3 "WPA2", 4 "WPA и WPA2".
const QStringList& WifiSecModeNames();
constexpr int WifiModeNone = -1; // no mode selected in the list
// Longest key any mode takes (64 hexadecimal digits of a WPA key).
constexpr int WifiKeyMaxLength = 64;
// What the terminal takes as a key: WEP 5 or 13 ASCII characters or 10 or 26 hexadecimal digits; the WPA
// modes 8 to 63 printable ASCII characters or 64 hexadecimal digits; mode 0 no key at all.
bool IsWifiKeyValid(int mode, const QString& key);
// The key rule of a mode in words, for the field's hint and the choices file's complaint.
QString WifiKeyRuleText(int mode);
// Next on the WiFi page with WiFi on: never without a mode; always with mode 0; otherwise a valid name and
// a key the mode takes.
bool IsWifiInputValid(int mode, const QString& name, const QString& key);

// ---- Forwarded ports
enum class PortPair { Torrent, DcTcp, DcUdp };
inline const QString PortErrorCaption = QStringLiteral("Ошибочное значение");
// The field's own message, e.g. "Неверно задан TCP MAX порт для DC++".
QString PortMessage(PortPair pair, bool maximum);
// Digits only: what the port fields let through (leading zeros kept).
bool IsPortText(const QString& text);
// The number a digit text stands for; texts longer than any port give a number above 65536.
qint64 PortNumber(const QString& digits);
// A minimum of 0 to 65535 and a maximum below 65536: otherwise the field shows its message.
bool IsPortMinInRange(const QString& digits);
bool IsPortMaxInRange(const QString& digits);
// A pair that lets the page go on: both empty, or both given with the maximum not below the minimum.
bool IsPortPairComplete(const QString& min, const QString& max);
// Both given and the maximum below the minimum: the maximum field shows red.
bool IsPortPairInverted(const QString& min, const QString& max);

// ---- Characters the terminal keeps
// KMA-RG takes its forms one byte per character: a character outside Latin-1 (above U+00FF) would be stored
// as "?". For that type the PPPoE and SIP values are checked: empty when the value is good, otherwise the
// message that says which characters the terminal takes and which of the value's it cannot.
QString TerminalCharsProblem(const QString& devType, const QString& value);
inline const QString TerminalCharsCaption = QStringLiteral("Ошибка ввода");

} // namespace ChoiceRules
