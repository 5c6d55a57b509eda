#include "core/configure/choices/ChoicesFile.h"

#include "core/diag/PrintableText.h"
#include "core/session/PageChain.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoiceRules.h"
#include "core/configure/choices/ConfigChoices.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>

using ChoiceRules::PortPair;

QString ChoicesProblem::Text() const
{
    if (line > 0)
        return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(reason);
    return QStringLiteral("%1: %2").arg(file, reason);
}

namespace {

const QString kWifiSecName = QStringLiteral("WifiSecName");

struct PortKeys
{
    PortPair pair;
    QString min;
    QString max;
};

const std::array<PortKeys, 3>& PortKeyTable()
{
    static const std::array<PortKeys, 3> table{{
        {PortPair::Torrent, QStringLiteral("TorrentPortMin"), QStringLiteral("TorrentPortMax")},
        {PortPair::DcTcp, QStringLiteral("DcTcpPortMin"), QStringLiteral("DcTcpPortMax")},
        {PortPair::DcUdp, QStringLiteral("DcUdpPortMin"), QStringLiteral("DcUdpPortMax")},
    }};
    return table;
}

QString Numbered(const char* base, int n)
{
    return QString::fromLatin1(base) + QString::number(n);
}

// The longest values the terminals' forms hold, for the texts with no limit of their own on the pages.
int MaxLength(const QString& key)
{
    if (key == QLatin1String("PppoeLogin") || key == QLatin1String("PppoePass"))
        return ChoicesFile::PppoeMaxLength;
    if (key.startsWith(QLatin1String("PhonePass")))
        return ChoicesFile::SipPassMaxLength;
    if (key == QLatin1String("SipDomain"))
        return ChoicesFile::SipDomainMaxLength;
    return 0;
}

// Checks a value on its own, as the control that takes it would; empty when it is good.
QString ValueProblem(const QString& key, const QString& value)
{
    // No form takes a control character (NUL, ESC, CR, DEL...): in a query or a form it would change
    // what the terminal reads, in a terminal's console what it shows.
    for (const QChar c : value)
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("управляющий символ (код %1) недопустим").arg(c.unicode());
    if (const int max = MaxLength(key); max > 0 && value.size() > max)
        return QStringLiteral("не длиннее %1 символов").arg(max);
    auto oneOf = [&value](int count) {
        for (int i = 0; i < count; ++i)
            if (value == QString::number(i))
                return true;
        return false;
    };
    if (key.startsWith(QLatin1String("LanRole")))
        return oneOf(3) ? QString() : QStringLiteral("допустимы значения 0 (ПК), 1 (STB), 2 (VoIP)");
    if (key.startsWith(QLatin1String("PhoneRole")))
        return oneOf(2) ? QString() : QStringLiteral("допустимы значения 0 (X), 1 (Тел)");
    if (key.startsWith(QLatin1String("PhoneNumber")))
        return ChoiceRules::IsPhoneNumberText(value) ? QString() : QStringLiteral("номер: только цифры, не более 10");
    if (key == QLatin1String("WifiOn"))
        return oneOf(2) ? QString() : QStringLiteral("допустимы значения 0 и 1");
    if (key == QLatin1String("WifiSecMode"))
        return oneOf(5) ? QString()
                        : QStringLiteral("допустимы значения 0 (Выкл), 1 (WEP), 2 (WPA), 3 (WPA2), 4 (WPA и WPA2)");
    if (key == QLatin1String("Ssid")) {
        if (value.size() > ChoiceRules::SsidMaxLength)
            return ChoiceRules::SsidTooLongText;
        return ChoiceRules::IsWifiNameValid(value) ? QString() : ChoiceRules::WifiNameErrorText;
    }
    for (const PortKeys& p : PortKeyTable()) {
        if (key == p.min)
            return value.isEmpty() || ChoiceRules::IsPortMinInRange(value) ? QString()
                                                                           : ChoiceRules::PortMessage(p.pair, false);
        if (key == p.max)
            return value.isEmpty() || ChoiceRules::IsPortMaxInRange(value) ? QString()
                                                                           : ChoiceRules::PortMessage(p.pair, true);
    }
    return {};
}

bool IsKmbRgFamily(const QString& devType)
{
    return devType == DevTypes::KmbRg || devType == DevTypes::KmbRgRevB || devType == DevTypes::KmbRgRevC;
}

bool IsKmaType(const QString& devType)
{
    return devType == DevTypes::KmaRg || devType == DevTypes::KmaRgRevB;
}

// Whether the type offers a LAN port's role at all (1-based port).
bool LanRoleOffered(const TDevice& d, const QString& devType, int port)
{
    if (IsKmaType(devType))
        return port >= 2;
    if (IsKmbRgFamily(devType))
        return d.UsePortRoles;
    return false;
}

bool PhoneRolesOffered(const TDevice& d, const QString& devType)
{
    return d.HasPhone && devType != DevTypes::Kmb2;
}

// Page 11 as it is shown: each minimum written into its field runs the field's change, which copies a
// valid minimum into the maximum.
void ShowPortsPage(TDevice& d)
{
    for (const PortKeys& p : PortKeyTable()) {
        const QString min = ConfigChoices::PortMin(d, p.pair);
        if (min.isEmpty())
            continue;
        if (ConfigChoices::PortMinChanged(d, p.pair, min).copyToMax)
            ConfigChoices::PortMaxChanged(d, p.pair, min);
    }
}

} // namespace

