// The console's echo and the log lines, masked: whatever surrounds a secret, it never comes out whole, and a
// stream fed in any chunks masks as much as the whole text at once.
#include "FuzzInput.h"
#include "core/diag/SecretMask.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const QList<QByteArray> chunks = in.Chunks();
    if (chunks.size() < 2)
        return 0;
    const QByteArray secret = chunks.first().left(24);
    if (secret.size() < 3)
        return 0;
    QByteArray stream;
    QByteArray pending;
    QByteArray whole;
    for (qsizetype i = 1; i < chunks.size(); ++i) {
        whole += chunks[i];
        pending += chunks[i];
        qsizetype held = -1;
        const QByteArray ready = SecretMask::BlotConsole(pending, secret, "#", &held);
        if (held < 0 || held > pending.size())
            std::abort();
        stream += ready;
        pending.remove(0, held);
    }
    stream += SecretMask::BlotConsole(pending, secret, "#");
    if (stream.contains(secret) || SecretMask::BlotConsole(whole, secret, "#").contains(secret))
        std::abort();
    const QString line = QString::fromLatin1(whole);
    if (SecretMask::MaskLine(line, {QString::fromLatin1(secret)}).contains(QString::fromLatin1(secret)))
        std::abort();
    return 0;
}
