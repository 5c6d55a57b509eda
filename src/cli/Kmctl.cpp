#include "Kmctl.h"

#include "AdapterGuard.h"
#include "ConsoleDialogs.h"
#include "HostInfo.h"
#include "RealClock.h"
#include "Verbs.h"
#include "catalogue/FirmwareCatalogue.h"
#include "diag/Diag.h"
#include "session/Session.h"
#include "session/StartPageLogic.h"
#include "session/TerminalType.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

QList<QCommandLineOption> CommonOptions()
{
    return {
        {QStringLiteral("type"), QStringLiteral("Terminal type: KMA-RG, KMA-RG:rev.B, KMB-RG, KMB-RG:rev.B, KMB-RG:rev.C, KMB-2."),
         QStringLiteral("TYPE")},
        {QStringLiteral("address"), QStringLiteral("Terminal address (default: the type's factory address)."),
         QStringLiteral("A")},
        {QStringLiteral("pc-address"), QStringLiteral("Address of this PC in the terminal's subnet (default: terminal + 1)."),
         QStringLiteral("A")},
        {QStringLiteral("log"), QStringLiteral("Write Log.txt in the current folder (like -logl1).")},
        {QStringLiteral("dump"), QStringLiteral("Append fetched pages to info.html (like -logkma).")},
        {QStringLiteral("json"), QStringLiteral("Print the result as one JSON object.")},
        {QStringLiteral("yes"), QStringLiteral("Answer every question with yes.")},
        {QStringLiteral("time-scale"), QStringLiteral("Scale every wait and timer (e.g. 0.01 in tests)."),
         QStringLiteral("X")},
        {QStringLiteral("firmware-dir"), QStringLiteral("Folder with the firmware catalogue and packages."),
         QStringLiteral("DIR")},
        {QStringLiteral("admin-account"), QStringLiteral("KMB types: use the web admin account (UseAdminAccount).")},
        {QStringLiteral("no-user-account"), QStringLiteral("KMB types: do not use the web user account (UseUserAccount off).")},
        {QStringLiteral("adapter"), QStringLiteral("identify, configure, update: move this wired adapter into the "
                                                   "terminal's subnet first, restore it afterwards; restore: only "
                                                   "this adapter."),
         QStringLiteral("NAME")},
    };
}

QString UsageText(const std::vector<std::unique_ptr<Verb>>& verbs)
{
    QString text = QStringLiteral("Usage: kmctl VERB [options]\n\nSets up and updates KMA/KMB GPON terminals without a "
                                  "window.\n\nVerbs:\n");
    for (const auto& verb : verbs)
        text += QStringLiteral("  %1  %2\n").arg(verb->Name(), -10).arg(verb->Summary());
    text += QStringLiteral("\nCommon options:\n");
    for (const auto& option : CommonOptions()) {
        QString names = QStringLiteral("--") + option.names().first();
        if (!option.valueName().isEmpty())
            names += QLatin1Char(' ') + option.valueName();
        text += QStringLiteral("  %1  %2\n").arg(names, -22).arg(option.description());
    }
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("--help"), -22).arg(QStringLiteral("Show this help (or a verb's: kmctl VERB --help)."));
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("--version"), -22).arg(QStringLiteral("Show the program version."));
    text += QStringLiteral("\nPasswords come from the environment (KM_WEB_USER_PASSWORD, KM_WEB_ADMIN_PASSWORD, "
                           "KM_TELNET_ROOT_PASSWORD, KM_TELNET_ADMIN_PASSWORD), never from the command line.\n");
    return text;
}

