#include "cli/Kmctl.h"

#include "cli/ConsoleDialogs.h"
#include "platform/RealClock.h"
#include "cli/Verbs.h"
#include "core/app/Startup.h"
#include "core/diag/PrintableText.h"
#include "core/session/Session.h"
#include "core/session/StartPageLogic.h"
#include "core/session/TerminalType.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// What every verb takes.
QList<QCommandLineOption> CommonOptions()
{
    return {
        {QStringLiteral("log"),
         QStringLiteral("Вести журнал Log.txt (как -logl1): в текущей папке, а в установленной программе — в папке "
                        "состояния.")},
        {QStringLiteral("dump"), QStringLiteral("Дописывать полученные страницы в info.html (как -logkma).")},
        {QStringLiteral("json"), QStringLiteral("Вывести итог одним объектом JSON.")},
        {QStringLiteral("time-scale"),
         QStringLiteral("Умножить каждое ожидание и таймер на X (например, 0.01 в тестах)."), QStringLiteral("X")},
        {QStringLiteral("help"), QStringLiteral("Показать справку (kmctl КОМАНДА --help — справку команды).")},
        {QStringLiteral("version"), QStringLiteral("Показать версию программы.")},
    };
}

QString UsageText(const std::vector<std::unique_ptr<Verb>>& verbs)
{
    QString text = QStringLiteral("Вызов: kmctl КОМАНДА [параметры]\n\nНастраивает и обновляет GPON-терминалы KMA/KMB "
                                  "без окна.\n\nКоманды:\n");
    for (const auto& verb : verbs)
        text += QStringLiteral("  %1  %2\n").arg(verb->Name(), -10).arg(verb->Summary());
    text += QStringLiteral("\nОбщие параметры:\n") + Verb::OptionLines(CommonOptions());
    text += QStringLiteral("\n") + ExitStatus::HelpText();
    text += QStringLiteral("\nkmctl КОМАНДА --help перечисляет параметры команды и даёт пример.\n"
                           "Пароли берутся из окружения (KM_WEB_USER_PASSWORD, KM_WEB_ADMIN_PASSWORD, "
                           "KM_TELNET_ROOT_PASSWORD, KM_TELNET_ADMIN_PASSWORD), никогда из командной строки.\n"
                           "Подробно: man kmctl.\n");
    return text;
}

// The parser's refusal in words: Qt's own texts are English and untranslated here.
QString ParserError(const QCommandLineParser& parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("неизвестный параметр: %1%2")
            .arg(unknown.first().size() > 1 ? QStringLiteral("--") : QStringLiteral("-"), unknown.first());
    static const QRegularExpression missing(QStringLiteral("^Missing value after '(.*)'\\.$"));
    const QRegularExpressionMatch m = missing.match(parser.errorText());
    if (m.hasMatch())
        return QStringLiteral("после параметра %1 не хватает значения").arg(m.captured(1));
    static const QRegularExpression unexpected(QStringLiteral("^Unexpected value after '(.*)'\\.$"));
    const QRegularExpressionMatch u = unexpected.match(parser.errorText());
    if (u.hasMatch())
        return QStringLiteral("параметр %1 не принимает значения").arg(u.captured(1));
    return QStringLiteral("командная строка не разобрана: %1").arg(parser.errorText());
}

// Whether the option was given; an option the verb does not take was refused by the parser already.
bool Given(const QCommandLineParser& parser, const QString& name)
{
    // optionNames() is asked because isSet() prints a warning for an option the parser was not
    // told of, and the names asked for here are not declared by every verb.
    return parser.optionNames().contains(name);
}

