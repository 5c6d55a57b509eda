#include "SimScenario.h"

#include <QJsonArray>
#include <QProcessEnvironment>

namespace {

QList<int> VersionNumbers(const QString& version)
{
    QList<int> numbers;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        numbers.append(ok ? n : 0);
    }
    return numbers;
}

// Both texts go into one arg() call, which substitutes them in a single pass, so a user's key that
// itself contains "%2" is not expanded again.
QString Bad(const QString& key, const QString& what)
{
    return QStringLiteral("scenario key \"%1\": %2").arg(key, what);
}

} // namespace

SimFault SimFault::Parse(const QJsonValue& value, QString* error)
{
    SimFault f;
    QString kind;
    if (value.isDouble()) {
        kind = QString::number(value.toInt());
    } else if (value.isString()) {
        kind = value.toString();
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        kind = o.value(QStringLiteral("kind")).isDouble() ? QString::number(o.value(QStringLiteral("kind")).toInt())
                                                          : o.value(QStringLiteral("kind")).toString();
        f.times = o.value(QStringLiteral("times")).toInt(-1);
        f.seconds = o.value(QStringLiteral("seconds")).toDouble(0);
    }
    bool isNumber = false;
    const int status = kind.toInt(&isNumber);
    if (isNumber && status >= 400 && status <= 599) {
        f.kind = Kind::Status;
        f.status = status;
    } else if (kind == QLatin1String("not_found_text")) {
        f.kind = Kind::NotFoundText;
    } else if (kind == QLatin1String("garbled")) {
        f.kind = Kind::Garbled;
    } else if (kind == QLatin1String("oversized")) {
        f.kind = Kind::Oversized;
    } else if (kind == QLatin1String("blank_lines")) {
        f.kind = Kind::BlankLines;
    } else if (kind == QLatin1String("stall")) {
        f.kind = Kind::Stall;
    } else if (kind == QLatin1String("stall_mid")) {
        f.kind = Kind::StallMidAnswer;
    } else if (kind == QLatin1String("drop")) {
        f.kind = Kind::Drop;
    } else if (kind == QLatin1String("drop_mid")) {
        f.kind = Kind::DropMidAnswer;
    } else if (kind == QLatin1String("delay")) {
        f.kind = Kind::Delay;
        if (!(f.seconds > 0 && f.seconds <= 3600) && error)
            *error = QStringLiteral("fault \"delay\" needs \"seconds\" from above 0 to 3600");
    } else if (error) {
        *error = QStringLiteral("unknown fault \"%1\"").arg(kind);
    }
    return f;
}

// Depends on the type alone. telnetClosed does not change the answer: such a terminal still counts
// as a type with a console.
bool SimScenario::HasConsole() const
{
    return type == QLatin1String("KMA-RG") || type == QLatin1String("KMA-RG:rev.B");
}

// The single list of accepted names: Build checks "upgrade_fault" against it and prints it in the
// error text. Being a function-local static, it is built on first use and the returned reference
// stays valid afterwards.
const QStringList& SimScenario::UpgradeFaults()
{
    static const QStringList faults = {QStringLiteral("unpack_error"), QStringLiteral("incorrect_crc"),
                                       QStringLiteral("stage1_error"), QStringLiteral("tftp_timeout"),
                                       QStringLiteral("flash_stall")};
    return faults;
}

// Build rejects a type that is not listed here, so a new type needs an entry here as well as a
// default firmware and, further down, its own defaults and model name.
const QStringList& SimScenario::Types()
{
    static const QStringList types = {QStringLiteral("KMA-RG"),       QStringLiteral("KMA-RG:rev.B"),
                                      QStringLiteral("KMB-RG"),       QStringLiteral("KMB-RG:rev.B"),
                                      QStringLiteral("KMB-RG:rev.C"), QStringLiteral("KMB-2")};
    return types;
}