// Sets the type and addresses through the start page's own checks; false when they do not pass.
bool ApplyAddresses(CliContext& c)
{
    const QString type = c.parser.value(QStringLiteral("type"));
    if (type.isEmpty())
        return true;
    if (!FindTerminalType(type)) {
        c.err << "kmctl: unknown terminal type: " << type << Qt::endl;
        return false;
    }
    StartPageLogic logic(c.session, &c.dialogs);
    logic.SelectType(type);
    logic.EnableEditing();
    if (c.parser.isSet(QStringLiteral("address")))
        logic.SetDevAddr(c.parser.value(QStringLiteral("address")));
    if (c.parser.isSet(QStringLiteral("pc-address")))
        logic.SetCompAddr(c.parser.value(QStringLiteral("pc-address")));
    if (!logic.ConfigEnabled()) {
        c.err << "kmctl: the terminal address " << logic.DevAddrText() << ", mask " << logic.NetMaskText()
              << " and PC address " << logic.CompAddrText() << " do not fit together" << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int RunKmctl(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    const auto verbs = AllVerbs();

    Verb* verb = nullptr;
    if (arguments.size() > 1 && !arguments.at(1).startsWith(QLatin1Char('-'))) {
        for (const auto& v : verbs)
            if (v->Name() == arguments.at(1))
                verb = v.get();
        if (!verb) {
            err << "kmctl: unknown verb: " << arguments.at(1) << "\n\n" << UsageText(verbs);
            return 2;
        }
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(CommonOptions());
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOption(help);
    parser.addOption(version);
    if (verb)
        parser.addOptions(verb->Options());
    if (!parser.parse(arguments)) {
        err << "kmctl: " << parser.errorText() << Qt::endl;
        return 2;
    }
    if (parser.isSet(version)) {
        out << "kmctl " << KM_VERSION_STRING << Qt::endl;
        return 0;
    }
    if (parser.isSet(help)) {
        if (verb) {
            out << "Usage: kmctl " << verb->Name() << " [options]\n" << verb->Summary() << "\n\nOptions:\n";
            for (const auto& option : verb->Options())
                out << "  --" << option.names().first()
                    << (option.valueName().isEmpty() ? QString() : QLatin1Char(' ') + option.valueName()) << "  "
                    << option.description() << "\n";
            out << "\n";
        }
        out << UsageText(verbs);
        return 0;
    }
    if (!verb) {
        err << UsageText(verbs);
        return 2;
    }

    if (parser.isSet(QStringLiteral("time-scale"))) {
        double scale = 1.0;
        if (!RealClock::ParseScale(parser.value(QStringLiteral("time-scale")), scale)) {
            err << "kmctl: --time-scale needs a finite number above 0, not "
                << parser.value(QStringLiteral("time-scale")) << Qt::endl;
            return 2;
        }
        SetProgramTimeScale(scale);
    }
    Diag().LogEnabled = parser.isSet(QStringLiteral("log"));
    Diag().DumpPages = parser.isSet(QStringLiteral("dump"));

    ConsoleDialogs dialogs(err, parser.isSet(QStringLiteral("yes")));
    Session session(Settings::FromEnvironment());
    // The account flags are fixed before the type is picked, which chooses the web account by them.
    if (parser.isSet(QStringLiteral("admin-account")))
        session.UseAdminAccount = true;
    if (parser.isSet(QStringLiteral("no-user-account")))
        session.UseUserAccount = false;
    session.WorkDir = EstablishWorkDir();
    session.FirmwareDir = parser.isSet(QStringLiteral("firmware-dir")) ? parser.value(QStringLiteral("firmware-dir"))
                                                                       : HostInfo::DefaultFirmwareDir();
    CliContext context{parser, session, dialogs, out, err, parser.isSet(QStringLiteral("json"))};
    try {
        ReadFirmwareCatalogue(session.FirmwareDir, session.Catalogue);
    } catch (const CatalogueError& e) {
        dialogs.ErrorBox(QStringLiteral("AutoUpdateKmaKmb"), QString::fromStdString(e.what()));
    }
    if (!ApplyAddresses(context))
        return 2;
    if (parser.isSet(QStringLiteral("adapter")) && verb->Name() != QStringLiteral("restore")) {
        if (!AdapterGuard::Accepts(verb->Name())) {
            err << "kmctl: --adapter goes with identify, configure and update" << Qt::endl;
            return 2;
        }
        return AdapterGuard::Run(context, *verb, parser.value(QStringLiteral("adapter")));
    }
    return verb->Execute(context);
}