QList<int> VisitedConfigPages(const TDevice& device, const QString& devType)
{
    return ConfigurationWalk(device, devType);
}

void ApplyUntouchedPages(TDevice& device, const QString& devType)
{
    const QList<int> pages = VisitedConfigPages(device, devType);
    for (int page : pages) {
        switch (page) {
        case 7:
            ConfigChoices::PortRolesShown(device, devType, ConfigChoices::DesignPortBoxes(PortLayoutFor(devType)));
            break;
        case 8:
            ConfigChoices::PppoeShown(device, ChoiceRules::PppoeLoginPlaceholder, ChoiceRules::PppoePassPlaceholder);
            break;
        case 9:
            ConfigChoices::PhonesShown(device, devType);
            break;
        case 11:
            ShowPortsPage(device);
            break;
        default:
            break; // the WiFi page writes nothing until a control is used
        }
    }
}

const QStringList& ChoicesFile::Keys()
{
    static const QStringList keys = [] {
        QStringList k;
        for (int i = 1; i <= 4; ++i)
            k << Numbered("LanRole", i);
        k << QStringLiteral("PhoneRole1") << QStringLiteral("PhoneRole2");
        k << QStringLiteral("PppoeLogin") << QStringLiteral("PppoePass");
        k << QStringLiteral("PhoneNumber1") << QStringLiteral("PhonePass1") << QStringLiteral("PhoneNumber2")
          << QStringLiteral("PhonePass2") << QStringLiteral("SipDomain");
        k << QStringLiteral("WifiOn") << QStringLiteral("Ssid") << QStringLiteral("WifiSecMode")
          << QStringLiteral("WifiKey");
        for (const PortKeys& p : PortKeyTable())
            k << p.min << p.max;
        return k;
    }();
    return keys;
}