// Sets the type and addresses through the start page's own checks; the refusal, or empty when they pass.
QString ApplyAddresses(CliContext& c)
{
    if (!Given(c.parser, QStringLiteral("type")))
        return QString();
    const QString type = c.parser.value(QStringLiteral("type"));
    if (!FindTerminalType(type))
        return QStringLiteral("неизвестный тип терминала: %1").arg(type);
    StartPageLogic logic(c.session, &c.dialogs);
    logic.SelectType(type);
    logic.EnableEditing();
    if (Given(c.parser, QStringLiteral("address")))
        logic.SetDevAddr(c.parser.value(QStringLiteral("address")));
    if (Given(c.parser, QStringLiteral("pc-address")))
        logic.SetCompAddr(c.parser.value(QStringLiteral("pc-address")));
    if (!logic.ConfigEnabled())
        return QStringLiteral("адрес терминала %1, маска %2 и адрес компьютера %3 не подходят друг к другу")
            .arg(logic.DevAddrText(), logic.NetMaskText(), logic.CompAddrText());
    return QString();
}

// A refusal before the verb runs: told on standard error and, with --json, as the one object.
int Refuse(QTextStream& out, QTextStream& err, bool json, const QString& text)
{
    // One line: a name typed on the command line cannot start a line of its own.
    err << "kmctl: " << Verb::TerminalText(text) << Qt::endl;
    const QJsonObject refusal{{QStringLiteral("Error"), text}};
    Verb::HandOver(refusal);
    if (json)
        out << QJsonDocument(refusal).toJson(QJsonDocument::Compact) << Qt::endl;
    return ExitStatus::Refused;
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
            err << "kmctl: неизвестная команда: " << PrintableText::Escape(arguments.at(1), 200) << "\n\n"
                << UsageText(verbs);
            return ExitStatus::Refused;
        }
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions(CommonOptions());
    if (verb)
        parser.addOptions(verb->Options());
    if (!parser.parse(arguments)) {
        err << "kmctl: " << PrintableText::Lines(ParserError(parser)) << "\n"
            << (verb ? QStringLiteral("Параметры команды перечисляет kmctl %1 --help.").arg(verb->Name())
                     : QStringLiteral("Команды перечисляет kmctl --help."))
            << Qt::endl;
        return ExitStatus::Refused;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        out << "kmctl " << KM_VERSION_STRING << Qt::endl;
        return ExitStatus::Done;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        out << (verb ? verb->Help(CommonOptions()) : UsageText(verbs));
        out.flush();
        return ExitStatus::Done;
    }
    if (!verb) {
        err << UsageText(verbs);
        return ExitStatus::Refused;
    }

    const bool json = parser.isSet(QStringLiteral("json"));
    if (parser.isSet(QStringLiteral("time-scale"))) {
        double scale = 1.0;
        if (!RealClock::ParseScale(parser.value(QStringLiteral("time-scale")), scale))
            return Refuse(out, err, json,
                          QStringLiteral("для --time-scale нужно конечное число больше 0, а не «%1»")
                              .arg(parser.value(QStringLiteral("time-scale"))));
        SetProgramTimeScale(scale);
    }
    StartupOptions options;
    options.log = parser.isSet(QStringLiteral("log"));
    options.dump = parser.isSet(QStringLiteral("dump"));
    options.firmwareDir = Given(parser, QStringLiteral("firmware-dir")) ? parser.value(QStringLiteral("firmware-dir"))
                                                                        : QString();
    options.adminAccount = Given(parser, QStringLiteral("admin-account"));
    // The admin account asked for is the one used: with the user account still on, it would win.
    options.noUserAccount = Given(parser, QStringLiteral("no-user-account")) || options.adminAccount;
    ConsoleDialogs dialogs(err, Given(parser, QStringLiteral("yes")));
    const auto sessionOwner = Startup::CreateSession(options);
    Session& session = *sessionOwner;
    for (const QString& line : Startup::SweepLeftovers(session))
        err << "kmctl: " << PrintableText::Lines(line) << Qt::endl;
    CliContext context{parser, session, dialogs, out, err, json, QString(), nullptr};
    Startup::ReadCatalogue(session, dialogs);
    if (const QString refused = ApplyAddresses(context); !refused.isEmpty())
        return Refuse(out, err, json, refused);
    // The parser refuses --adapter for a verb that does not list it.
    if (Given(parser, QStringLiteral("adapter")))
        context.adapterName = parser.value(QStringLiteral("adapter"));
    return verb->Execute(context);
}
