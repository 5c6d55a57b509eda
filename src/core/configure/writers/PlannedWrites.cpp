#include "core/configure/writers/PlannedWrites.h"

#include "core/web/MultipartBody.h"
#include "core/configure/writers/QueryText.h"

QStringList PlannedWrites::Lines() const
{
    QStringList lines;
    for (const Write& w : writes_) {
        lines << w.method + QLatin1Char(' ') + QueryText::MaskSecrets(w.url, QStringLiteral("***"));
        for (const auto& [name, value] : w.fields) {
            const QString shown = QueryText::IsSecretName(name) && !value.isEmpty()
                                      ? QStringLiteral("***")
                                      : QString::fromLatin1(MultipartBody::ToEightBit(value));
            lines << QStringLiteral("  ") + name + QLatin1Char('=') + shown;
        }
    }
    return lines;
}
