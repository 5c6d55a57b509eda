#include "core/configure/choices/WifiKeyGenerator.h"

#include <QRandomGenerator>

namespace WifiKeyGenerator {

int KeyLength(int mode)
{
    return mode == 1 ? 5 : 10;
}

QString GenerateWifiKey(int mode)
{
    return GenerateWifiKey(mode, *QRandomGenerator::system());
}

QString GenerateWifiKey(int mode, QRandomGenerator& random)
{
    const int length = KeyLength(mode);
    QString key;
    key.reserve(length);
    for (int i = 0; i < length; ++i)
        key += Alphabet[int(random.bounded(quint32(Alphabet.size())))]; // bounded() draws without modulo bias
    return key;
}

} // namespace WifiKeyGenerator