// Gives an empty text for an unknown type. Build checks the type first and therefore gets a real
// version.
QString SimScenario::DefaultFirmware(const QString& type)
{
    if (type == QLatin1String("KMA-RG"))
        return QStringLiteral("5.0.2");
    if (type == QLatin1String("KMA-RG:rev.B"))
        return QStringLiteral("3.13.5.0");
    if (type == QLatin1String("KMB-RG"))
        return QStringLiteral("2.2.1339");
    if (type == QLatin1String("KMB-RG:rev.B"))
        return QStringLiteral("2.8.4102");
    if (type == QLatin1String("KMB-RG:rev.C"))
        return QStringLiteral("3.0.5120");
    if (type == QLatin1String("KMB-2"))
        return QStringLiteral("2.2.2858");
    return QString();
}

// An empty or unreadable version counts as 0, which the comparisons in Build treat as old
// firmware.
int SimScenario::FirmwareMajor() const
{
    return VersionNumbers(firmware).value(0);
}

int SimScenario::FirmwareMinor() const
{
    return VersionNumbers(firmware).value(1);
}

bool SimScenario::IsKmaRg() const
{
    return type == QLatin1String("KMA-RG");
}

// Meant for KMB versions; it looks at the numbers and not at the type. "2.8.4102" and "3.0.5120"
// give 28, "2.2.2858" gives 222858 and "2.2.1339" gives 22.
int SimScenario::KmbGeneration() const
{
    const QList<int> v = VersionNumbers(firmware);
    const int major = v.value(0);
    const int minor = v.value(1);
    if (major > 2 || (major == 2 && minor == 8))
        return 28;
    // The third number decides here, and later builds count with 2858: "2.2.3000" gives 222858
    // too.
    return v.value(2) >= 2858 ? 222858 : 22;
}

// Three types have this style whatever their firmware says. For the others the firmware decides,
// so a "KMB-RG" given version 2.8.4102 changes to it as well.
bool SimScenario::RevBStyle() const
{
    if (type == QLatin1String("KMA-RG:rev.B") || type == QLatin1String("KMB-RG:rev.B") ||
        type == QLatin1String("KMB-RG:rev.C"))
        return true;
    // KMA-RG must be excluded before the generation is read: its default version 5.0.2 has a major
    // number above 2 and would otherwise pass as generation 28.
    return !IsKmaRg() && KmbGeneration() == 28;
}

