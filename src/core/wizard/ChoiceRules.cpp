#include "ChoiceRules.h"

#include "session/TDevice.h"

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

// Compares with ASCII '0' to '9', so digits of other scripts are refused. Empty text passes;
// callers that need a value check for that separately.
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

// A port with role 0 is skipped, so leftover or empty values there do not hold the page back. The
// domain is required even when both roles are 0.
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

static bool IsLatinOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool WifiNameCharAccepted(QChar c, int position)
{
    if (c.unicode() <= 32)
        return true;
    if (c.unicode() > u'z')
        return false;
    if (IsLatinOrDigit(c))
        return true;
    if (position == 0)
        return WifiNameFirstSet.contains(c) && !WifiNameLaterSet.contains(c);
    return WifiNameLaterSet.contains(c);
}

bool IsWifiNameValid(const QString& name)
{
    if (name.size() > SsidMaxLength)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.unicode() < 32 || !WifiNameCharAccepted(c, int(i)))
            return false;
    }
    return true;
}

const QStringList& WifiSecModeNames()
{
    static const QStringList names{QStringLiteral("Выкл"), QStringLiteral("WEP"), QStringLiteral("WPA"),
                                   QStringLiteral("WPA2"), QStringLiteral("WPA и WPA2")};
    return names;
}

int WifiKeyMinLength(int mode)
{
    if (mode == 0)
        return 0;
    return mode == 1 ? 5 : 8;
}

bool IsWifiInputValid(int mode, const QString& name, const QString& key)
{
    if (mode < 0 || mode >= WifiSecModeNames().size())
        return false;
    if (mode == 0)
        return true;
    return !name.isEmpty() && key.size() >= WifiKeyMinLength(mode);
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

// Expects digits only and does not check it. Leading zeros are skipped before the length test, so
// "0000080" is 80 and not too long; empty text gives 0, which is why the range checks refuse empty
// text themselves.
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
    // Goes by code points, not UTF-16 units, so a character outside the basic plane is reported
    // once as a whole and not as two halves. Repeats are listed once, in order of first
    // appearance.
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

// Equal ends are a complete pair, meaning a single port: "80" and "0080" pass, because the numbers
// are compared and not the texts.
bool IsPortPairComplete(const QString& min, const QString& max)
{
    if (min.isEmpty() && max.isEmpty())
        return true;
    if (min.isEmpty() || max.isEmpty())
        return false;
    return IsPortMinInRange(min) && IsPortMaxInRange(max) && PortNumber(max) >= PortNumber(min);
}

} // namespace ChoiceRules