ChoicesFile ChoicesFile::Read(const QString& path)
{
    ChoicesFile refused;
    refused.file_ = path;
    const auto refuse = [&refused, &path](const QString& reason) {
        refused.errors_ << ChoicesProblem{path, 0, reason};
        return refused;
    };
    // Only a regular file (a link to one is followed): a FIFO would block the read, a device never end it.
    const QFileInfo info(path);
    if (!info.exists())
        return refuse(QStringLiteral("файл не найден"));
    if (!info.isFile())
        return refuse(QStringLiteral("это не обычный файл"));
    if (info.size() > MaxFileBytes)
        return refuse(QStringLiteral("файл больше %1 КиБ").arg(MaxFileBytes / 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("не удалось прочитать файл: ") + file.errorString());
    // The file may have grown since it was looked at: read no more than one byte past the limit.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        return refuse(QStringLiteral("файл больше %1 КиБ").arg(MaxFileBytes / 1024));
    ChoicesFile result = Parse(bytes, path);
    if (result.Ok() && result.entries_.isEmpty())
        result.errors_ << ChoicesProblem{path, 0, QStringLiteral("нечего записывать: в файле нет ни одного ключа")};
    return result;
}

ChoicesFile::Outcome ChoicesFile::CheckForType(const QString& devType) const
{
    TDevice d = TypeWideDevice(devType);
    return ApplyTo(d, devType);
}

TDevice ChoicesFile::TypeWideDevice(const QString& devType)
{
    // Everything the type can offer; identification decides what a given terminal takes.
    TDevice d;
    d.HasPhone = devType != DevTypes::Kmb2;
    d.HasWifi = devType != DevTypes::Kmb2;
    d.UseInternet = true;
    d.UseP2p = true;
    d.UsePortRoles = IsKmbRgFamily(devType);
    d.WifiSecMode = 3;
    return d;
}

ChoicesFile ChoicesFile::Parse(const QByteArray& bytes, const QString& fileName)
{
    ChoicesFile result;
    result.file_ = fileName;
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QList<QByteArray> lines = text.split('\n');
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i) + 1;
        QByteArray raw = lines[i];
        if (raw.endsWith('\r'))
            raw.chop(1);
        auto fail = [&](const QString& reason) { result.errors_ << ChoicesProblem{fileName, lineNo, reason}; };
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = decoder(raw);
        if (decoder.hasError()) {
            fail(QStringLiteral("текст не в кодировке UTF-8"));
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            fail(QStringLiteral("строка не вида Ключ=Значение"));
            continue;
        }
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == kWifiSecName) {
            fail(QStringLiteral("WifiSecName следует за WifiSecMode и не задаётся"));
            continue;
        }
        if (!Keys().contains(key)) {
            fail(QStringLiteral("неизвестный ключ «%1»").arg(key));
            continue;
        }
        if (seen.contains(key)) {
            fail(QStringLiteral("ключ %1 уже задан в строке %2").arg(key).arg(seen.value(key)));
            continue;
        }
        seen.insert(key, lineNo);
        const QString problem = ValueProblem(key, value);
        if (!problem.isEmpty()) {
            fail(QStringLiteral("%1: %2").arg(key, problem));
            continue;
        }
        result.entries_ << ChoiceEntry{key, value, lineNo};
    }
    return result;
}

std::optional<ChoiceEntry> ChoicesFile::Find(const QString& key) const
{
    for (const ChoiceEntry& e : entries_)
        if (e.key == key)
            return e;
    return std::nullopt;
}

