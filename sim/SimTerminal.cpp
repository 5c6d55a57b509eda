/*
 * Keeps two copies of the settings, the running ones and the staged ones, and passes authenticated
 * requests to the web interface of the terminal's family. Saving copies staged to running; the end
 * of a reboot copies running back to staged, which discards what wasn't saved. The firmware
 * version is held outside both copies so that a factory reset can't undo an update. One mutex
 * guards this state, and Handle() holds it while the web interfaces work.
 */
#include "SimTerminal.h"

#include "SimKmaWebif.h"
#include "SimKmbWebif.h"

#include <QMutexLocker>
#include <QRandomGenerator>

SimTerminal::SimTerminal(const SimScenario& scenario)
    : scenario_(scenario)
    , firmware_(scenario.firmware)
{
    running_ = Initial();
    staged_ = running_;
}

// Reads firmware_ and not the scenario's version, so after an update a factory reset still reports
// the new firmware. Fields not set here keep the defaults of SimState.
SimState SimTerminal::Initial() const
{
    SimState s;
    s.firmware = firmware_;
    s.lanAddress = scenario_.IsKmaRg() || scenario_.type == QLatin1String("KMA-RG:rev.B")
                       ? QStringLiteral("192.168.0.1")
                       : QStringLiteral("192.168.1.1");
    s.lanTelnet = scenario_.lanTelnet;
    s.pppoeEnabled = true;
    s.wifiEnabled = false;
    s.ssid = scenario_.wifi ? QStringLiteral("VORNA_") + scenario_.type : QString();
    return s;
}

// Splits at the first colon only, so "user:a:b" means the password "a:b". The name is stored
// before the password is checked, which lets the journal show who was refused; *admin is written
// only on success.
bool SimTerminal::Authenticate(const SimHttpRequest& request, QString* user, bool* admin) const
{
    const QByteArray header = request.Header("Authorization");
    if (!header.startsWith("Basic ") && !header.startsWith("basic "))
        return false;
    const QByteArray decoded = QByteArray::fromBase64(header.mid(6).trimmed());
    const int colon = decoded.indexOf(':');
    if (colon < 0)
        return false;
    const QString name = SimFormFields::BytesToText(decoded.left(colon));
    const QString password = SimFormFields::BytesToText(decoded.mid(colon + 1));
    *user = name;
    if (name == scenario_.userName && password == scenario_.userPassword) {
        *admin = false;
        return true;
    }
    if (scenario_.adminAccount && name == scenario_.adminName && password == scenario_.adminPassword) {
        *admin = true;
        return true;
    }
    return false;
}

SimResponse SimTerminal::Handle(const SimHttpRequest& request, QString* user)
{
    // Held for the whole request. The mutex isn't recursive, so a web interface that called a
    // method taking the lock itself, such as FactoryReset(), would deadlock.
    QMutexLocker lock(&mutex_);
    bool admin = false;
    user->clear();
    SimResponse r;
    if (!Authenticate(request, user, &admin)) {
        r = SimResponse::Error(401);
    } else {
        const SimFormFields fields =
            SimFormFields::FromRequest(request.Query(), request.body, request.Header("Content-Type"));
        r = scenario_.IsKmaRg() ? SimKmaWebif::Handle(*this, request, fields)
                                : SimKmbWebif::Handle(*this, request, fields, admin);
    }
    // A page the account may not open is refused like a wrong account, with a new challenge.
    if (r.status == 401) {
        const QString realm = scenario_.IsKmaRg() ? QStringLiteral("OpenWrt") : scenario_.type;
        r.extraHeaders = "WWW-Authenticate: Basic realm=\"" + realm.toLatin1() + "\"\r\n";
    }
    return r;
}

// Takes no lock, so the caller must hold it. Everything staged is saved, not just the latest
// change.
void SimTerminal::Save()
{
    running_ = staged_;
    ++saves_;
}

void SimTerminal::FactoryReset()
{
    QMutexLocker lock(&mutex_);
    running_ = Initial();
    staged_ = running_;
    ++factoryResets_;
}