// The order of the steps is the precedence: a later step overwrites an earlier one. Checking goes
// on after a bad key and a later error replaces an earlier one, so the returned text names the
// last problem found. On an error *out keeps its old content.
QString SimScenario::Build(const QString& typeIn, const QString& firmwareIn, const QJsonObject& keys, SimScenario* out)
{
    SimScenario s;
    // The argument wins; the "type" key counts only when the argument is empty. With neither, the
    // type stays empty and is refused just below.
    s.type = keys.contains(QStringLiteral("type")) && typeIn.isEmpty() ? keys.value(QStringLiteral("type")).toString()
                                                                       : typeIn;
    if (!Types().contains(s.type))
        return QStringLiteral("unknown terminal type \"%1\" (one of %2)")
            .arg(s.type, Types().join(QStringLiteral(", ")));
    // Argument first, then the key, then the type's default. This has to be settled before the
    // type defaults, because they compare the major and minor version.
    s.firmware = firmwareIn;
    if (s.firmware.isEmpty())
        s.firmware = keys.value(QStringLiteral("firmware")).toString();
    if (s.firmware.isEmpty())
        s.firmware = DefaultFirmware(s.type);

    // The same environment settings the wizard reads, so both ends agree on the passwords.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Read before the keys, so a password in the scenario beats the environment, and the
    // environment beats the struct's default. An unset variable leaves that default alone.
    if (env.contains(QStringLiteral("KM_WEB_USER_PASSWORD")))
        s.userPassword = env.value(QStringLiteral("KM_WEB_USER_PASSWORD"));
    if (env.contains(QStringLiteral("KM_WEB_ADMIN_PASSWORD")))
        s.adminPassword = env.value(QStringLiteral("KM_WEB_ADMIN_PASSWORD"));
    // The two console types differ in account name and in the variable that holds the password.
    // Other types keep both texts empty unless the keys set them.
    if (s.type == QLatin1String("KMA-RG")) {
        s.telnetUser = QStringLiteral("root");
        s.telnetPassword = env.value(QStringLiteral("KM_TELNET_ROOT_PASSWORD"), QStringLiteral("zebrafountain"));
    } else if (s.type == QLatin1String("KMA-RG:rev.B")) {
        s.telnetUser = QStringLiteral("admin");
        s.telnetPassword = env.value(QStringLiteral("KM_TELNET_ADMIN_PASSWORD"), QStringLiteral("lemonpie"));
        // Its console is open from the factory: no web form switches it.
        s.lanTelnet = true;
    }

    // Type defaults.
    if (s.type == QLatin1String("KMA-RG")) {
        s.adminAccount = false;
        // Either number is enough: 5.0.2 is newer by its major number, while 3.13.5 is not, as 13
        // is below 2000. Exactly one of the two markers is on by default; the "settings_markers"
        // key can give any combination.
        const bool newer = s.FirmwareMinor() >= 2000 || s.FirmwareMajor() >= 5;
        s.netServicesMarker = newer;
        s.telnetMarker = !newer;
    } else if (s.type == QLatin1String("KMB-2")) {
        // With these defaults the derived model name becomes "KMB-2 7700", without the W.
        s.wifi = false;
        s.phonePorts = 0;
        s.telephony = false;
    } else if (s.type == QLatin1String("KMB-RG:rev.C")) {
        s.phonePorts = 4;
    }
    if (!s.IsKmaRg() && s.type != QLatin1String("KMA-RG:rev.B"))
        s.devinfoNotFound = s.FirmwareMajor() >= 3;

    QString error;
    // A missing key keeps the value set so far, which is how the defaults survive. A key of the
    // wrong JSON type, null included, reports an error and leaves the target untouched; there is
    // no conversion, so "true" in quotes or 1 is refused.
    auto flag = [&](const char* name, bool& target) {
        const QString key = QString::fromLatin1(name);
        if (!keys.contains(key))
            return;
        if (!keys.value(key).isBool())
            error = Bad(key, QStringLiteral("needs true or false"));
        else
            target = keys.value(key).toBool();
    };
    // Same rules as flag, for texts. An empty text is a value of its own and replaces the default.
    auto text = [&](const char* name, QString& target) {
        const QString key = QString::fromLatin1(name);
        if (!keys.contains(key))
            return;
        if (!keys.value(key).isString())
            error = Bad(key, QStringLiteral("needs a text"));
        else
            target = keys.value(key).toString();
    };
    flag("wifi", s.wifi);
    if (keys.contains(QStringLiteral("phone_ports"))) {
        // The fallback -1 lies outside the allowed values, so a text, null or 2.5 is reported by
        // the same test as a wrong number.
        const int n = keys.value(QStringLiteral("phone_ports")).toInt(-1);
        if (n != 0 && n != 2 && n != 4)
            error = Bad(QStringLiteral("phone_ports"), QStringLiteral("needs 0, 2 or 4"));
        s.phonePorts = n;
    }
    flag("telephony", s.telephony);
    text("model", s.model);
    text("serial", s.serial);
    text("mac", s.mac);
    // Zero steps make NextMac a pure format check, and its result is dropped: the address is kept
    // in the letter case given. An empty address is let through.
    if (!s.mac.isEmpty() && NextMac(s.mac, 0).isEmpty())
        error = Bad(QStringLiteral("mac"), QStringLiteral("needs six hex pairs, e.g. 02:4B:4D:00:00:01"));
    flag("user_pppoe", s.userPppoe);
    flag("user_voice", s.userVoice);
    flag("user_port_mapping", s.userPortMapping);
    if (keys.contains(QStringLiteral("pppoe_link"))) {
        const QString link = keys.value(QStringLiteral("pppoe_link")).toString();
        if (link != QLatin1String("up") && link != QLatin1String("down"))
            error = Bad(QStringLiteral("pppoe_link"), QStringLiteral("needs \"up\" or \"down\""));
        // A value other than the two words also lands here as false, but the error set above keeps
        // it from reaching the caller.
        s.pppoeLinkUp = link == QLatin1String("up");
    }
    flag("devinfo_not_found", s.devinfoNotFound);
    text("user_name", s.userName);
    text("user_password", s.userPassword);
    flag("admin_account", s.adminAccount);
    text("admin_name", s.adminName);
    text("admin_password", s.adminPassword);
    if (keys.contains(QStringLiteral("settings_markers"))) {
        // The array replaces both defaults at once: ["telnet"] turns the telnet marker on and the
        // netservices marker off, and an empty array turns off both.
        const QJsonArray markers = keys.value(QStringLiteral("settings_markers")).toArray();
        s.netServicesMarker = markers.contains(QStringLiteral("netservices"));
        s.telnetMarker = markers.contains(QStringLiteral("telnet"));
    }
    // The comparison is exact: "en" selects the English line and any other value the other one.
    if (keys.contains(QStringLiteral("version_marker")))
        s.englishVersionMarker = keys.value(QStringLiteral("version_marker")).toString() == QLatin1String("en");
    flag("lan_telnet", s.lanTelnet);
    text("pppoe_suffix", s.pppoeSuffix);
    if (keys.contains(QStringLiteral("session_key_form"))) {
        // 0, which stands for each page's own form, cannot be asked for by number; leaving the key
        // out keeps it.
        s.keyForm = keys.value(QStringLiteral("session_key_form")).toInt(-1);
        if (s.keyForm < 1 || s.keyForm > 7)
            error = Bad(QStringLiteral("session_key_form"), QStringLiteral("needs 1 to 7"));
    }
    // A missing key gives an empty object, so the loop does nothing. The page path is stored as
    // written, unlike the fault paths further down, which lose their leading slashes.
    const QJsonObject forms = keys.value(QStringLiteral("session_key_forms")).toObject();
    for (auto it = forms.begin(); it != forms.end(); ++it) {
        const int form = it.value().toInt(-1);
        if (form < 1 || form > 7)
            error = Bad(QStringLiteral("session_key_forms"), QStringLiteral("needs 1 to 7 for \"%1\"").arg(it.key()));
        s.keyForms.insert(it.key(), form);
    }
    if (keys.contains(QStringLiteral("session_key_refusal"))) {
        s.keyRefusalStatus = keys.value(QStringLiteral("session_key_refusal")).toInt(-1);
        // 200 is allowed beside the error statuses because a refusal may also come as an error
        // page with a success status.
        if (s.keyRefusalStatus != 200 && (s.keyRefusalStatus < 400 || s.keyRefusalStatus > 599))
            error = Bad(QStringLiteral("session_key_refusal"), QStringLiteral("needs 200 or an error status"));
    }
    if (keys.contains(QStringLiteral("reboot_seconds"))) {
        // Zero is valid and means no waiting time. The fallback -1 turns a value that is not a
        // number into the same error as a negative one.
        s.rebootSeconds = keys.value(QStringLiteral("reboot_seconds")).toDouble(-1);
        if (s.rebootSeconds < 0)
            error = Bad(QStringLiteral("reboot_seconds"), QStringLiteral("needs a number of seconds"));
    }
    text("telnet_user", s.telnetUser);
    text("telnet_password", s.telnetPassword);
    flag("telnet_closed", s.telnetClosed);
    text("upgrade_fault", s.upgradeFault);
    // Empty means that the update goes well, so it is not checked against the list.
    if (!s.upgradeFault.isEmpty() && !UpgradeFaults().contains(s.upgradeFault))
        error = Bad(QStringLiteral("upgrade_fault"), QStringLiteral("needs one of ") + UpgradeFaults().join(u' '));
    if (keys.contains(QStringLiteral("flash_seconds"))) {
        s.flashSeconds = keys.value(QStringLiteral("flash_seconds")).toDouble(-1);
        if (s.flashSeconds < 0)
            error = Bad(QStringLiteral("flash_seconds"), QStringLiteral("needs a number of seconds"));
    }
    // Read as a double because a size such as 3000000000 does not fit an int. A value that is not
    // a number keeps the default size.
    if (keys.contains(QStringLiteral("oversized_bytes")))
        s.oversizedBytes = qint64(keys.value(QStringLiteral("oversized_bytes")).toDouble(s.oversizedBytes));
    const QJsonObject faults = keys.value(QStringLiteral("faults")).toObject();
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        // Fresh for each entry, because Parse leaves the text alone on success and an old error
        // would otherwise be reported for the next page.
        QString faultError;
        const SimFault f = SimFault::Parse(it.value(), &faultError);
        if (!faultError.isEmpty())
            error = Bad(QStringLiteral("faults"), faultError);
        QString path = it.key();
        // "/pmap.html" and "pmap.html" must become the same map key, since the map holds paths
        // without a leading slash. If both are given, the one handled later replaces the other.
        // "*" passes unchanged.
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        s.faults.insert(path, f);
    }
    // A key read above must also be listed here, or scenarios that use it are refused. "address",
    // "port", "journal" and "terminals" are listed although Build does not read them, because they
    // may stand in the same JSON object.
    static const QStringList known = {QStringLiteral("type"),
                                      QStringLiteral("firmware"),
                                      QStringLiteral("model"),
                                      QStringLiteral("serial"),
                                      QStringLiteral("mac"),
                                      QStringLiteral("wifi"),
                                      QStringLiteral("phone_ports"),
                                      QStringLiteral("telephony"),
                                      QStringLiteral("user_pppoe"),
                                      QStringLiteral("user_voice"),
                                      QStringLiteral("user_port_mapping"),
                                      QStringLiteral("pppoe_link"),
                                      QStringLiteral("devinfo_not_found"),
                                      QStringLiteral("user_name"),
                                      QStringLiteral("user_password"),
                                      QStringLiteral("admin_account"),
                                      QStringLiteral("admin_name"),
                                      QStringLiteral("admin_password"),
                                      QStringLiteral("settings_markers"),
                                      QStringLiteral("version_marker"),
                                      QStringLiteral("lan_telnet"),
                                      QStringLiteral("pppoe_suffix"),
                                      QStringLiteral("session_key_form"),
                                      QStringLiteral("session_key_forms"),
                                      QStringLiteral("session_key_refusal"),
                                      QStringLiteral("reboot_seconds"),
                                      QStringLiteral("oversized_bytes"),
                                      QStringLiteral("telnet_user"),
                                      QStringLiteral("telnet_password"),
                                      QStringLiteral("telnet_closed"),
                                      QStringLiteral("upgrade_fault"),
                                      QStringLiteral("flash_seconds"),
                                      QStringLiteral("faults"),
                                      QStringLiteral("address"),
                                      QStringLiteral("port"),
                                      QStringLiteral("journal"),
                                      QStringLiteral("terminals")};
    // Catches misspelled keys, which would otherwise leave a default in place without notice. As
    // this check comes last, its error replaces one found earlier.
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (!known.contains(it.key()))
            error = Bad(it.key(), QStringLiteral("unknown key"));
    if (!error.isEmpty())
        return error;

    // Derived only now, because the keys may have changed the port count and the WiFi flag. With 2
    // ports and WiFi, KMA-RG becomes "KMA-RG 7702W" and its rev.B "KMA-RG-7702-W"; the default
    // rev.C of KMB-RG, with 4 ports, becomes "KMB-RG-C 7704W".
    if (s.model.isEmpty()) {
        const QString ports = QStringLiteral("770%1").arg(s.phonePorts);
        if (s.type == QLatin1String("KMA-RG"))
            s.model = QStringLiteral("KMA-RG %1%2").arg(ports, s.wifi ? QStringLiteral("W") : QString());
        else if (s.type == QLatin1String("KMA-RG:rev.B"))
            s.model = QStringLiteral("KMA-RG-%1%2").arg(ports, s.wifi ? QStringLiteral("-W") : QString());
        else if (s.type == QLatin1String("KMB-RG"))
            s.model = QStringLiteral("KMB-RG %1%2").arg(ports, s.wifi ? QStringLiteral("W") : QString());
        else if (s.type == QLatin1String("KMB-RG:rev.B"))
            s.model = QStringLiteral("KMB-RG-B %1%2").arg(ports, s.wifi ? QStringLiteral("W") : QString());
        else if (s.type == QLatin1String("KMB-RG:rev.C"))
            s.model = QStringLiteral("KMB-RG-C %1%2").arg(ports, s.wifi ? QStringLiteral("W") : QString());
        else
            s.model = QStringLiteral("KMB-2 %1%2").arg(ports, s.wifi ? QStringLiteral("W") : QString());
    }
    *out = s;
    return QString();
}

