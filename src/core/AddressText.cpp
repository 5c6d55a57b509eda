#include "AddressText.h"

namespace AddressText {

bool Split(const QString& text, QStringList& parts)
{
    parts.clear();
    QString rest = text;
    for (int i = 0; i < 3; ++i) {
        const int dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1, 15);
    }
    parts << rest;
    return true;
}

} // namespace AddressText
