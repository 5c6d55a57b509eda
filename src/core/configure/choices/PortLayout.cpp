#include "core/configure/choices/PortLayout.h"

#include "core/session/TerminalType.h"

PortLayout PortLayoutFor(const QString& devType)
{
    if (devType == DevTypes::Kmb2)
        return PortLayout::Kmb2;
    if (devType == DevTypes::KmbRgRevC)
        return PortLayout::KmbRevC;
    return PortLayout::Standard;
}
