#include "platform/FileAccess.h"
#include "cli/Kmctl.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    FileAccess::Install();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kmctl"));
    return RunKmctl(QCoreApplication::arguments());
}
