/*
 * Plays the web interface of a terminal: Handle picks a script by its path and returns an HTML
 * page, or 404. Forms sent with submit=1 write their fields into t.Staged(), and the form pages
 * that show settings take them from there, while InfoPage reads t.Running(). The request that
 * calls t.Save() is config.sh with mode=save. A reboot or reset is not done here but asked for in
 * the response's after field. The helpers at the top build the shared page frame and translate
 * form values.
 */
#include "SimKmaWebif.h"

#include "SimTerminal.h"

namespace {

const QString kPrefix = QStringLiteral("cgi-bin/webif/user/");

// Escapes <, >, & and the double quote but not the single one, so an attribute filled with it must
// use double quotes.
QString Esc(const QString& text)
{
    return text.toHtmlEscaped();
}

QString Head(const QString& title)
{
    return QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                          "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                          "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />\n"
                          "<title>%1</title>\n</head>\n<body>\n")
        .arg(title);
}

QString Menu(const SimTerminal& t)
{
    QString menu = QStringLiteral("<div id=\"mainmenu\"><ul>\n<li><a href=\"info.sh\">Информация</a></li>\n"
                                  "<li><a href=\"services-inet.sh\">Интернет</a></li>\n");
    if (t.Scenario().telephony)
        menu += QStringLiteral("<li><a href=\"pbx-sip.sh\">PBX</a></li>\n");
    menu += QStringLiteral("<li><a href=\"system-settings.sh\">Система</a></li>\n</ul></div>\n");
    return menu;
}

// Reverse of PortRole, for display: the state holds "PC" where the pages and forms say "Internet";
// other roles, such as "STB", have one name in both.
QString RoleText(const QString& role)
{
    return role == QLatin1String("PC") ? QStringLiteral("Internet") : role;
}

QString PortRole(const QString& value)
{
    if (value == QLatin1String("Internet"))
        return QStringLiteral("PC");
    return value;
}

// A browser leaves an unticked checkbox out of the form, so a missing field means off, just like
// any value other than "1".
bool On(const SimFormFields& f, const char* name)
{
    return f.Value(QString::fromLatin1(name)) == QLatin1String("1");
}

// A domain sent as the word "NULL" is stored as empty, so the info page shows a blank instead of
// the word.
QString NullIsEmpty(const QString& v)
{
    return v == QLatin1String("NULL") ? QString() : v;
}

// The arg() call binds to the one literal before it, and content is joined afterwards, so a "%1"
// in a setting shown there is not taken for a marker. The title is not escaped here; it should be
// fixed text.
SimResponse FormPage(const SimTerminal& t, const QString& title, const QString& content)
{
    return SimResponse::Html(
        Head(QStringLiteral("Система - ") + Esc(t.Scenario().model) + QStringLiteral(" ") + title) + Menu(t) +
            QStringLiteral("<div class=\"settings-block\">\n<h3>%1</h3>\n").arg(title) + content +
            QStringLiteral("\n</div>\n</body>\n</html>\n"),
        true);
}

} // namespace