QString SimScenario::KeysHelp()
{
    return QStringLiteral(
        "Scenario keys (JSON object; a file may instead hold {\"terminals\": [ {...}, ... ]},\n"
        "each object with \"type\", \"address\", \"port\", \"journal\" and the keys below):\n"
        "  firmware            version text, e.g. \"5.0.2\", \"3.13.5.0\", \"2.2.1339\", \"2.2.2858\", \"2.8.4102\", "
        "\"3.0.5120\"\n"
        "  model               model name shown on the information pages (default from type, wifi, phone_ports)\n"
        "  serial              serial number the information pages show (default \"VRN0A0000001\")\n"
        "  mac                 MAC address the information pages show (default \"02:4B:4D:00:00:01\")\n"
        "  wifi                true/false: WiFi model\n"
        "  phone_ports         0, 2 or 4\n"
        "  telephony           true/false: SIP/PBX markers and voip_enabled\n"
        "  user_pppoe, user_voice, user_port_mapping\n"
        "                      true/false: what the user web account may configure\n"
        "  pppoe_link          \"up\" or \"down\": PPPoE connection state on the status pages\n"
        "  devinfo_not_found   true/false: devinfo.cmd answers the user account with \"404 Not Found\"\n"
        "                      (default true for KMB firmware 3.x)\n"
        "  user_name, user_password, admin_name, admin_password\n"
        "                      web accounts (defaults user/pear, admin/gravy, or KM_WEB_USER_PASSWORD,\n"
        "                      KM_WEB_ADMIN_PASSWORD)\n"
        "  admin_account       true/false: the admin account exists (default false for KMA-RG)\n"
        "  settings_markers    KMA-RG system-settings.sh markers: [\"netservices\", \"telnet\"]\n"
        "  version_marker      KMA-RG version line: \"ru\" (Версия прошивки) or \"en\" (Firmware version)\n"
        "  lan_telnet          true/false: LAN telnet on at start\n"
        "  pppoe_suffix        suffix of the pppoeusr.cmd parameter names (default \"1\")\n"
        "  session_key_form    1..7: the form every key-bearing page uses\n"
        "  session_key_forms   {\"pmap.html\": 6, ...}: form per page\n"
        "  session_key_refusal status of a refused key: 403 (default) or 200 (error page)\n"
        "  reboot_seconds      time the terminal is unreachable after a reboot (scaled by the time scale)\n"
        "  oversized_bytes     size of an \"oversized\" page\n"
        "  telnet_user, telnet_password\n"
        "                      telnet account of KMA-RG (root/zebrafountain) and KMA-RG:rev.B (admin/lemonpie),\n"
        "                      or KM_TELNET_ROOT_PASSWORD, KM_TELNET_ADMIN_PASSWORD\n"
        "  telnet_closed       true: the telnet console never opens (KMA-RG: not even after the web forms\n"
        "                      switched LAN telnet on and the terminal rebooted)\n"
        "  upgrade_fault       what goes wrong with a firmware update over telnet:\n"
        "                      \"unpack_error\"  the fetched firmware archive does not unpack (KMA-RG)\n"
        "                      \"incorrect_crc\" the upgrader ends with \"Incorrect CRC\" before flashing (KMA-RG)\n"
        "                      \"stage1_error\"  the flash fails: \"stage 1: Error upgrading firmware\" (KMA-RG)\n"
        "                      \"tftp_timeout\"  the loader reports \"tftp: timeout\" without fetching (rev.B)\n"
        "                      \"flash_stall\"   the terminal falls silent while writing its flash\n"
        "  flash_seconds       time the terminal writes its flash (default 20, scaled by the time scale)\n"
        "  faults              {\"page path or *\": fault or {\"kind\": fault, \"times\": n}}, fault one of\n"
        "                      401, 404 (any error status), \"not_found_text\", \"garbled\", \"oversized\",\n"
        "                      \"blank_lines\", \"stall\", \"stall_mid\", \"drop\", \"drop_mid\";\n"
        "                      {\"kind\": \"delay\", \"seconds\": s} answers whole after s seconds (scaled)\n");
}