ChoicesFile::Outcome ChoicesFile::ApplyTo(TDevice& device, const QString& devType) const
{
    Outcome out;
    if (!Ok()) {
        out.errors = errors_;
        return out;
    }
    TDevice d = device;
    const QList<int> pages = VisitedConfigPages(d, devType);
    auto visited = [&pages](int page) { return pages.contains(page); };
    auto entry = [this](const QString& key) { return Find(key); };
    auto ignore = [&](const ChoiceEntry& e, const QString& why) {
        out.warnings << ChoicesProblem{file_, e.line, QStringLiteral("%1 пропущен: %2").arg(e.key, why)};
    };
    auto error = [&](int line, const QString& reason) { out.errors << ChoicesProblem{file_, line, reason}; };
    const QString pageSkipped = QStringLiteral("страница не показывается этому терминалу");

    // Port roles.
    ConfigChoices::PortRolesShown(d, devType, ConfigChoices::DesignPortBoxes(PortLayoutFor(devType)));
    for (int port = 1; port <= 4; ++port) {
        if (const auto e = entry(Numbered("LanRole", port))) {
            if (LanRoleOffered(d, devType, port))
                ConfigChoices::LanBoxChanged(d, port - 1, e->value.toInt());
            else
                ignore(*e, QStringLiteral("роль этого порта LAN не меняется у этого терминала"));
        }
    }
    for (int port = 1; port <= 2; ++port) {
        if (const auto e = entry(Numbered("PhoneRole", port))) {
            if (PhoneRolesOffered(d, devType))
                ConfigChoices::PhoneBoxChanged(d, port - 1, e->value.toInt());
            else
                ignore(*e, QStringLiteral("телефония у этого терминала не настраивается"));
        }
    }

    // Internet login: an empty field is left with its placeholder.
    if (visited(8))
        ConfigChoices::PppoeShown(d, ChoiceRules::PppoeLoginPlaceholder, ChoiceRules::PppoePassPlaceholder);
    if (const auto e = entry(QStringLiteral("PppoeLogin"))) {
        if (visited(8))
            ConfigChoices::PppoeLoginChanged(d,
                                             ChoiceRules::TextAfterLeave(e->value, ChoiceRules::PppoeLoginPlaceholder));
        else
            ignore(*e, pageSkipped);
    }
    if (const auto e = entry(QStringLiteral("PppoePass"))) {
        if (visited(8))
            ConfigChoices::PppoePassChanged(d,
                                            ChoiceRules::TextAfterLeave(e->value, ChoiceRules::PppoePassPlaceholder));
        else
            ignore(*e, pageSkipped);
    }

    // Telephony.
    const bool phonesPage = visited(9) && devType != DevTypes::Kmb2;
    if (visited(9))
        ConfigChoices::PhonesShown(d, devType);
    for (int port = 1; port <= 2; ++port) {
        const bool used = phonesPage && d.PhoneRole[port - 1] != 0;
        const QString why = phonesPage ? QStringLiteral("порт не используется (PhoneRole%1=0)").arg(port) : pageSkipped;
        if (const auto e = entry(Numbered("PhoneNumber", port))) {
            if (used)
                ConfigChoices::PhoneNumberChanged(d, port - 1, e->value);
            else
                ignore(*e, why);
        }
        if (const auto e = entry(Numbered("PhonePass", port))) {
            if (used)
                ConfigChoices::PhonePassChanged(d, port - 1, e->value);
            else
                ignore(*e, why);
        }
    }
    const bool anyPhoneUsed = phonesPage && (d.PhoneRole[0] != 0 || d.PhoneRole[1] != 0);
    if (const auto e = entry(QStringLiteral("SipDomain"))) {
        if (anyPhoneUsed)
            ConfigChoices::SipDomainChanged(d, e->value);
        else
            ignore(*e, phonesPage ? QStringLiteral("ни один телефонный порт не используется") : pageSkipped);
    }
    if (anyPhoneUsed && !ConfigChoices::PhonesNextVisible(d)) {
        QStringList missing;
        if (d.SipDomain.isEmpty())
            missing << QStringLiteral("SipDomain");
        int line = 0;
        for (int port = 1; port <= 2; ++port) {
            if (d.PhoneRole[port - 1] == 0)
                continue;
            if (d.PhoneNumber[port - 1].isEmpty())
                missing << Numbered("PhoneNumber", port);
            if (d.PhonePass[port - 1].isEmpty())
                missing << Numbered("PhonePass", port);
            if (line == 0)
                if (const auto role = entry(Numbered("PhoneRole", port)))
                    line = role->line;
        }
        error(line,
              QStringLiteral("для используемого телефонного порта не заданы: ") + missing.join(QStringLiteral(", ")));
    }

    // WiFi.
    const bool wifiPage = visited(10) && devType != DevTypes::Kmb2;
    const auto wifiOn = entry(QStringLiteral("WifiOn"));
    if (wifiOn) {
        if (!wifiPage)
            ignore(*wifiOn, pageSkipped);
        else if (wifiOn->value == QLatin1String("1") && !d.WifiOn)
            ConfigChoices::WifiSwitchedOn(d);
        else if (wifiOn->value == QLatin1String("0") && d.WifiOn)
            ConfigChoices::WifiSwitchedOff(d);
    }
    const bool wifiFields = wifiPage && d.WifiOn;
    const QString wifiOff = wifiPage ? QStringLiteral("WiFi выключен (WifiOn=0)") : pageSkipped;
    const auto mode = entry(QStringLiteral("WifiSecMode"));
    if (mode) {
        if (wifiFields)
            ConfigChoices::WifiModeChosen(d, mode->value.toInt());
        else
            ignore(*mode, wifiOff);
    }
    const auto ssid = entry(QStringLiteral("Ssid"));
    if (ssid) {
        if (wifiFields)
            ConfigChoices::SsidLeft(d, ssid->value);
        else
            ignore(*ssid, wifiOff);
    }
    const auto key = entry(QStringLiteral("WifiKey"));
    if (key) {
        if (!wifiFields)
            ignore(*key, wifiOff);
        else if (d.WifiSecMode == 0)
            ignore(*key, QStringLiteral("шифрование выключено (WifiSecMode=0)"));
        else
            ConfigChoices::WifiKeyChanged(d, key->value);
    }
    const int wifiOnLine = wifiOn ? wifiOn->line : 0;
    if (wifiFields && !ChoiceRules::IsWifiInputValid(d.WifiSecMode, d.Ssid, d.WifiKey)) {
        if (d.Ssid.isEmpty())
            error(ssid ? ssid->line : wifiOnLine, QStringLiteral("Ssid: не задано имя сети"));
        else if (!ChoiceRules::IsWifiNameValid(d.Ssid))
            error(ssid ? ssid->line : wifiOnLine, QStringLiteral("Ssid: ") + ChoiceRules::WifiNameErrorText);
        else
            error(key ? key->line : wifiOnLine,
                  QStringLiteral("WifiKey: ") + ChoiceRules::WifiKeyRuleText(d.WifiSecMode));
    }

    // Forwarded ports.
    const bool portsPage = visited(11) && d.UseP2p;
    if (visited(11))
        ShowPortsPage(d);
    for (const PortKeys& p : PortKeyTable()) {
        const auto min = entry(p.min);
        const auto max = entry(p.max);
        if (!portsPage) {
            const QString why =
                visited(11) ? QStringLiteral("проброс портов у этого терминала не настраивается") : pageSkipped;
            if (min)
                ignore(*min, why);
            if (max)
                ignore(*max, why);
            continue;
        }
        if (min && ConfigChoices::PortMinChanged(d, p.pair, min->value).copyToMax)
            ConfigChoices::PortMaxChanged(d, p.pair, min->value);
        if (max)
            ConfigChoices::PortMaxChanged(d, p.pair, max->value);
        const QString& minText = ConfigChoices::PortMin(d, p.pair);
        const QString& maxText = ConfigChoices::PortMax(d, p.pair);
        if (!ChoiceRules::IsPortPairComplete(minText, maxText)) {
            // Blame the field that is missing, or the maximum when it lies below the minimum.
            const bool blameMax = !minText.isEmpty();
            const auto& blamed = blameMax ? (max ? max : min) : (min ? min : max);
            const QString why = minText.isEmpty() || maxText.isEmpty() ? QStringLiteral("диапазон задан не полностью")
                                                                       : QStringLiteral("max меньше min");
            error(blamed ? blamed->line : 0,
                  QStringLiteral("%1 (%2)").arg(ChoiceRules::PortMessage(p.pair, blameMax), why));
        }
    }

    // Values the terminal would store changed (KMA-RG keeps one byte per character).
    for (const char* key : {"PppoeLogin", "PppoePass", "PhonePass1", "PhonePass2", "SipDomain"}) {
        if (const auto e = entry(QLatin1String(key))) {
            const QString problem = ChoiceRules::TerminalCharsProblem(devType, e->value);
            if (!problem.isEmpty())
                error(e->line, QStringLiteral("%1: %2").arg(e->key, problem));
        }
    }

    // Reported in the order of the file, whatever order the pages took them in.
    auto byLine = [](const ChoicesProblem& a, const ChoicesProblem& b) { return a.line < b.line; };
    std::stable_sort(out.warnings.begin(), out.warnings.end(), byLine);
    std::stable_sort(out.errors.begin(), out.errors.end(), byLine);
    if (out.Ok())
        device = d;
    return out;
}