// Shows the running state and the scenario's fixed facts, so writing to the staged state alone
// changes nothing here. The blocks for telephony and WiFi appear only when the scenario has them.
QString SimKmaWebif::InfoPage(const SimTerminal& t)
{
    const SimScenario& sc = t.Scenario();
    const SimState& s = t.Running();
    QString p = Head(QStringLiteral("Система - %1 Абонентский терминал").arg(Esc(sc.model)));
    p += Menu(t);
    // One arg() call with all the values fills the markers in a single pass; chained calls would
    // go on to replace a "%2" that stands inside an earlier value.
    p += QStringLiteral("<div class=\"settings-block\"><h3><strong>Система</strong></h3>\n"
                        "<table><tr><td>Модель</td><td>%1</td></tr>\n<tr><td>Адрес</td><td>%2</td></tr>\n"
                        "<tr><td>Серийный номер</td><td>%3</td></tr>\n<tr><td>MAC-адрес</td><td>%4</td></tr></table>\n"
                        "</div>\n")
             .arg(Esc(sc.model), Esc(s.lanAddress), Esc(sc.serial), Esc(sc.mac));
    p += QStringLiteral("<div class=\"settings-block\"><h3><strong>Интернет</strong></h3>\n<table>\n"
                        "<tr><td>Протокол</td><td>%1</td></tr>\n<tr><td>Логин</td><td>%2</td></tr>\n"
                        "<tr><td>Соединение</td><td>%3</td></tr>\n")
             .arg(s.pppoeEnabled ? QStringLiteral("pppoe") : QStringLiteral("dhcp"), Esc(s.pppoeUser),
                  sc.pppoeLinkUp ? QStringLiteral("установлено") : QStringLiteral("нет соединения"));
    for (const auto& r : s.forwarding)
        p += QStringLiteral("<tr><td>Правило %1</td><td>%2 %3-%4 &rarr; %5:%6</td></tr>\n")
                 .arg(Esc(r.name), Esc(r.proto), Esc(r.externalStart), Esc(r.externalEnd), Esc(r.address),
                      Esc(r.internalStart));
    p += QStringLiteral("</table>\n</div>\n");
    // Ports are numbered from 1 on the page and from 0 in the list: roles PC, PC, STB, STB give
    // "3, 4".
    QStringList stbPorts;
    for (int i = 0; i < s.portRoles.size(); ++i)
        if (s.portRoles[i] == QLatin1String("STB"))
            stbPorts << QString::number(i + 1);
    p += QStringLiteral("<div class=\"settings-block\"><h3><strong>STB</strong></h3>\n<table>\n"
                        "<tr><td>Порты STB</td><td>%1</td></tr>\n<tr><td>IPTV</td><td>%2</td></tr>\n</table>\n</div>\n")
             .arg(stbPorts.isEmpty() ? QStringLiteral("нет") : stbPorts.join(QStringLiteral(", ")),
                  s.iptv ? QStringLiteral("включено") : QStringLiteral("выключено"));
    if (sc.telephony) {
        p += QStringLiteral("<div class=\"settings-block\"><h3><strong>VoIP</strong></h3>\n<table>\n"
                            "<tr><td>Домен</td><td>%1</td></tr>\n")
                 .arg(Esc(s.sipDomain));
        // The line number must go in first: the second arg() fills the lowest markers left, which
        // are then %2 and %3.
        for (int i = 0; i < s.sipLines.size(); ++i)
            p += QStringLiteral("<tr><td>Телефон %1</td><td>%2</td><td>%3</td></tr>\n")
                     .arg(i + 1)
                     .arg(Esc(s.sipLines[i].number),
                          s.sipLines[i].enabled ? QStringLiteral("включен") : QStringLiteral("выключен"));
        p += QStringLiteral("</table>\n</div>\n");
    }
    p += QStringLiteral("<div class=\"settings-block\"><h3><strong>Локальная сеть</strong></h3>\n<table>\n"
                        "<tr><td>IP-адрес</td><td>%1</td></tr>\n<tr><td>Маска</td><td>%2</td></tr>\n")
             .arg(Esc(s.lanAddress), Esc(s.lanMask));
    for (int i = 0; i < s.portRoles.size(); ++i)
        p += QStringLiteral("<tr><td>Порт %1</td><td>%2</td></tr>\n").arg(i + 1).arg(RoleText(s.portRoles[i]));
    if (sc.wifi)
        p += QStringLiteral("<tr><td>WiFi</td><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                 .arg(s.wifiEnabled ? QStringLiteral("включен") : QStringLiteral("выключен"), Esc(s.ssid),
                      Esc(s.wifiSecurity));
    p += QStringLiteral("</table>\n</div>\n");
    // The version stands on the line after its marker, as "#" and the version up to the first blank.
    p += QStringLiteral("<div class=\"settings-block\"><h3><strong>Программное обеспечение</strong></h3>\n<table>\n"
                        "<tr><td>%1</td>\n<td>#%2 (%3)</td></tr>\n</table>\n</div>\n")
             .arg(sc.englishVersionMarker ? QStringLiteral("Firmware version") : QStringLiteral("Версия прошивки"),
                  Esc(s.firmware), QStringLiteral("r%1").arg(sc.FirmwareMinor()));
    p += QStringLiteral("</body>\n</html>\n");
    return p;
}

