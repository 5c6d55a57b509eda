#include "core/session/WifiName.h"

namespace WifiName {

static bool IsLatinOrDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool WifiNameCharAccepted(QChar c, int position)
{
    if (c.unicode() <= 32 || c.unicode() == 127)
        return true;
    if (c.unicode() > u'z')
        return false;
    if (IsLatinOrDigit(c))
        return true;
    if (position == 0)
        return WifiNameFirstSet.contains(c) && !WifiNameLaterSet.contains(c);
    return WifiNameLaterSet.contains(c);
}

QString DefaultSsid(const QString& devType)
{
    QString name = QStringLiteral("VORNA_") + devType;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (name[i].unicode() < 32 || !WifiNameCharAccepted(name[i], int(i)))
            name[i] = u'_';
    return name.left(SsidMaxLength);
}

} // namespace WifiName
