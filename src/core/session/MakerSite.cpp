#include "core/session/MakerSite.h"

QString MakerSiteSetting(const QProcessEnvironment& env)
{
    const QString site = env.value(QStringLiteral("KM_MAKER_SITE")).trimmed();
    return site.isEmpty() ? QStringLiteral("http://www.vorna.example") : site;
}