// Tests the script names one after another; the first match returns. The method of the request is
// not looked at: what decides is the fields in f, so a link such as reboot.sh?reboot=1 can act
// like a form.
SimResponse SimKmaWebif::Handle(SimTerminal& t, const SimHttpRequest& request, const SimFormFields& f)
{
    QString path = QString::fromLatin1(request.Path());
    // These addresses lead to the info page; "cgi-bin/webif/" lacks the "user/" of kPrefix and
    // would otherwise end in 404.
    if (path.isEmpty() || path == QLatin1String("index.html") || path == QLatin1String("cgi-bin/webif/"))
        path = kPrefix + QStringLiteral("info.sh");
    if (!path.startsWith(kPrefix))
        return SimResponse::Error(404);
    // For "/cgi-bin/webif/user/info.sh?x=1" this is "info.sh": Path() has already cut the query
    // and the first slash.
    const QString script = path.mid(kPrefix.size());
    const bool submit = f.Value(QStringLiteral("submit")) == QLatin1String("1");
    SimState& st = t.Staged();

    if (script == QLatin1String("info.sh"))
        return SimResponse::Html(InfoPage(t), true);
    if (script == QLatin1String("system-settings.sh")) {
        QString content = QStringLiteral("<ul>\n");
        if (t.Scenario().netServicesMarker)
            content += QStringLiteral("<li><a href=\"system-netservices.sh\">Сетевые сервисы</a></li>\n");
        if (t.Scenario().telnetMarker)
            content += QStringLiteral("<li><a href=\"system-telnet.sh\">Telnet</a></li>\n");
        content += QStringLiteral("<li><a href=\"reboot.sh\">Перезагрузка</a></li>\n</ul>");
        return FormPage(t, QStringLiteral("Настройки системы"), content);
    }
    if (script == QLatin1String("system-netservices.sh") || script == QLatin1String("system-web.sh")) {
        // The three switches are set together: one that the form leaves out is turned off.
        if (submit) {
            st.lanWeb = On(f, "lan_web");
            st.lanFtp = On(f, "lan_ftp");
            st.lanTelnet = On(f, "lan_tel");
        }
        return FormPage(t, QStringLiteral("Сетевые сервисы"),
                        QStringLiteral("<form method=\"post\" enctype=\"multipart/form-data\">\n"
                                       "<input type=\"checkbox\" name=\"lan_tel\" value=\"1\"%1 /> Telnet из LAN\n"
                                       "</form>")
                            .arg(st.lanTelnet ? QStringLiteral(" checked=\"checked\"") : QString()));
    }
    if (script == QLatin1String("system-telnet.sh")) {
        if (submit)
            st.lanTelnet = On(f, "lan");
        return FormPage(t, QStringLiteral("Telnet"),
                        QStringLiteral("<form method=\"post\" enctype=\"multipart/form-data\">\n"
                                       "<input type=\"checkbox\" name=\"lan\" value=\"1\"%1 /> Telnet из LAN\n</form>")
                            .arg(st.lanTelnet ? QStringLiteral(" checked=\"checked\"") : QString()));
    }
    if (script == QLatin1String("services-ports.sh")) {
        if (submit) {
            // portRoles needs at least four entries here. A port missing from the form keeps its
            // role, while iptv below is set on each submit: port3=STB without iptv=1 makes port 3
            // an STB port and turns IPTV off.
            for (int i = 0; i < 4; ++i) {
                const QString name = QStringLiteral("port%1").arg(i + 1);
                if (f.Has(name))
                    st.portRoles[i] = PortRole(f.Value(name));
            }
            st.iptv = On(f, "iptv");
        }
        return FormPage(t, QStringLiteral("Порты"), QStringLiteral("<form method=\"post\"></form>"));
    }
    if (script == QLatin1String("services-inet.sh")) {
        if (submit) {
            // Any protocol but "pppoe" turns PPPoE off. Login and protocol are taken even when
            // missing, unlike the LAN address and mask, which change only when sent.
            st.pppoeEnabled = f.Value(QStringLiteral("proto")) == QLatin1String("pppoe");
            st.pppoeUser = f.Value(QStringLiteral("username"));
            // The page shows the password box empty, so an unchanged password comes back blank;
            // without this flag the stored one would be wiped.
            if (f.Value(QStringLiteral("password_changed")) == QLatin1String("true"))
                st.pppoePassword = f.Value(QStringLiteral("password"));
            if (f.Has(QStringLiteral("lan_ip")))
                st.lanAddress = f.Value(QStringLiteral("lan_ip"));
            if (f.Has(QStringLiteral("lan_mask")))
                st.lanMask = f.Value(QStringLiteral("lan_mask"));
        }
        return FormPage(t, QStringLiteral("Интернет"),
                        QStringLiteral("<form method=\"post\">\n<input name=\"username\" value=\"%1\" />\n"
                                       "<input type=\"password\" name=\"password\" value=\"\" />\n</form>")
                            .arg(Esc(st.pppoeUser)));
    }
    if (script == QLatin1String("network-nat.sh")) {
        // A submit adds a rule only with add_rule, and adds it to the end: sending the same form
        // twice gives two equal rules.
        if (submit && f.Has(QStringLiteral("add_rule"))) {
            SimForwardRule r;
            r.name = f.Value(QStringLiteral("name"));
            r.proto = f.Value(QStringLiteral("proto"));
            r.address = f.Value(QStringLiteral("localip"));
            // The form has a single internal port, which serves as both ends: start_port 5000,
            // end_port 5010 and int_port 80 give external 5000-5010 and internal 80-80.
            r.internalStart = f.Value(QStringLiteral("int_port"));
            r.internalEnd = f.Value(QStringLiteral("int_port"));
            r.externalStart = f.Value(QStringLiteral("start_port"));
            r.externalEnd = f.Value(QStringLiteral("end_port"));
            st.forwarding.append(r);
        }
        return FormPage(t, QStringLiteral("Перенаправление портов"), QStringLiteral("<form method=\"post\"></form>"));
    }
    if (script == QLatin1String("pbx-sip.sh")) {
        if (!t.Scenario().telephony)
            return SimResponse::Error(404);
        if (submit) {
            st.sipEnabled = On(f, "sip_en");
            st.sipDomain = NullIsEmpty(f.Value(QStringLiteral("domain")));
        }
        return FormPage(t, QStringLiteral("SIP"), QStringLiteral("<form method=\"post\"></form>"));
    }
    if (script == QLatin1String("pbx-fxs.sh") || script == QLatin1String("pbx-fxss.sh")) {
        if (!t.Scenario().telephony)
            return SimResponse::Error(404);
        if (submit) {
            // The plain field name "phone" tells the forms apart; the older one numbers it, as
            // "phone1".
            if (f.Has(QStringLiteral("phone"))) {
                // Newer form: one script, the line in "num" (also given in the query on 5.x).
                const int n = f.Value(QStringLiteral("num")).toInt();
                // num counts from 0. toInt() gives 0 for a missing or unreadable number, so that
                // edits the first line; one out of range changes nothing, yet the page is still
                // returned.
                if (n >= 0 && n < st.sipLines.size()) {
                    SimSipLine& line = st.sipLines[n];
                    line.enabled = On(f, "enabled");
                    line.number = f.Value(QStringLiteral("phone"));
                    // Two spellings of the field are accepted; the one without the underscore wins
                    // when both are sent.
                    line.authName = f.Value(QStringLiteral("authname"), f.Value(QStringLiteral("auth_name")));
                    if (f.Value(QStringLiteral("authpass_changed")) == QLatin1String("true") ||
                        f.Value(QStringLiteral("auth_pass_changed")) == QLatin1String("true"))
                        line.password = f.Value(QStringLiteral("authpass"), f.Value(QStringLiteral("auth_pass")));
                }
            } else {
                // Older form: one script per line, the fields numbered by the line.
                const int n = script == QLatin1String("pbx-fxs.sh") ? 0 : 1;
                // pbx-fxss.sh gives n = 1 and d = "2": its values come from phone2, authname2 and
                // authpass2 and go to sipLines[1]. The fields enabled and pass_changed carry no
                // number.
                const QString d = QString::number(n + 1);
                SimSipLine& line = st.sipLines[n];
                line.enabled = On(f, "enabled");
                line.number = f.Value(QStringLiteral("phone") + d);
                line.authName = f.Value(QStringLiteral("authname") + d);
                if (f.Value(QStringLiteral("pass_changed")) == QLatin1String("true"))
                    line.password = f.Value(QStringLiteral("authpass") + d);
            }
        }
        return FormPage(t, QStringLiteral("Телефоны"), QStringLiteral("<form method=\"post\"></form>"));
    }
    if (script == QLatin1String("network-wifi.sh")) {
        if (!t.Scenario().wifi)
            return SimResponse::Error(404);
        if (submit) {
            st.wifiEnabled = On(f, "enable_wifi");
            st.ssid = f.Value(QStringLiteral("ssid"));
            const QString opt = f.Value(QStringLiteral("security_opt"));
            if (opt == QLatin1String("wep")) {
                st.wifiSecurity = QStringLiteral("wep");
                st.wifiKey = f.Value(QStringLiteral("wep_key0"));
            } else if (opt == QLatin1String("1") || opt == QLatin1String("2") || opt == QLatin1String("3")) {
                st.wifiSecurity = opt == QLatin1String("1")   ? QStringLiteral("wpa")
                                  : opt == QLatin1String("2") ? QStringLiteral("wpa2")
                                                              : QStringLiteral("wpa_wpa2");
                st.wifiKey = f.Value(QStringLiteral("wpa_passphrase"));
            } else {
                // Any other option, or none at all, means an open network; the key is cleared so
                // that no old one stays beside "off".
                st.wifiSecurity = QStringLiteral("off");
                st.wifiKey.clear();
            }
        }
        return FormPage(t, QStringLiteral("WiFi"), QStringLiteral("<form method=\"post\"></form>"));
    }
    if (script == QLatin1String("config.sh")) {
        // The settings forms above only stage their changes; this request is what calls Save().
        // With any other mode the script just returns a page.
        if (f.Value(QStringLiteral("mode")) == QLatin1String("save")) {
            t.Save();
            return FormPage(t, QStringLiteral("Конфигурация"),
                            QStringLiteral("<p>Изменения сохранены и применены</p>"));
        }
        return FormPage(t, QStringLiteral("Конфигурация"), QStringLiteral("<p>Нет изменений</p>"));
    }
    if (script == QLatin1String("reboot.sh")) {
        if (f.Value(QStringLiteral("reboot")) == QLatin1String("1")) {
            SimResponse r =
                FormPage(t, QStringLiteral("Перезагрузка"), QStringLiteral("<p>Устройство перезагружается...</p>"));
            // Handle restarts nothing itself: the mark travels with the response, so the page can
            // still be sent before the terminal goes down.
            r.after = SimResponse::After::Reboot;
            return r;
        }
        return FormPage(t, QStringLiteral("Перезагрузка"),
                        QStringLiteral("<a href=\"reboot.sh?reboot=1\">Перезагрузить</a>"));
    }
    if (script == QLatin1String("system-reset.sh")) {
        if (f.Value(QStringLiteral("reset")) == QLatin1String("1")) {
            SimResponse r =
                FormPage(t, QStringLiteral("Сброс"), QStringLiteral("<p>Сброс к заводским настройкам...</p>"));
            // Works like reboot.sh, but asks for the settings to be reset as well.
            r.after = SimResponse::After::FactoryResetAndReboot;
            return r;
        }
        return FormPage(t, QStringLiteral("Сброс"), QStringLiteral("<a href=\"system-reset.sh?reset=1\">Сброс</a>"));
    }
    return SimResponse::Error(404);
}