QString ChoicesFile::Template(const QString& devType, const TDevice* device)
{
    const bool filled = device != nullptr;
    TDevice d = filled ? *device : TypeWideDevice(devType);
    ApplyUntouchedPages(d, devType);
    const QList<int> pages = VisitedConfigPages(d, devType);

    QStringList out;
    auto line = [&out, filled](const QString& key, const QString& value, bool active) {
        out << (filled && active ? QString() : QStringLiteral("#")) + key + u'=' + value;
    };
    out << QStringLiteral("# Настройки терминала %1 для kmctl configure.").arg(devType);
    out << QStringLiteral(
        "# Одна строка «Ключ=Значение», значение до конца строки; строка с «#» в начале — комментарий.");
    if (filled) {
        QStringList shown;
        for (int p : pages)
            shown << QString::number(p);
        // The model is the terminal's text: escaped, it can neither end the comment nor steer a console.
        out << QStringLiteral("# Терминал: %1; страницы настройки: %2.")
                   .arg(PrintableText::Escape(d.Name, 64), shown.join(u' '));
        out << QStringLiteral("# Пароли и ключ доступа не заполнены: впишите их сами.");
    } else {
        out << QStringLiteral("# Какие ключи терминал примет, решает его опознание; все они закомментированы.");
    }

    QStringList lanLines;
    for (int port = 1; port <= 4; ++port)
        if (LanRoleOffered(d, devType, port))
            lanLines << Numbered("LanRole", port);
    if (!lanLines.isEmpty()) {
        out << QString() << QStringLiteral("# Роли портов LAN: 0 — ПК, 1 — STB, 2 — VoIP.");
        if (!filled && IsKmbRgFamily(devType))
            out << QStringLiteral("# Только если терминал разрешает менять роли портов.");
        for (int port = 1; port <= 4; ++port)
            if (LanRoleOffered(d, devType, port))
                line(Numbered("LanRole", port), QString::number(d.LanRole[port - 1]), true);
    }
    if (PhoneRolesOffered(d, devType)) {
        out << QString() << QStringLiteral("# Телефонные порты: 0 — не используется, 1 — телефон.");
        for (int port = 1; port <= 2; ++port)
            line(Numbered("PhoneRole", port), QString::number(d.PhoneRole[port - 1]), true);
    }
    if (pages.contains(8)) {
        out << QString()
            << QStringLiteral("# Учётные данные PPPoE, полученные от оператора: логин и пароль не длиннее %1 символов.")
                   .arg(PppoeMaxLength);
        if (devType == DevTypes::KmaRg)
            out << QStringLiteral("# KMA-RG принимает только символы Latin-1 (латиница, цифры, знаки; коды до 255).");
        line(QStringLiteral("PppoeLogin"), d.PppoeLogin, true);
        line(QStringLiteral("PppoePass"), QString(), true);
    }
    if (pages.contains(9) && devType != DevTypes::Kmb2) {
        out << QString()
            << QStringLiteral("# SIP: номер (только цифры, не более 10) и пароль (не длиннее %1 символов) порта с "
                              "PhoneRoleN=1, общий домен (не длиннее %2 символов).")
                   .arg(SipPassMaxLength)
                   .arg(SipDomainMaxLength);
        for (int port = 1; port <= 2; ++port) {
            const bool used = d.PhoneRole[port - 1] != 0;
            line(Numbered("PhoneNumber", port), used ? d.PhoneNumber[port - 1] : QString(), used);
            line(Numbered("PhonePass", port), QString(), used);
        }
        const bool anyUsed = d.PhoneRole[0] != 0 || d.PhoneRole[1] != 0;
        line(QStringLiteral("SipDomain"), anyUsed ? d.SipDomain : QString(), anyUsed);
    }
    if (pages.contains(10) && devType != DevTypes::Kmb2) {
        out << QString() << QStringLiteral("# WiFi: 1 — включить, 0 — выключить.");
        line(QStringLiteral("WifiOn"), d.WifiOn ? QStringLiteral("1") : QStringLiteral("0"), true);
        out << QStringLiteral("# Имя сети: цифры, латинские буквы и -_.!;,# (не первым), не более 32 символов.");
        line(QStringLiteral("Ssid"), d.Ssid, d.WifiOn);
        out << QStringLiteral("# Режим безопасности: 0 — Выкл, 1 — WEP, 2 — WPA, 3 — WPA2, 4 — WPA и WPA2.");
        line(QStringLiteral("WifiSecMode"), QString::number(d.WifiSecMode), d.WifiOn);
        out << QStringLiteral("# Ключ доступа: ") + ChoiceRules::WifiKeyRuleText(1) + QStringLiteral("; ") +
                   ChoiceRules::WifiKeyRuleText(3) + QStringLiteral(".");
        line(QStringLiteral("WifiKey"), QString(), d.WifiOn && d.WifiSecMode != 0);
    }
    if (pages.contains(11) && d.UseP2p) {
        out << QString()
            << QStringLiteral(
                   "# Порты uTorrent (TCP и UDP) и DC++: min и max от 0 до 65535; один порт — одно число в обоих.");
        for (const PortKeys& p : PortKeyTable()) {
            line(p.min, ConfigChoices::PortMin(d, p.pair), true);
            line(p.max, ConfigChoices::PortMax(d, p.pair), true);
        }
    }
    return out.join(u'\n') + u'\n';
}

