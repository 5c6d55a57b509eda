/*
 * Creates the Qt application first, since arguments() needs it, then returns RunKmctl's status.
 */
#include "Kmctl.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kmctl"));
    return RunKmctl(QCoreApplication::arguments());
}
