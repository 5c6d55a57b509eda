#include "core/report/CompletionReport.h"

#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/diag/SafeFile.h"
#include "core/session/FirmwareGeneration.h"
#include "core/session/Session.h"
#include "core/web/TerminalFetch.h"
#include "core/web/SocketError.h"
#include "core/web/TerminalUrl.h"
#include "core/web/WebClient.h"
#include "core/session/WizardHost.h"

#include <QDir>
#include <QFile>
#include <exception>

namespace {

const QString kCaption = QStringLiteral("Ошибка подключения");

QStringList SplitLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}


} // namespace

std::optional<CompletionReport::Choice> CompletionReport::ChooseReport(const QString& type, int major, int minor)
{
    const bool gen28 = IsKmbFw28(major, minor);
    const Choice wan{Kind::Page, QStringLiteral("userwaninfo.cmd")};
    const Choice devinfo{Kind::Page, QStringLiteral("devinfo.cmd")};
    if (type == QLatin1String("KMB-RG") || type == QLatin1String("KMB-2"))
        return gen28 ? wan : devinfo;
    if (type == QLatin1String("KMA-RG"))
        return Choice{Kind::Kma, QStringLiteral("cgi-bin/webif/user/info.sh")};
    if (type == QLatin1String("KMA-RG:rev.B") || type == QLatin1String("KMB-RG:rev.B") ||
        type == QLatin1String("KMB-RG:rev.C"))
        return wan;
    return std::nullopt;
}

QStringList CompletionReport::CollectKmaSections(const QStringList& lines)
{
    static const QStringList titles = {QStringLiteral("Программное обеспечение"), QStringLiteral("Интернет"),
                                       QStringLiteral("STB"), QStringLiteral("VoIP"), QStringLiteral("Локальная сеть")};
    QStringList out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        if (!line.contains(QLatin1String("<h3>")))
            continue;
        bool starts = false;
        for (const QString& t : titles)
            starts = starts || line.contains(t);
        if (!starts)
            continue;
        for (; i < lines.size(); ++i) {
            out << lines.at(i);
            if (lines.at(i) == QLatin1String("</div>"))
                break;
        }
    }
    return out;
}

QString CompletionReport::HexColour(int red, int green, int blue)
{
    return QStringLiteral("%1%2%3")
        .arg(red, 2, 16, QLatin1Char('0'))
        .arg(green, 2, 16, QLatin1Char('0'))
        .arg(blue, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QStringList CompletionReport::ComposeKmaReport(const QString& name, const QStringList& sections,
                                               const QString& buttonFace)
{
    QStringList page{
        QStringLiteral("<!DOCTYPE html PUBLIC <<-//W3C//DTD XHTML 4.01 Transitional//EN>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title> Система - ") + name + QStringLiteral(" </title>"),
        QStringLiteral("<style>"),
        QStringLiteral("h3{font-size:10pt;margin:0;padding:0}"),
        QStringLiteral("body{background:#") + buttonFace + QStringLiteral(";margin:0}"),
        QStringLiteral(".settings-content{font-size:10pt;margin:0;padding:0}"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
    };
    page += sections;
    page << QStringLiteral("</body>") << QStringLiteral("</html>");
    return page;
}

std::optional<QString> CompletionReport::Fetch(const QString& url, WebClient& web, DialogSink& dialogs,
                                               WizardHost& host)
{
    host.ProcessEvents();
    try {
        const QString page = web.FetchPage(url);
        host.ProcessEvents();
        WriteLog(QStringLiteral("Страница с информацией получена"));
        return page;
    } catch (const SocketError& e) {
        TerminalFetch::LogSocketFailure(e.Code());
        dialogs.ErrorBox(kCaption,
                         QStringLiteral("Не удалось подключиться к устройству\nЗакройте программу и проверьте "
                                        "правильность подключения"));
    } catch (const std::exception&) {
        const QString text = QStringLiteral("По непонятной причине подключиться не удалось");
        WriteLog(text);
        dialogs.ErrorBox(kCaption, text);
    }
    return std::nullopt;
}

std::optional<QString> CompletionReport::Show(Session& session, WebClient& web, DialogSink& dialogs, WizardHost& host,
                                              const QString& buttonFace, std::optional<QString>* unwritten)
{
    const auto choice = ChooseReport(session.DevType, session.KmbFwMajor, session.KmbFwMinor);
    if (!choice)
        return std::nullopt;
    const auto page = Fetch(DevUrl(session, choice->path), web, dialogs, host);
    if (!page)
        return std::nullopt;
    QDir work(session.WorkDir);
    QString html = *page;
    if (choice->kind == Kind::Kma) {
        if (Diag().DumpPages)
            AppendDump({*page}, QStringLiteral("info.html"));
        const QStringList lines = SplitLines(*page);
        const QString name = session.Device ? session.Device->Name : QString();
        html = ComposeKmaReport(name, CollectKmaSections(lines), buttonFace).join(QStringLiteral("\r\n")) +
               QStringLiteral("\r\n");
    } else if (choice->path == QLatin1String("devinfo.cmd") && Diag().DumpPages) {
        AppendDump({*page}, QStringLiteral("info.html"));
    }
    const QString file = work.filePath(QStringLiteral("temp.html"));
    QString error;
    // The working folder is the user's: a link planted in the report's place is not written through.
    if (!SafeFile::Write(file, html.toUtf8(), SafeFile::Mode::Truncate, &error)) {
        const QString text = QStringLiteral("Не удалось записать отчёт в файл %1:\n%2").arg(file, error);
        WriteLog(text);
        dialogs.ErrorBox(QStringLiteral("Ошибка записи"), text);
        if (unwritten)
            *unwritten = html;
        return std::nullopt;
    }
    return file;
}