void SimTerminal::FinishReboot()
{
    QMutexLocker lock(&mutex_);
    if (!pendingFirmware_.isEmpty()) {
        firmware_ = pendingFirmware_;
        // Updated before staged_ is copied from running_; otherwise the two would differ in
        // firmware and State() could report unsaved changes.
        running_.firmware = firmware_;
        pendingFirmware_.clear();
    }
    staged_ = running_;
    // A page loaded before the reboot carries a key that is no longer accepted.
    key_.clear();
    ++reboots_;
}

QJsonObject SimTerminal::State() const
{
    QMutexLocker lock(&mutex_);
    QJsonObject o = running_.ToJson();
    o.insert(QStringLiteral("type"), scenario_.type);
    o.insert(QStringLiteral("model"), scenario_.model);
    // Types other than KMA-RG report false here whatever the two copies hold.
    o.insert(QStringLiteral("unsaved_changes"), scenario_.IsKmaRg() && staged_.ToJson() != running_.ToJson());
    o.insert(QStringLiteral("saves"), saves_);
    o.insert(QStringLiteral("reboots"), reboots_);
    o.insert(QStringLiteral("factory_resets"), factoryResets_);
    o.insert(QStringLiteral("pending_firmware"), pendingFirmware_);
    return o;
}

// The upper bound is exclusive. Each call replaces the previous key, so an older page can no
// longer submit.
QString SimTerminal::IssueKey()
{
    // Nine or ten digits, like the terminals' own random keys.
    key_ = QString::number(QRandomGenerator::global()->bounded(100000000, 2147483647));
    return key_;
}

// The empty check refuses everything until a key has been issued. Acceptance doesn't use the key
// up; it stays valid until replaced or cleared.
bool SimTerminal::KeyAccepted(const SimFormFields& fields) const
{
    return !key_.isEmpty() && fields.Has(QStringLiteral("sessionKey")) &&
           fields.Value(QStringLiteral("sessionKey")) == key_;
}

QString SimTerminal::KeyLine(const QString& page, int defaultForm)
{
    const QString key = IssueKey();
    // The page's own entry comes first, then a positive scenario-wide form, then the caller's
    // default. With no entry, keyForm 0 and defaultForm 3, the key is written as the keyArg
    // variable.
    int form = scenario_.keyForms.value(page, scenario_.keyForm > 0 ? scenario_.keyForm : defaultForm);
    switch (form) {
    case 1:
        return QStringLiteral("<a href='%1?action=view&sessionKey=%2'>refresh</a>").arg(page, key);
    case 2:
        return QStringLiteral("<a href='%1?sessionKey=%2'>refresh</a>").arg(page, key);
    case 3:
        return QStringLiteral("var keyArg = 'sessionKey=%1';").arg(key);
    case 4:
        return QStringLiteral("var sessionKey = '%1';").arg(key);
    case 5:
        return QStringLiteral("var sessionKey='%1';").arg(key);
    case 6:
        // Puts value before name, the reverse of the default form.
        return QStringLiteral("<input type='hidden' value='%1' name='sessionKey'>").arg(key);
    default:
        return QStringLiteral("<input type=\"hidden\" name=\"sessionKey\" value=\"%1\">").arg(key);
    }
}

SimResponse SimTerminal::KeyRefused() const
{
    SimResponse r = SimResponse::Html(
        QStringLiteral("<html><head><title>Error</title></head>\n<body>\n<script language='javascript'>\n"
                       "alert('Invalid session key, please try again');\n</script>\n"
                       "<b>Invalid session key, please try again</b>\n</body></html>\n"),
        false);
    r.status = scenario_.keyRefusalStatus;
    return r;
}

// Other staged changes are saved along with the switch. The listener itself follows only when the
// server next calls UpdateConsole(), as it does around a reboot.
void SimTerminal::SwitchLanTelnetOffAndSave()
{
    QMutexLocker lock(&mutex_);
    staged_.lanTelnet = false;
    Save();
}

bool SimTerminal::LanTelnet() const
{
    QMutexLocker lock(&mutex_);
    return running_.lanTelnet;
}

void SimTerminal::SetPendingFirmware(const QString& version)
{
    QMutexLocker lock(&mutex_);
    pendingFirmware_ = version;
}
