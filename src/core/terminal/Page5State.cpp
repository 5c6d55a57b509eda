#include "terminal/Page5State.h"

QString Page5State::VerdictName(Verdict verdict)
{
    switch (verdict) {
    case Verdict::UpdateNeeded:
        return QStringLiteral("update needed");
    case Verdict::NoUpdateNeeded:
        return QStringLiteral("no update needed");
    case Verdict::RollBack:
        return QStringLiteral("roll back offered");
    case Verdict::None:
        break;
    }
    return QString();
}