ChoicesFile::Written ChoicesFile::FromDevice(const TDevice& device, const QString& devType, const QString& fileName)
{
    // Which keys the pages take follows ApplyTo: the port roles page is shown first, it decides what the
    // rest of the chain offers.
    TDevice shown = device;
    ConfigChoices::PortRolesShown(shown, devType, ConfigChoices::DesignPortBoxes(PortLayoutFor(devType)));
    const QList<int> pages = VisitedConfigPages(shown, devType);
    const TDevice& d = device;

    Written out;
    QStringList lines;
    lines << QStringLiteral("# Настройки терминала %1, заданные на страницах мастера.").arg(devType);
    auto put = [&](const QString& key, const QString& value) {
        const QString problem = ValueProblem(key, value);
        if (!problem.isEmpty()) {
            out.errors << ChoicesProblem{fileName, 0, QStringLiteral("%1: %2").arg(key, problem)};
            return;
        }
        lines << key + u'=' + value;
    };
    for (int port = 1; port <= 4; ++port)
        if (LanRoleOffered(shown, devType, port))
            put(Numbered("LanRole", port), QString::number(d.LanRole[port - 1]));
    const bool phoneRoles = PhoneRolesOffered(shown, devType);
    if (phoneRoles)
        for (int port = 1; port <= 2; ++port)
            put(Numbered("PhoneRole", port), QString::number(d.PhoneRole[port - 1]));
    if (pages.contains(8)) {
        put(QStringLiteral("PppoeLogin"), d.PppoeLogin);
        put(QStringLiteral("PppoePass"), d.PppoePass);
    }
    if (pages.contains(9) && devType != DevTypes::Kmb2) {
        // The roles the replay leaves: the file's where the type offers them, else the page's own.
        const auto& role = phoneRoles ? d.PhoneRole : shown.PhoneRole;
        bool anyUsed = false;
        for (int port = 1; port <= 2; ++port) {
            if (role[port - 1] == 0)
                continue;
            anyUsed = true;
            put(Numbered("PhoneNumber", port), d.PhoneNumber[port - 1]);
            put(Numbered("PhonePass", port), d.PhonePass[port - 1]);
        }
        if (anyUsed)
            put(QStringLiteral("SipDomain"), d.SipDomain);
    }
    if (pages.contains(10) && devType != DevTypes::Kmb2) {
        put(QStringLiteral("WifiOn"), d.WifiOn ? QStringLiteral("1") : QStringLiteral("0"));
        if (d.WifiOn) {
            put(QStringLiteral("WifiSecMode"), QString::number(d.WifiSecMode));
            put(QStringLiteral("Ssid"), d.Ssid);
            if (d.WifiSecMode != 0)
                put(QStringLiteral("WifiKey"), d.WifiKey);
        }
    }
    if (pages.contains(11) && shown.UseP2p)
        for (const PortKeys& p : PortKeyTable()) {
            put(p.min, ConfigChoices::PortMin(d, p.pair));
            put(p.max, ConfigChoices::PortMax(d, p.pair));
        }
    if (out.Ok())
        out.text = lines.join(u'\n') + u'\n';
    return out;
}
