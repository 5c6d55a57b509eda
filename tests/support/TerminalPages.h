/*
 * Builds HTML pages as plain strings from a few arguments, so that a test can choose the model,
 * version and feature flags a page reports. Each builder collects the page line by line and hands
 * the list to one shared joiner, which fixes the line ending. Nothing is stored between calls, so
 * the same arguments give the same text. How markers are spread over lines is part of the fixture:
 * merging or splitting list entries changes what a line-based reader finds.
 */
#pragma once

#include <QString>
#include <QStringList>

// Information and probe pages as the terminals lay them out, one marker per line where the parsers
// rely on it.
namespace TerminalPages {

// Puts CRLF between lines but not after the last, so a page ends with its closing tag and a
// one-line list comes back unchanged.
inline QString Join(const QStringList& lines)
{
    return lines.join(QStringLiteral("\r\n"));
}

// KMA-RG cgi-bin/webif/user/info.sh.
inline QString KmaInfo(const QString& model = QStringLiteral("KMA-RG-7702W"),
                       const QString& version = QStringLiteral("6.1.1"), bool pbx = true)
{
    QStringList lines{QStringLiteral("<html><head><title>Информация</title></head><body><table>"),
                      QStringLiteral("<tr><td>Система - %1 Абонентский терминал</td></tr>").arg(model)};
    // Without the PBX the whole row is absent rather than marked as off, and the version rows move
    // up one line.
    if (pbx)
        lines << QStringLiteral("<tr><td>Телефония: PBX</td></tr>");
    // The version label and its value are separate entries, so they land on consecutive lines;
    // "6.1.1" becomes "#6.1.1 (r2012)" on the second.
    lines << QStringLiteral("<tr><td>Версия прошивки</td>") << QStringLiteral("<td>#%1 (r2012)</td></tr>").arg(version)
          << QStringLiteral("</table></body></html>");
    return Join(lines);
}

// KMB devinfo.cmd of the user account: label and value on one line.
inline QString KmbDevinfo(const QString& model, const QString& version, bool sip = true,
                          const QString& ppp = QStringLiteral("Enabled"))
{
    QStringList lines{QStringLiteral("<html><body><table>"),
                      QStringLiteral("<tr><td>Device type:</td><td>%1</td></tr>").arg(model),
                      QStringLiteral("<tr><td>Software Version:</td><td>%1</td></tr>").arg(version)};
    if (sip)
        lines << QStringLiteral("<tr><td>Voice protocol:</td><td>SIP</td></tr>");
    // The connection row takes one line per cell, which puts the `ppp` text four lines below
    // "ppp0.1". It is inserted as given, so a test can pass any state word.
    lines << QStringLiteral("</table><table>") << QStringLiteral("<tr><td>ppp0.1</td>")
          << QStringLiteral("<td>PPPoE</td>") << QStringLiteral("<td>pppoe_0_1</td>") << QStringLiteral("<td>-</td>")
          << QStringLiteral("<td>%1</td></tr>").arg(ppp) << QStringLiteral("</table></body></html>");
    return Join(lines);
}

// KMB and KMA-RG:rev.B info.html: values on the line after their labels.
inline QString InfoHtml(const QString& model, const QString& version, bool sip = true)
{
    QStringList lines{QStringLiteral("<html><body><table>"), QStringLiteral("<tr><td>Board type:</td>"),
                      QStringLiteral("<td>%1</td></tr>").arg(model), QStringLiteral("<tr><td>Software Version:</td>"),
                      QStringLiteral("<td>%1</td></tr>").arg(version)};
    if (sip)
        lines << QStringLiteral("<tr><td>Voice:</td><td>SIP</td></tr>");
    lines << QStringLiteral("</table></body></html>");
    return Join(lines);
}

// Only the page body, with no HTTP status line: the 404 shows in the text alone.
inline QString SoftNotFound()
{
    return Join({QStringLiteral("<html><head><title>404 Not Found</title></head>"),
                 QStringLiteral("<body><h1>404 Not Found</h1></body></html>")});
}

// menu.html of the 2.2 generation: the model line, its WiFi cell four lines below, the SIP menu item.
inline QString Menu22(bool wifi, bool sip)
{
    // The order and number of entries matter here: the model is at index 1 and the WiFi cell at
    // index 5, and the empty div pair helps keep that distance of four. The SIP item is appended
    // after them, so `sip` never shifts the cell.
    QStringList lines{QStringLiteral("<html><body>"),
                      QStringLiteral("<div class='model'>MER</div>"),
                      QStringLiteral("<div>"),
                      QStringLiteral("</div>"),
                      QStringLiteral("<div>wireless:</div>"),
                      QStringLiteral("<div>%1</div>").arg(wifi ? 1 : 0)};
    if (sip)
        lines << QStringLiteral("<a href='voicesip.html'>SIP</a>");
    lines << QStringLiteral("</body></html>");
    return Join(lines);
}

// main.html with the flags scripts read: numWl, the voice settings, the account's permissions.
inline QString MainHtml(bool wifi, bool pppoe, bool voice, bool portMapping, bool pppEnabled = true,
                        bool sipEnabled = true)
{
    // A flag that is off is still written, as '0', unlike the optional rows of the other pages.
    // With `wifi` true and `pppoe` false the script holds numWl = '1' and isPPPOEForUserAllowed =
    // '0', while voiceProtocol stays 'SIP' whatever the arguments.
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return Join({QStringLiteral("<html><head><script>"), QStringLiteral("var numWl = '%1';").arg(flag(wifi)),
                 QStringLiteral("var voiceProtocol = 'SIP';"),
                 QStringLiteral("var isPPPOEForUserAllowed = '%1';").arg(flag(pppoe)),
                 QStringLiteral("var isVoiceForUserAllowed = '%1';").arg(flag(voice)),
                 QStringLiteral("var isPortMappingForUserAllowed = '%1';").arg(flag(portMapping)),
                 QStringLiteral("var ppp_enabled = '%1';").arg(flag(pppEnabled)),
                 QStringLiteral("var sip_enabled = '%1';").arg(flag(sipEnabled)),
                 QStringLiteral("</script></head><body></body></html>")});
}

} // namespace TerminalPages
