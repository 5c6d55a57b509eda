/*
 * Builds the terminal's web pages as text from two sources: the scenario, which holds the model
 * and its features, and the running state, which holds the settings. Handle() compares the request
 * path with each known page in turn, checks the account and, for most changes, the session key,
 * then writes the form fields straight into the running state, so the next page built shows the
 * new values. The helpers above it only read the terminal and return pieces of HTML or script.
 * Clients read these pages line by line, so the line breaks inside the texts are part of the
 * behaviour.
 */
#include "SimKmbWebif.h"

#include "SimTerminal.h"

namespace {

QString Esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Makes text fit for a single-quoted JavaScript string inside a script block; the caller supplies
// the quotes around it.
QString JsEsc(const QString& text)
{
    QString out = text;
    // Backslashes have to be doubled first, because the later steps add backslashes of their own.
    // The text it's becomes it\'s; with the order reversed the new backslash would be doubled too
    // and the quote would end the string.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    // An HTML parser ends a script block at a closing script tag even inside a string, so the
    // opening bracket is written as an escape that only JavaScript turns back.
    out.replace(QLatin1Char('<'), QStringLiteral("\\x3c"));
    out.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    out.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return out;
}

// The title goes in as given, so it has to be valid HTML already; the callers here pass fixed
// texts.
QString Head(const QString& title)
{
    return QStringLiteral("<html>\n<head>\n<meta HTTP-EQUIV='Pragma' CONTENT='no-cache'>\n"
                          "<meta http-equiv='Content-Type' content='text/html; charset=iso-8859-1'>\n"
                          "<link rel=stylesheet href='stylemain.css' type='text/css'>\n"
                          "<title>%1</title>\n</head>\n")
        .arg(title);
}

// Wraps a body that is already escaped. The false asks for Latin-1 bytes, which matches the
// charset named in Head(). The body is joined with + and not passed through arg(), so a percent
// sign and digit in a user's text stay untouched.
SimResponse Page(const QString& title, const QString& body)
{
    return SimResponse::Html(Head(title) + QStringLiteral("<body>\n") + body + QStringLiteral("</body>\n</html>\n"),
                             false);
}

// The quotes are part of the result, so templates write a bare %1: Flag(true) gives var numWl =
// '1'.
QString Flag(bool on)
{
    return on ? QStringLiteral("'1'") : QStringLiteral("'0'");
}

// The WAN table: the service name, its interface, the account and the link state on lines of
// their own, so that the state stands three lines below the service name.
QString WanTable(const SimTerminal& t)
{
    const SimState& s = t.Running();
    QString p = QStringLiteral("<b>WAN Info</b><br>\n<table border='1' cellpadding='4' cellspacing='0'>\n"
                               "<tr><td class='hd'>Service</td><td class='hd'>Interface</td>"
                               "<td class='hd'>Account</td><td class='hd'>Status</td></tr>\n");
    // The state reads Enabled only if PPPoE is switched on in the settings and the scenario also
    // has the link up. Both texts go into one arg() call, which fills them in a single pass; with
    // two chained calls, an account containing %2 would be taken for a placeholder.
    p += QStringLiteral("<tr>\n<td>PPPoE</td>\n<td>ppp0.1</td>\n<td>%1</td>\n<td>%2</td>\n</tr>\n")
             .arg(Esc(s.pppoeUser),
                  s.pppoeEnabled && t.Scenario().pppoeLinkUp ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
    p += QStringLiteral("</table>\n");
    return p;
}

// Gives an empty text for a terminal without telephony, so callers can append the result without a
// check of their own.
QString VoiceTable(const SimTerminal& t)
{
    if (!t.Scenario().telephony)
        return QString();
    const SimState& s = t.Running();
    QString p = QStringLiteral("<b>Voice</b><br>\n<table border='1' cellpadding='4' cellspacing='0'>\n"
                               "<tr><td class='hd'>Proxy</td><td>%1</td></tr>\n")
                    .arg(Esc(s.sipDomain));
    for (int i = 0; i < s.sipLines.size(); ++i)
        p += QStringLiteral("<tr><td class='hd'>Line %1</td><td>%2</td><td>%3</td></tr>\n")
                 .arg(i + 1)
                 .arg(Esc(s.sipLines[i].number), s.sipLines[i].enabled ? QStringLiteral("Up") : QStringLiteral("Down"));
    p += QStringLiteral("</table>\n");
    return p;
}

QString LanTable(const SimTerminal& t)
{
    const SimState& s = t.Running();
    QString p = QStringLiteral("<b>LAN</b><br>\n<table border='1' cellpadding='4' cellspacing='0'>\n");
    // The index in portRoles is the interface number: entry 2 is shown as eth2.0. The port mapping
    // page uses the same numbering when it writes roles.
    for (int i = 0; i < s.portRoles.size(); ++i)
        p += QStringLiteral("<tr><td class='hd'>eth%1.0</td><td>%2</td></tr>\n").arg(i).arg(s.portRoles[i]);
    if (t.Scenario().wifi)
        p += QStringLiteral("<tr><td class='hd'>Wireless</td><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                 .arg(s.wifiEnabled ? QStringLiteral("On") : QStringLiteral("Off"), Esc(s.ssid), Esc(s.wifiSecurity));
    // Only the external port range of a rule is listed here, next to the target address; the
    // internal range is kept in the state but not shown.
    for (const auto& r : s.forwarding)
        p += QStringLiteral(
                 "<tr><td class='hd'>Virtual server</td><td>%1</td><td>%2</td><td>%3-%4</td><td>%5</td></tr>\n")
                 .arg(Esc(r.name), Esc(r.proto), Esc(r.externalStart), Esc(r.externalEnd), Esc(r.address));
    p += QStringLiteral("</table>\n");
    return p;
}

QString VoiceProtocolLine(const SimTerminal& t)
{
    return t.Scenario().telephony ? QStringLiteral("<tr><td class='hd'>Voice Protocol:</td><td>SIP</td></tr>\n")
                                  : QString();
}

// The terminal's own serial number and MAC address, each on a line of its own.
QString IdentityLines(const SimTerminal& t)
{
    return QStringLiteral("<tr><td class='hd'>Serial Number:</td><td>%1</td></tr>\n"
                          "<tr><td class='hd'>MAC Address:</td><td>%2</td></tr>\n")
        .arg(Esc(t.Scenario().serial), Esc(t.Scenario().mac));
}

// Labels and values share a line here, unlike the version in InfoHtml(), and there is no LAN
// table. The model comes from the scenario, while the firmware version and LAN address come from
// the running state.
QString DevInfo(const SimTerminal& t)
{
    const SimScenario& sc = t.Scenario();
    QString p = QStringLiteral("<b>Device Info</b><br><br>\n<table border='0' cellpadding='0' cellspacing='0'>\n"
                               "<tr><td class='hd'>Device type:</td><td>%1</td></tr>\n"
                               "<tr><td class='hd'>Software Version:</td><td>%2</td></tr>\n")
                    .arg(Esc(sc.model), Esc(t.Running().firmware));
    p += IdentityLines(t);
    p += VoiceProtocolLine(t);
    p += QStringLiteral("<tr><td class='hd'>LAN IPv4 Address:</td><td>%1</td></tr>\n</table>\n<br>\n")
             .arg(Esc(t.Running().lanAddress));
    return Head(QStringLiteral("Device Info")) + QStringLiteral("<body>\n") + p + WanTable(t) + VoiceTable(t) +
           QStringLiteral("</body>\n</html>\n");
}

// info.html: the version and the board on the line after their labels.
QString InfoHtml(const SimTerminal& t)
{
    const SimScenario& sc = t.Scenario();
    const SimState& s = t.Running();
    QString p = QStringLiteral("<b>Device Info</b><br><br>\n<table border='0' cellpadding='0' cellspacing='0'>\n");
    // For this type the board stands on the same line as its label and only the version moves to
    // the next line, followed by a build date in brackets. The other types show a device type as
    // well and put both board and version on the line after the label.
    if (sc.type == QLatin1String("KMA-RG:rev.B")) {
        p += QStringLiteral("<tr><td class='hd'>Board type:</td><td>%1</td></tr>\n").arg(Esc(sc.model));
        p += QStringLiteral("<tr><td class='hd'>Software Version:</td>\n<td>%1 (%2)</td></tr>\n")
                 .arg(Esc(s.firmware), QStringLiteral("Mar 14 2012"));
    } else {
        p += QStringLiteral("<tr><td class='hd'>Device type:</td><td>%1</td></tr>\n").arg(Esc(sc.model));
        p += QStringLiteral("<tr><td class='hd'>Board type:</td>\n<td>%1</td></tr>\n").arg(Esc(sc.model));
        p += QStringLiteral("<tr><td class='hd'>Software Version:</td>\n<td>%1</td></tr>\n").arg(Esc(s.firmware));
    }
    p += QStringLiteral("<tr><td class='hd'>Bootloader (CFE) Version:</td>\n<td>1.0.37-12.1</td></tr>\n");
    p += IdentityLines(t);
    p += VoiceProtocolLine(t);
    p += QStringLiteral("</table>\n<br>\n");
    return Head(QStringLiteral("Device Info")) + QStringLiteral("<body>\n") + p + WanTable(t) + VoiceTable(t) +
           LanTable(t) + QStringLiteral("</body>\n</html>\n");
}

// menu.html of the 2.2 generation: the WiFi flag stands four lines below "MER".
QString MenuHtml(const SimTerminal& t)
{
    const SimScenario& sc = t.Scenario();
    QString p = QStringLiteral("<script language='javascript'>\n<!-- hide\n");
    p += QStringLiteral("var wanProto = 'MER';\n");
    // This variable and the two after it keep the distance between wanProto and wirelessEnbl:
    // three lines in between make the WiFi flag the fourth line below MER. Adding or removing a
    // line here would move the flag.
    p += QStringLiteral("var qosEnbl = '0';\n");
    p += QStringLiteral("var ipv6Enbl = '0';\n");
    p += QStringLiteral("var std = 'annex_a';\n");
    p += QStringLiteral("var wirelessEnbl = %1;\n").arg(Flag(sc.wifi));
    p += QStringLiteral("var voiceProto = '%1';\n").arg(sc.telephony ? QStringLiteral("SIP") : QStringLiteral("none"));
    p += QStringLiteral("// done hiding -->\n</script>\n");
    return Head(QStringLiteral("Menu")) + QStringLiteral("<body>\n") + p +
           QStringLiteral("<a href='info.html'>Device Info</a><br>\n</body>\n</html>\n");
}

// Tells the client through script variables which features the account may use. The set of
// variables depends on the generation, while ppp_enabled and sip_enabled are written for all of
// them.
QString MainHtml(const SimTerminal& t, bool admin)
{
    const SimScenario& sc = t.Scenario();
    // A terminal with rev.B-style pages counts as generation 28 here, whatever KmbGeneration()
    // returns.
    const int gen = sc.RevBStyle() ? 28 : sc.KmbGeneration();
    // The admin account may use PPPoE and port mapping regardless of the user flags. Voice also
    // needs telephony in the scenario, so even the admin gets '0' on a terminal without it.
    const bool pppoe = admin || sc.userPppoe;
    const bool voice = sc.telephony && (admin || sc.userVoice);
    const bool mapping = admin || sc.userPortMapping;
    QString p = QStringLiteral("<script language='javascript'>\n<!-- hide\n");
    // Generation 22 leaves these out of the main page; its WiFi flag is found in menu.html
    // instead.
    if (gen != 22) {
        p += QStringLiteral("var numWl = %1;\n").arg(Flag(sc.wifi));
        p += QStringLiteral("var voip_enabled = %1;\n").arg(Flag(sc.telephony));
        p += QStringLiteral("var voiceProtocol = '%1';\n")
                 .arg(sc.telephony ? QStringLiteral("SIP") : QStringLiteral("none"));
        p += QStringLiteral("var isVoiceForUserAllowed = %1;\n").arg(Flag(voice));
    }
    // Only generation 28 names the PPPoE and port mapping rights separately. Any generation other
    // than 22 and 28 gets the block above but not this one.
    if (gen == 28) {
        p += QStringLiteral("var isPPPOEForUserAllowed = %1;\n").arg(Flag(pppoe));
        p += QStringLiteral("var isPortMappingForUserAllowed = %1;\n").arg(Flag(mapping));
    }
    p += QStringLiteral("var ppp_enabled = %1;\n").arg(Flag(pppoe));
    p += QStringLiteral("var sip_enabled = %1;\n").arg(Flag(voice));
    p += QStringLiteral("// done hiding -->\n</script>\n");
    return Head(QStringLiteral("Main")) + QStringLiteral("<body>\n") + p +
           QStringLiteral("<frameset><frame src='menu.html'><frame src='info.html'></frameset>\n</body>\n</html>\n");
}

// Reduces a comma-separated list to its first item: "80,81,," is cut to "80,81" and then gives
// "80". A text of commas alone, or one that starts with a comma followed by a value, gives an
// empty result.
QString TrimCommas(QString value)
{
    while (value.endsWith(QLatin1Char(',')))
        value.chop(1);
    return value.section(QLatin1Char(','), 0, 0);
}

// Translates the group number of the port mapping form into the role kept in portRoles. A number
// without a role of its own stays visible, so "2" becomes "group 2".
QString GroupRole(const QString& group)
{
    if (group == QLatin1String("0"))
        return QStringLiteral("PC");
    if (group == QLatin1String("1"))
        return QStringLiteral("STB");
    if (group == QLatin1String("3"))
        return QStringLiteral("VoIP");
    return QStringLiteral("group ") + group;
}

QString ApplyDone(const QString& what)
{
    return QStringLiteral("<b>%1</b><br>\nThe settings have been saved.<br>\n").arg(what);
}

} // namespace

// Each branch that matches a path ends in a return, so only an unknown path reaches the 404 at the
// end. Where a branch tests for a missing feature or an account without the right, it does so
// before asking for the key, so such requests get 404 or 401 whatever key they carry. Changes go
// through the reference s and count at once; there is no separate save step.
SimResponse SimKmbWebif::Handle(SimTerminal& t, const SimHttpRequest& request, const SimFormFields& f, bool admin)
{
    const SimScenario& sc = t.Scenario();
    SimState& s = t.Running();
    QString path = QString::fromLatin1(request.Path());
    // Paths are compared without a leading slash, so a request for the root arrives here as an
    // empty text and is served as the main page.
    if (path.isEmpty() || path == QLatin1String("index.html"))
        path = QStringLiteral("main.html");
    const bool revB = sc.RevBStyle();
    const bool user = !admin;

    if (path == QLatin1String("devinfo.cmd")) {
        // Unlike SimResponse::Error(404), this answer keeps the default status 200 and says 404
        // only in its text, so a client has to read the page to notice that it was refused.
        if (user && sc.devinfoNotFound)
            return Page(QStringLiteral("404 Not Found"), QStringLiteral("<h1>404 Not Found</h1>\n"));
        return SimResponse::Html(DevInfo(t), false);
    }
    if (path == QLatin1String("info.html"))
        return SimResponse::Html(InfoHtml(t), false);
    if (path == QLatin1String("menu.html")) {
        // The menu exists for KMA-RG:rev.B and for terminals of generation 22 without rev.B-style
        // pages. A generation 28 terminal, for example, passes the type test, fails the generation
        // test and answers 404.
        if (sc.type != QLatin1String("KMA-RG:rev.B") && (revB || sc.KmbGeneration() != 22))
            return SimResponse::Error(404);
        return SimResponse::Html(MenuHtml(t), false);
    }
    if (path == QLatin1String("main.html"))
        return SimResponse::Html(MainHtml(t, admin), false);
    if (path == QLatin1String("userwaninfo.cmd"))
        return Page(QStringLiteral("WAN Info"), WanTable(t) + VoiceTable(t) + LanTable(t));

    // Older generation: PPPoE and SIP through pppsettings/sipsettings, without a session key.
    if (path == QLatin1String("static/pppsettings.html") || path == QLatin1String("pppsettings/set/") ||
        path == QLatin1String("pppsettings/set")) {
        // Rev.B-style terminals set PPPoE through pppoeusr.cmd further down, so for them this page
        // does not exist, not even for the admin.
        if (revB)
            return SimResponse::Error(404);
        if (user && !sc.userPppoe)
            return SimResponse::Error(401);
        // The prefix test covers both spellings of the path, with and without the closing slash.
        // The remaining path, static/pppsettings.html, only shows the form.
        if (path.startsWith(QLatin1String("pppsettings/set"))) {
            // This form has no field for switching PPPoE on or off, so saving an account always
            // turns it on.
            s.pppoeEnabled = true;
            s.pppoeUser = f.Value(QStringLiteral("username"));
            s.pppoePassword = f.Value(QStringLiteral("password"));
            return Page(QStringLiteral("PPP"), ApplyDone(QStringLiteral("PPP settings")));
        }
        return Page(QStringLiteral("PPP"), QStringLiteral("<form action='/pppsettings/set/'>\n"
                                                          "<input type='text' name='username' value='%1'>\n"
                                                          "<input type='password' name='password' value=''>\n</form>\n")
                                               .arg(Esc(s.pppoeUser)));
    }
    if (path == QLatin1String("static/sipsettings.html") || path == QLatin1String("sipsettings/set/") ||
        path == QLatin1String("sipsettings/set")) {
        if (!sc.telephony)
            return SimResponse::Error(404);
        if (user && !sc.userVoice)
            return SimResponse::Error(401);
        if (path.startsWith(QLatin1String("sipsettings/set"))) {
            // Only rev.B-style terminals ask for a session key on this path; the older generation
            // takes the post without one.
            if (revB && !t.KeyAccepted(f))
                return t.KeyRefused();
            s.sipDomain = f.Value(QStringLiteral("proxy"));
            // The overall flag is worked out anew from the lines: it starts as false and the loop
            // turns it on as soon as one line is enabled. With all lines off it stays false.
            s.sipEnabled = false;
            // The loop runs over the lines the terminal already has, so fields for further line
            // numbers are ignored and no line is added.
            for (int i = 0; i < s.sipLines.size(); ++i) {
                const QString n = QString::number(i);
                SimSipLine& line = s.sipLines[i];
                line.enabled = f.Value(QStringLiteral("enabled") + n) == QLatin1String("1");
                line.number = f.Value(QStringLiteral("number") + n);
                // Without an auth field the login name falls back to the number, so the number
                // must be read first.
                line.authName = f.Value(QStringLiteral("auth") + n, line.number);
                // In rev.B style the password is replaced only if the form marks it as changed,
                // for example password0_changed=1 for the first line; otherwise the stored one
                // stays. The older generation takes the password field in every post.
                if (!revB || f.Value(QStringLiteral("password%1_changed").arg(n)) == QLatin1String("1"))
                    line.password = f.Value(QStringLiteral("password") + n);
                s.sipEnabled = s.sipEnabled || line.enabled;
            }
            return Page(QStringLiteral("SIP"), ApplyDone(QStringLiteral("SIP settings")));
        }
        return Page(QStringLiteral("SIP"), QStringLiteral("<form action='/sipsettings/set/'>\n"
                                                          "<input type='text' name='proxy' value='%1'>\n</form>\n")
                                               .arg(Esc(s.sipDomain)));
    }

    // Admin pages of every generation.
    if (path == QLatin1String("wansrvc_ex.cmd")) {
        if (user)
            return SimResponse::Error(401);
        // The same path shows and saves: either of these two fields makes the request a change,
        // which needs the key. A request with neither gets the page with a key line and the
        // current account.
        if (f.Has(QStringLiteral("pppUserName")) || f.Has(QStringLiteral("enblService"))) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            s.pppoeEnabled = f.Value(QStringLiteral("enblService")) == QLatin1String("1");
            s.pppoeUser = f.Value(QStringLiteral("pppUserName"));
            s.pppoePassword = f.Value(QStringLiteral("pppPassword"));
            return Page(QStringLiteral("WAN"), ApplyDone(QStringLiteral("WAN service")));
        }
        // arg() applies only to the last literal, not to the whole sum, so the key line is joined
        // unchanged and is not searched for placeholders.
        return Page(QStringLiteral("WAN"),
                    QStringLiteral("<script language='javascript'>\n") +
                        t.KeyLine(QStringLiteral("wansrvc_ex.cmd"), 2) +
                        QStringLiteral("\n</script>\n<table><tr><td>PPPoE</td><td>%1</td></tr></table>\n")
                            .arg(Esc(s.pppoeUser)));
    }
    // Serves as the source of a key line for voicesipapply.cmd, which does the saving; the current
    // SIP settings are not shown here.
    if (path == QLatin1String("voicesip_basic.html")) {
        if (user)
            return SimResponse::Error(401);
        if (!sc.telephony)
            return SimResponse::Error(404);
        return Page(QStringLiteral("Voice"), QStringLiteral("<form action='voicesipapply.cmd'>\n") +
                                                 t.KeyLine(QStringLiteral("voicesip_basic.html"), 7) +
                                                 QStringLiteral("\n</form>\n"));
    }
    if (path == QLatin1String("voicesipapply.cmd")) {
        if (user)
            return SimResponse::Error(401);
        if (!sc.telephony)
            return SimResponse::Error(404);
        if (!t.KeyAccepted(f))
            return t.KeyRefused();
        s.sipDomain = f.Value(QStringLiteral("proxyAddr0"));
        s.sipEnabled = false;
        for (int i = 0; i < s.sipLines.size(); ++i) {
            // Field names end in 0_ and the line index, so the second line is read from
            // lineEnabled0_1, extension0_1 and so on.
            const QString n = QStringLiteral("0_%1").arg(i);
            SimSipLine& line = s.sipLines[i];
            // The switch is sent as "on" here, while sipsettings/set expects "1". The login name
            // also differs: it has its own field and does not fall back to the number.
            line.enabled = f.Value(QStringLiteral("lineEnabled") + n) == QLatin1String("on");
            line.number = f.Value(QStringLiteral("extension") + n);
            line.authName = f.Value(QStringLiteral("authName") + n);
            line.password = f.Value(QStringLiteral("password") + n);
            s.sipEnabled = s.sipEnabled || line.enabled;
        }
        return Page(QStringLiteral("Voice"), ApplyDone(QStringLiteral("SIP settings")));
    }

    // Rev.B-style pages.
    if (path == QLatin1String("pmap.html") || path == QLatin1String("pmap.cgi")) {
        if (!revB)
            return SimResponse::Error(404);
        // After a change the code goes on to the page below instead of returning, so the answer
        // already lists the new roles and carries a key line again.
        if (path == QLatin1String("pmap.cgi")) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            // The list holds interface/group pairs separated by bars. For
            // eth0.0/0|eth1.0/1|wl0/-1, port 0 becomes PC, port 1 becomes STB and WiFi leaves the
            // LAN. Empty parts, such as one after a closing bar, are skipped, and interfaces not
            // in the list keep their role.
            const QStringList groups =
                f.Value(QStringLiteral("lanGroupCfgList")).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            for (const QString& g : groups) {
                const QString iface = g.section(QLatin1Char('/'), 0, 0);
                const QString group = g.section(QLatin1Char('/'), 1);
                if (iface.startsWith(QLatin1String("eth")) && iface.endsWith(QLatin1String(".0"))) {
                    // Cuts the number out from between "eth" and ".0", five characters in all:
                    // eth2.0 has six, so one character is taken from position 3, giving 2.
                    const int port = iface.mid(3, iface.size() - 5).toInt();
                    // Port numbers beyond the terminal's own ports are ignored, which keeps the
                    // index inside portRoles.
                    if (port >= 0 && port < s.portRoles.size())
                        s.portRoles[port] = GroupRole(group);
                } else if (iface == QLatin1String("wl0")) {
                    // For WiFi the group number itself is not kept: -1 means outside the LAN, and
                    // any other group counts as inside.
                    s.wifiInLan = group != QLatin1String("-1");
                }
            }
        }
        QString p = QStringLiteral("<form action='pmap.cgi'>\n") + t.KeyLine(QStringLiteral("pmap.html"), 6) +
                    QStringLiteral("\n</form>\n<table>\n");
        for (int i = 0; i < s.portRoles.size(); ++i)
            p += QStringLiteral("<tr><td>eth%1.0</td><td>%2</td></tr>\n").arg(i).arg(s.portRoles[i]);
        p += QStringLiteral("</table>\n");
        return Page(QStringLiteral("Port Mapping"), p);
    }
    if (path == QLatin1String("pppoeusr.cmd")) {
        if (!revB)
            return SimResponse::Error(404);
        if (user && !sc.userPppoe)
            return SimResponse::Error(401);
        const QString sfx = sc.pppoeSuffix;
        // Only this action saves; any other value, or none, shows the form with the current
        // account.
        if (f.Value(QStringLiteral("action")) == QLatin1String("savapply")) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            // The field names end in the terminal's suffix, so a client has to read them from the
            // form first. A request with another suffix passes the key check but is turned down
            // here before anything is changed.
            if (!f.Has(QStringLiteral("pppUsername_") + sfx))
                return Page(QStringLiteral("PPPoE"), QStringLiteral("<b>Error: unknown parameters</b>\n"));
            s.pppoeEnabled = f.Value(QStringLiteral("pppEnable_") + sfx) == QLatin1String("1");
            s.pppoeUser = f.Value(QStringLiteral("pppUsername_") + sfx);
            s.pppoePassword = f.Value(QStringLiteral("pppPassword_") + sfx);
            return Page(QStringLiteral("PPPoE"), ApplyDone(QStringLiteral("PPPoE settings")));
        }
        // The parameter names carry the terminal's own suffix, each field on a line of its own.
        QString p = QStringLiteral("<form action='pppoeusr.cmd'>\n") + t.KeyLine(QStringLiteral("pppoeusr.cmd"), 1) +
                    QStringLiteral("\n<input type='checkbox' name='pppEnable_%1' value='1'%2>\n"
                                   "<input type='text' name='pppUsername_%1' value='%3'>\n"
                                   "<input type='password' name='pppPassword_%1' value=''>\n</form>\n")
                        .arg(sfx, s.pppoeEnabled ? QStringLiteral(" checked") : QString(), Esc(s.pppoeUser));
        return Page(QStringLiteral("PPPoE"), p);
    }

    // WiFi, port forwarding, reboot and factory reset: every generation.
    if (path == QLatin1String("wlcfg.html") || path == QLatin1String("wlcfg.wl")) {
        if (!sc.wifi)
            return SimResponse::Error(404);
        if (path == QLatin1String("wlcfg.wl")) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            s.wifiEnabled = f.Value(QStringLiteral("wlEnbl")) == QLatin1String("1");
            // The name is optional: a request that only switches WiFi on or off leaves the stored
            // one as it is.
            if (f.Has(QStringLiteral("wlSsid")))
                s.ssid = f.Value(QStringLiteral("wlSsid"));
            return Page(QStringLiteral("Wireless"), ApplyDone(QStringLiteral("Wireless basic")));
        }
        // The flag brings its own quotes, while the name is escaped for a script string and gets
        // its quotes from the template.
        return Page(QStringLiteral("Wireless"), QStringLiteral("<script language='javascript'>\n") +
                                                    t.KeyLine(QStringLiteral("wlcfg.html"), 5) +
                                                    QStringLiteral("\nvar enbl = %1;\nvar ssid = '%2';\n</script>\n")
                                                        .arg(Flag(s.wifiEnabled), JsEsc(s.ssid)));
    }
    if (path == QLatin1String("wlsecurity.html") || path == QLatin1String("wlsecurity.wl")) {
        if (!sc.wifi)
            return SimResponse::Error(404);
        if (path == QLatin1String("wlsecurity.wl")) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            // Without this field the stored security mode and key both stay as they are.
            if (f.Has(QStringLiteral("wlAuthMode"))) {
                const QString mode = f.Value(QStringLiteral("wlAuthMode"));
                // Open mode covers two cases told apart by wlWep: WEP and no protection at all.
                // The old key is cleared first, so that switching protection off leaves none
                // behind and WEP without a wlKeys field ends with an empty key.
                if (mode == QLatin1String("open")) {
                    const bool wep = f.Value(QStringLiteral("wlWep")) == QLatin1String("enabled");
                    s.wifiSecurity = wep ? QStringLiteral("wep") : QStringLiteral("off");
                    s.wifiKey.clear();
                    if (wep) {
                        // The first key given is the one in use.
                        for (const auto& field : f.All())
                            if (field.first == QLatin1String("wlKeys")) {
                                s.wifiKey = field.second;
                                break;
                            }
                    }
                } else {
                    // Any mode other than open, psk and psk2 is stored as the mixed wpa_wpa2,
                    // including values this code does not know.
                    s.wifiSecurity = mode == QLatin1String("psk")    ? QStringLiteral("wpa")
                                     : mode == QLatin1String("psk2") ? QStringLiteral("wpa2")
                                                                     : QStringLiteral("wpa_wpa2");
                    s.wifiKey = f.Value(QStringLiteral("wlWpaPsk"));
                }
            }
            return Page(QStringLiteral("Wireless"), ApplyDone(QStringLiteral("Wireless security")));
        }
        return Page(QStringLiteral("Wireless"),
                    QStringLiteral("<script language='javascript'>\n") +
                        t.KeyLine(QStringLiteral("wlsecurity.html"), 4) +
                        QStringLiteral("\nvar authMode = '%1';\n</script>\n").arg(JsEsc(s.wifiSecurity)));
    }
    if (path == QLatin1String("scvrtsrv.cmd")) {
        if (user && !sc.userPortMapping)
            return SimResponse::Error(401);
        // Without an action, or with one not handled below, the request just lists the rules and
        // needs no key.
        const QString action = f.Value(QStringLiteral("action"), QStringLiteral("view"));
        if (action == QLatin1String("add")) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            SimForwardRule r;
            r.name = f.Value(QStringLiteral("srvName"));
            // The form may send lists, of which the first item counts: "1,1," is reduced to "1"
            // and stored as tcp. Codes other than 1 and 2 become any.
            const QString proto = TrimCommas(f.Value(QStringLiteral("proto")));
            r.proto = proto == QLatin1String("1")   ? QStringLiteral("tcp")
                      : proto == QLatin1String("2") ? QStringLiteral("udp")
                                                    : QStringLiteral("any");
            r.address = f.Value(QStringLiteral("srvAddr"));
            r.externalStart = TrimCommas(f.Value(QStringLiteral("eStart")));
            r.externalEnd = TrimCommas(f.Value(QStringLiteral("eEnd")));
            r.internalStart = TrimCommas(f.Value(QStringLiteral("iStart")));
            r.internalEnd = TrimCommas(f.Value(QStringLiteral("iEnd")));
            // Names are not checked for duplicates, so adding the same name twice gives two rules.
            s.forwarding.append(r);
        } else if (action == QLatin1String("remove")) {
            if (!t.KeyAccepted(f))
                return t.KeyRefused();
            const QString name = f.Value(QStringLiteral("srvName"));
            // Removes all rules with the name. The loop runs backwards because removeAt() shifts
            // the later entries down; going forwards, the entry after a removed one would be
            // skipped.
            for (int i = s.forwarding.size() - 1; i >= 0; --i)
                if (s.forwarding[i].name == name)
                    s.forwarding.removeAt(i);
        }
        // Reached after adding and removing as well, so the answer shows the changed list together
        // with a key line.
        QString p = t.KeyLine(QStringLiteral("scvrtsrv.cmd"), 1) + QStringLiteral("\n<table>\n");
        for (const auto& r : s.forwarding)
            p += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
                     .arg(Esc(r.name), Esc(r.externalStart), Esc(r.externalEnd), Esc(r.proto), Esc(r.address));
        p += QStringLiteral("</table>\n");
        return Page(QStringLiteral("Virtual Servers"), p);
    }
    // Both pages only hand out a key line, made for the path that was asked for; the actions
    // themselves are the two paths below.
    if (path == QLatin1String("defaultsettings.html") || path == QLatin1String("resetrouter.html"))
        return Page(QStringLiteral("Settings"), QStringLiteral("<script language='javascript'>\n") +
                                                    t.KeyLine(path, 3) + QStringLiteral("\n</script>\n"));
    if (path == QLatin1String("restoreinfo.cgi") || path == QLatin1String("rebootinfo.cgi")) {
        if (!t.KeyAccepted(f))
            return t.KeyRefused();
        SimResponse r = Page(QStringLiteral("Reboot"), QStringLiteral("<b>The router is rebooting.</b>\n"));
        // Nothing is reset or restarted here. The response only carries the wish, so that the page
        // can still be sent before the terminal goes down.
        r.after = path == QLatin1String("restoreinfo.cgi") ? SimResponse::After::FactoryResetAndReboot
                                                           : SimResponse::After::Reboot;
        return r;
    }
    return SimResponse::Error(404);
}
