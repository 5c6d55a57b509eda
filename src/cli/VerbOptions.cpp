#include "cli/VerbOptions.h"

namespace VerbOptions {

QList<QCommandLineOption> Terminal()
{
    return {
        {QStringLiteral("type"),
         QStringLiteral("Terminal type: KMA-RG, KMA-RG:rev.B, KMB-RG, KMB-RG:rev.B, KMB-RG:rev.C, KMB-2."),
         QStringLiteral("TYPE")},
        {QStringLiteral("address"), QStringLiteral("Terminal address (default: the type's factory address)."),
         QStringLiteral("A")},
        {QStringLiteral("pc-address"),
         QStringLiteral("Address of this PC in the terminal's subnet (default: terminal + 1)."), QStringLiteral("A")},
        {QStringLiteral("admin-account"),
         QStringLiteral("KMB types: use the web admin account (implies --no-user-account).")},
        {QStringLiteral("no-user-account"), QStringLiteral("KMB types: do not use the web user account.")},
        {QStringLiteral("firmware-dir"), QStringLiteral("Folder with the firmware catalogue and packages."),
         QStringLiteral("DIR")},
    };
}

QCommandLineOption Adapter()
{
    return {QStringLiteral("adapter"),
            QStringLiteral("Move this wired adapter into the terminal's subnet first, restore it afterwards "
                           "(as root; see kmctl adapters)."),
            QStringLiteral("NAME")};
}

QCommandLineOption Yes()
{
    return {QStringLiteral("yes"), QStringLiteral("Answer every question with yes.")};
}

} // namespace VerbOptions
