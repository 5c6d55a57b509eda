#include "core/AddressText.h"

namespace AddressText {

bool Split(const QString& text, QStringList& parts)
{
    parts.clear();
    QString rest = text;
    for (int i = 0; i < 3; ++i) {
        const int dot = (i == 0 ? rest : rest.left(15)).indexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1);
    }
    parts << rest;
    return true;
}

bool PlainPart(const QString& part)
{
    if (part.isEmpty() || (part.size() > 1 && part.at(0) == QLatin1Char('0')))
        return false;
    for (QChar ch : part)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

bool Valid(const QString& text)
{
    QStringList parts;
    if (!Split(text, parts))
        return false;
    for (const QString& part : parts)
        if (!PlainPart(part) || part.size() > 3 || part.toInt() > 255)
            return false;
    return true;
}

bool IsHost(const std::array<int32_t, 4>& octets)
{
    // 0.x.x.x is "this network", 224 and above multicast, reserved and broadcast; a mask typed into an
    // address edit lands here too.
    return octets[0] != 0 && octets[0] < 224;
}

} // namespace AddressText
