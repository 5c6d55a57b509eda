#include "core/configure/choices/ChoiceRules.h"

#include "core/session/TDevice.h"

namespace ChoiceRules {

const QStringList& LanRoleNames()
{
    static const QStringList names{QStringLiteral("ПК"), QStringLiteral("STB"), QStringLiteral("VoIP")};
    return names;
}

const QStringList& PhoneRoleNames()
{
    static const QStringList names{QStringLiteral("X"), QStringLiteral("Тел")};
    return names;
}

QString TextAfterClick(const QString& text, const QString& placeholder)
{
    return text == placeholder ? QString() : text;
}

QString TextAfterLeave(const QString& text, const QString& placeholder)
{
    return text.isEmpty() ? placeholder : text;
}

static bool AllDigits(const QString& text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool IsPhoneNumberText(const QString& text)
{
    return text.size() <= PhoneNumberMaxLength && AllDigits(text);
}

bool IsPhoneInputValid(const TDevice& device)
{
    if (device.SipDomain.isEmpty())
        return false;
    for (int port = 0; port < 2; ++port) {
        if (device.PhoneRole[port] == 0)
            continue;
        if (device.PhonePass[port].isEmpty() || device.PhoneNumber[port].isEmpty())
            return false;
    }
    return true;
}

bool IsWifiNameValid(const QString& name)
{
    if (name.size() > SsidMaxLength)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.unicode() < 32 || c.unicode() == 127 || !WifiNameCharAccepted(c, int(i)))
            return false;
    }
    return true;
}

NameState WifiNameState(const QString& name)
{
    if (name.size() > SsidMaxLength)
        return NameState::Invalid;
    for (QChar c : name)
        if (c.unicode() < 32 || c.unicode() == 127 || !WifiNameCharAccepted(c, 1))
            return NameState::Invalid;
    return IsWifiNameValid(name) ? NameState::Acceptable : NameState::Intermediate;
}

const QStringList& WifiSecModeNames()
{
    static const QStringList names{QStringLiteral("Выкл"), QStringLiteral("WEP"), QStringLiteral("WPA"),
                                   QStringLiteral("WPA2"), QStringLiteral("WPA и WPA2")};
    return names;
}

static bool AllOf(const QString& text, bool (*test)(QChar))
{
    for (QChar c : text)
        if (!test(c))
            return false;
    return true;
}

static bool IsHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

static bool IsPrintableAscii(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() <= 0x7e;
}

bool IsWifiKeyValid(int mode, const QString& key)
{
    const qsizetype n = key.size();
    switch (mode) {
    case 0:
        return key.isEmpty();
    case 1:
        return ((n == 5 || n == 13) && AllOf(key, IsPrintableAscii)) ||
               ((n == 10 || n == 26) && AllOf(key, IsHexDigit));
    case 2:
    case 3:
    case 4:
        return (n >= 8 && n <= 63 && AllOf(key, IsPrintableAscii)) || (n == 64 && AllOf(key, IsHexDigit));
    default:
        return false;
    }
}

QString WifiKeyRuleText(int mode)
{
    if (mode == 1)
        return QStringLiteral("WEP-ключ: 5 или 13 латинских символов либо 10 или 26 шестнадцатеричных цифр");
    if (mode >= 2 && mode <= 4)
        return QStringLiteral("WPA-ключ: от 8 до 63 латинских символов либо 64 шестнадцатеричные цифры");
    return QStringLiteral("без шифрования ключ не задаётся");
}

bool IsWifiInputValid(int mode, const QString& name, const QString& key)
{
    if (mode < 0 || mode >= WifiSecModeNames().size())
        return false;
    if (mode == 0)
        return true;
    return !name.isEmpty() && IsWifiNameValid(name) && IsWifiKeyValid(mode, key);
}

QString PortMessage(PortPair pair, bool maximum)
{
    switch (pair) {
    case PortPair::Torrent:
        return maximum ? QStringLiteral("Неверно задан MAX порт для uTorrent")
                       : QStringLiteral("Неверно задан порт для uTorrent");
    case PortPair::DcTcp:
        return maximum ? QStringLiteral("Неверно задан TCP MAX порт для DC++")
                       : QStringLiteral("Неверно задан TCP порт для DC++");
    case PortPair::DcUdp:
        return maximum ? QStringLiteral("Неверно задан UDP MAX порт для DC++")
                       : QStringLiteral("Неверно задан UDP порт для DC++");
    }
    return {};
}

bool IsPortText(const QString& text)
{
    return AllDigits(text);
}

qint64 PortNumber(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == u'0')
        ++first;
    // Six significant digits are already beyond every port; stop before the number could overflow.
    if (digits.size() - first > 6)
        return 1000000;
    qint64 value = 0;
    for (qsizetype i = first; i < digits.size(); ++i)
        value = value * 10 + (digits[i].unicode() - u'0');
    return value;
}

bool IsPortMinInRange(const QString& digits)
{
    return IsPortText(digits) && !digits.isEmpty() && PortNumber(digits) <= 65535;
}

bool IsPortMaxInRange(const QString& digits)
{
    return IsPortText(digits) && !digits.isEmpty() && PortNumber(digits) < 65536;
}

QString TerminalCharsProblem(const QString& devType, const QString& value)
{
    if (devType != QLatin1String("KMA-RG"))
        return QString();
    QStringList refused;
    for (const char32_t c : value.toUcs4()) {
        if (c <= 0xFF)
            continue;
        const QString shown = QString::fromUcs4(&c, 1);
        if (!refused.contains(shown))
            refused << shown;
    }
    if (refused.isEmpty())
        return QString();
    return QStringLiteral("Терминал KMA-RG принимает только латинские буквы, цифры и знаки набора Latin-1 "
                          "(коды до 255); недопустимы: ") +
           refused.join(QStringLiteral(" "));
}

bool IsPortPairComplete(const QString& min, const QString& max)
{
    if (min.isEmpty() && max.isEmpty())
        return true;
    if (min.isEmpty() || max.isEmpty())
        return false;
    return IsPortMinInRange(min) && IsPortMaxInRange(max) && PortNumber(max) >= PortNumber(min);
}

bool IsPortPairInverted(const QString& min, const QString& max)
{
    return !min.isEmpty() && !max.isEmpty() && PortNumber(max) < PortNumber(min);
}

} // namespace ChoiceRules