// "VRN0A0000001" with 1 step gives "VRN0A0000002": the count covers the digits after the last
// letter, and the text before them stays as it is.
QString SimScenario::NextSerial(const QString& serial, int steps)
{
    // The trailing digits count up, keeping their width.
    qsizetype digits = 0;
    // Counts digits from the end. The size test comes first, so an empty or all-digit serial does
    // not read before its start.
    while (digits < serial.size() && serial.at(serial.size() - 1 - digits).isDigit())
        ++digits;
    // Without trailing digits there is nothing to count up, so the step number is appended: "ABC"
    // with 2 steps gives "ABC2".
    if (digits == 0)
        return serial + QString::number(steps);
    const qint64 number = serial.right(digits).toLongLong() + steps;
    // The width is a minimum: "A09" goes to "A10", while "A99" grows to "A100" and does not wrap.
    return serial.left(serial.size() - digits) + QStringLiteral("%1").arg(number, int(digits), 10, QLatin1Char('0'));
}

// Returns an empty text for a malformed address, which Build relies on. A good one comes back in
// upper case, even with 0 steps.
QString SimScenario::NextMac(const QString& mac, int steps)
{
    const QStringList parts = mac.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return QString();
    quint64 value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        // The length test refuses "2" or "002", which would parse as hex numbers but are not
        // pairs.
        if (!ok || part.size() != 2)
            return QString();
        // The first pair ends up in the highest of the 48 bits, so adding steps counts in the last
        // pair and carries leftwards: 02:4B:4D:00:00:FF plus 1 gives 02:4B:4D:00:01:00.
        value = (value << 8) | byte;
    }
    // The mask keeps 48 bits, so FF:FF:FF:FF:FF:FF plus 1 wraps to all zeros. It also makes
    // negative steps count down, as their unsigned form wraps around in the same way.
    value = (value + quint64(steps)) & 0xffffffffffffull;
    QStringList out;
    // Runs from the highest byte to the lowest to restore the written order; the zero fill keeps
    // each pair two digits wide.
    for (int i = 5; i >= 0; --i)
        out << QStringLiteral("%1").arg((value >> (8 * i)) & 0xff, 2, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(':'));
}
