#include "core/session/StartPageLogic.h"
#include "core/Texts.h"

#include "core/AddressText.h"
#include "core/Dialogs.h"
#include "core/diag/Diag.h"
#include "core/session/Session.h"
#include "core/session/TerminalChoice.h"
#include "core/session/TerminalType.h"

StartPageLogic::StartPageLogic(Session& session, DialogSink* dialogs)
    : session_(session)
    , dialogs_(dialogs)
{
}

// Empty and out-of-range parts come back as results, while text that is no plain number is thrown,
// so callers need handle only the first two. `value` is not written for an empty part or one
// longer than three digits.
StartPageLogic::PartCheck StartPageLogic::CheckPart(const QString& part, int32_t& value)
{
    if (part.isEmpty())
        return PartCheck::Empty;
    // "010" would be octal 8 to libcurl and iproute2, so the PC would talk to another host than the one
    // shown: a sign, blank or leading zero makes a part no number.
    if (!AddressText::PlainPart(part))
        throw ConversionError{part};
    // Tested before the conversion because toInt returns 0 on overflow: "99999999999" would
    // otherwise pass as 0.
    if (part.size() > 3)
        return PartCheck::OutOfRange;
    value = part.toInt();
    return value > 255 ? PartCheck::OutOfRange : PartCheck::Ok;
}

// Each check calls this first, so that its early returns leave both mode buttons off without
// further work.
void StartPageLogic::ResetIndicators()
{
    picture_ = Picture::None;
    configEnabled_ = false;
    updateEnabled_ = false;
    refusal_.clear();
}

namespace {
const char* const DevAddrField = "IP-адрес терминала";
const char* const NetMaskField = "Маска сети";
const char* const CompAddrField = "Сетевой карте будет назначен IP-адрес";

QString NotFourNumbers()
{
    return QStringLiteral("нужны четыре числа через точку");
}
QString PartOutOfRange(int index)
{
    return QStringLiteral("%1-е число пустое или не от 0 до 255").arg(index + 1);
}
QString NoHostAddress()
{
    return QStringLiteral("0.x.x.x и адреса от 224.0.0.0 не бывают адресом устройства");
}
} // namespace

// Leaves the mode buttons alone: the caller must have switched them off already or do so
// afterwards, as Settle does.
void StartPageLogic::Refuse(const QString& field, const QString& reason)
{
    picture_ = Picture::Att;
    refusal_ = field + QStringLiteral(": ") + reason;
}

std::array<int32_t, 4> StartPageLogic::PcOctetsFor(const std::array<int32_t, 4>& terminal)
{
    auto pc = terminal;
    if (terminal[0] == 127 && !(terminal[1] == 0 && terminal[2] == 0 && terminal[3] == 1))
        return {127, 0, 0, 1};
    pc[3] += 1;
    return pc;
}

bool StartPageLogic::IsLoopback(const QString& address)
{
    QStringList parts;
    return AddressText::Split(address, parts) && parts[0] == QStringLiteral("127");
}

void StartPageLogic::ShowOk()
{
    refusal_.clear();
    picture_ = Picture::Ok;
    configEnabled_ = true;
    // Depends on the session's type, which ApplyType therefore sets before it writes any address.
    updateEnabled_ = IsUpdateType(session_.DevType);
}

// Entry point for every change from outside. The nested writes do not come through here, so Settle
// runs once, after the outermost check has finished. If a part is thrown, Settle is skipped and
// the refusal names the field in `checking_`, which is the check that started last and may be a
// nested one.
void StartPageLogic::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
        Settle();
    } catch (const ConversionError& e) {
        // A part that is no number at all: say which text, and leave the page with nothing enabled.
        ResetIndicators();
        const QString reason = QStringLiteral("\"%1\" — не целое число.").arg(e.text);
        if (dialogs_)
            dialogs_->ErrorBox(Texts::ProgramName, reason);
        // The box goes away; the attention picture keeps saying which field and why.
        Refuse(checking_, reason);
    }
}

// Quiet counterpart of the checks: it touches no indicator and turns a thrown part into false. On
// false, `octets` may be partly filled.
bool StartPageLogic::ParseAddress(const QString& text, std::array<int32_t, 4>& octets)
{
    QStringList parts;
    if (!AddressText::Split(text, parts))
        return false;
    try {
        for (int i = 0; i < 4; ++i)
            if (CheckPart(parts[i], octets[i]) != PartCheck::Ok)
                return false;
    } catch (const ConversionError&) {
        return false;
    }
    return true;
}

bool StartPageLogic::HostPartIsAllZerosOrOnes(const std::array<int32_t, 4>& address, const std::array<int32_t, 4>& mask)
{
    bool zeros = true;
    bool ones = true;
    for (int k = 0; k < 4; ++k) {
        const int32_t hostBits = ~mask[k] & 0xff;
        const int32_t host = address[k] & hostBits;
        zeros = zeros && host == 0;
        ones = ones && host == hostBits;
    }
    return zeros || ones;
}

// Tests in the same order as CheckCompAddr, so an address failing several tests gets the same
// reason from both. It reads the edits' texts rather than the session; the general wording at the
// end covers texts that do not parse.
QString StartPageLogic::MismatchReason() const
{
    std::array<int32_t, 4> dev{}, mask{}, pc{};
    if (ParseAddress(devAddr_, dev) && ParseAddress(netMask_, mask) && ParseAddress(compAddr_, pc)) {
        for (int k = 0; k < 4; ++k)
            if ((mask[k] & dev[k]) != (mask[k] & pc[k]))
                return QStringLiteral("не в подсети терминала при этой маске");
        if (pc == dev)
            return QStringLiteral("совпадает с адресом терминала");
        if (!AddressText::IsHost(pc))
            return NoHostAddress();
        if (HostPartIsAllZerosOrOnes(pc, mask))
            return QStringLiteral("адрес сети или широковещательный адрес подсети");
    }
    return QStringLiteral("не подходит к адресу терминала и маске");
}

void StartPageLogic::Settle()
{
    // A check judges only its own edit, and a refused text leaves the session at the last good value:
    // the mode buttons therefore follow all three edits, and the session takes exactly what they show.
    std::array<int32_t, 4> dev{}, mask{}, pc{};
    // The order matters: each address is parsed before its octets are tested, and the && chain
    // stops at the first failure.
    bool accepted = ParseAddress(devAddr_, dev) && dev[3] != 255 && AddressText::IsHost(dev) &&
                    ParseAddress(netMask_, mask) && ParseAddress(compAddr_, pc) && pc != dev &&
                    AddressText::IsHost(pc) && !HostPartIsAllZerosOrOnes(pc, mask);
    for (int k = 0; accepted && k < 4; ++k)
        accepted = (mask[k] & dev[k]) == (mask[k] & pc[k]);
    if (!accepted) {
        // An edit that passed its own check may still not fit the others (the terminal's new address
        // moved the PC onto the broadcast address): say why, as the PC address's own check would.
        if (picture_ == Picture::Ok)
            Refuse(QString::fromUtf8(CompAddrField), MismatchReason());
        configEnabled_ = false;
        updateEnabled_ = false;
        return;
    }
    // Octets and texts are stored together, so the session never holds the numbers of one address
    // beside the text of another after an accepted edit. ShowOk also clears a refusal left by a
    // nested check that judged a half-applied change.
    session_.DevOctets = dev;
    session_.MaskOctets = mask;
    session_.MyIpOctets = pc;
    session_.DevAddr = devAddr_;
    session_.my_dns = devAddr_;
    session_.my_mask = netMask_;
    session_.my_ip_addr = compAddr_;
    ShowOk();
}

void StartPageLogic::SelectType(const QString& type)
{
    // An unknown type changes nothing, neither the session nor the page.
    const auto* info = FindTerminalType(type);
    if (!info)
        return;
    Guarded([&] { ApplyType(*info); });
}

void StartPageLogic::ApplyType(const TerminalTypeInfo& info)
{
    const QString& type = info.type;
    WriteLog(QStringLiteral("ComboBoxDeviceChange"));
    WriteLog(type);
    session_.ApplyWebAccount(type);
    session_.DevType = type;
    TerminalChoice::Counted();
    const QString dev = session_.settings.DevAddr(type);
    const QString pc = session_.settings.PcAddr(type);
    // A terminal address from the environment that no check would pass: say which variable holds it.
    const bool badOverride = session_.settings.typeAddress.contains(type) && !TerminalAddressAcceptable(dev);
    if (badOverride && dialogs_)
        dialogs_->ErrorBox(Texts::ProgramName,
                           QStringLiteral("%1=\"%2\" — недопустимый IP-адрес терминала.")
                               .arg(Settings::AddressVariable(type), dev));
    try {
        ApplyTypeAddresses(info, dev, pc);
    } catch (const ConversionError&) {
        // The user has already been told about a bad override by its variable name, so a second
        // box for the same text is suppressed. A part thrown for any other reason goes on to
        // Guarded. When it is swallowed, the remaining steps of ApplyTypeAddresses have not run.
        if (!badOverride)
            throw;
    }
    if (badOverride) {
        // Replaces whatever the checks left with a reason naming the variable. When Settle then
        // rejects the edits, this text stays because the picture is already Att.
        ResetIndicators();
        Refuse(QString::fromUtf8(DevAddrField), Settings::AddressVariable(type) + QStringLiteral(": недопустимый адрес"));
    }
}

bool StartPageLogic::TerminalAddressAcceptable(const QString& text)
{
    QStringList parts;
    // Both tests must pass before the four parts are read by index below.
    if (!AddressText::Valid(text) || !AddressText::Split(text, parts))
        return false;
    const std::array<int32_t, 4> octets{parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()};
    return AddressText::IsHost(octets) && octets[3] != 255;
}

void StartPageLogic::ApplyTypeAddresses(const TerminalTypeInfo& info, const QString& dev, const QString& pc)
{
    const QString& type = info.type;
    // The terminal address goes first, so its proposed PC address is checked under the previous
    // type's mask and may be refused for the moment. Writing the mask and then the type's own PC
    // address settles that. A text equal to the one shown runs no check.
    WriteDevAddr(dev);
    WriteNetMask(info.mask);
    WriteCompAddr(pc);
    QStringList parts;
    auto octets = [&parts](const QString& text, std::array<int32_t, 4>& out) {
        if (AddressText::Split(text, parts))
            for (int i = 0; i < 4; ++i)
                out[i] = parts[i].toInt();
    };
    // Set directly because the checks above may have been skipped for unchanged texts, or have
    // left the proposed PC address instead of the type's own.
    octets(pc, session_.MyIpOctets);
    octets(info.mask, session_.MaskOctets);
    octets(dev, session_.DevOctets);
    session_.DevAddr = devAddr_;
    session_.my_ip_addr = compAddr_;
    session_.my_mask = netMask_;
    if (IsKmbFamily(type))
        updateEnabled_ = false;
    session_.DevAddr = devAddr_;
    session_.my_dns = devAddr_;
}

void StartPageLogic::SetDevAddr(const QString& text)
{
    // An unchanged text leaves picture, buttons and session as they are. The new text is stored
    // before the check, which reads it from the member.
    if (text == devAddr_)
        return;
    devAddr_ = text;
    Guarded([this] { CheckDevAddr(); });
}

void StartPageLogic::SetNetMask(const QString& text)
{
    if (text == netMask_)
        return;
    // An accepted mask also rewrites the PC address, replacing one the user typed.
    netMask_ = text;
    Guarded([this] { CheckNetMask(); });
}

void StartPageLogic::SetCompAddr(const QString& text)
{
    if (text == compAddr_)
        return;
    compAddr_ = text;
    Guarded([this] { CheckCompAddr(); });
}

// Unlike SetDevAddr this has no Guarded of its own: a thrown part passes up to the outer one, and
// Settle waits until all writes are done.
void StartPageLogic::WriteDevAddr(const QString& text)
{
    if (text == devAddr_)
        return;
    devAddr_ = text;
    CheckDevAddr();
}

void StartPageLogic::WriteNetMask(const QString& text)
{
    if (text == netMask_)
        return;
    netMask_ = text;
    CheckNetMask();
}

void StartPageLogic::WriteCompAddr(const QString& text)
{
    if (text == compAddr_)
        return;
    compAddr_ = text;
    CheckCompAddr();
}

namespace {

QString JoinOctets(const std::array<int32_t, 4>& o)
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

} // namespace

void StartPageLogic::CheckDevAddr()
{
    // Set before any part is converted, so that Guarded can name this field if one is thrown.
    checking_ = QString::fromUtf8(DevAddrField);
    WriteLog(QStringLiteral("Edit1Change"));
    ResetIndicators();
    QStringList parts;
    if (!AddressText::Split(devAddr_, parts)) {
        Refuse(QString::fromUtf8(DevAddrField), NotFourNumbers());
        return;
    }
    WriteLog(QStringLiteral("host=") + parts.join(QLatin1Char('/')));
    std::array<int32_t, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        if (CheckPart(parts[i], octets[i]) != PartCheck::Ok) {
            Refuse(QString::fromUtf8(DevAddrField), PartOutOfRange(i));
            return;
        }
    }
    if (octets[3] == 255) {
        // The PC would get a last number of 256: no address to give it, so no mode may start.
        WriteLog(QStringLiteral("E host 255 ") + devAddr_);
        Refuse(QString::fromUtf8(DevAddrField), QStringLiteral("последнее число 255: компьютеру не остаётся адреса"));
        return;
    }
    if (!AddressText::IsHost(octets)) {
        WriteLog(QStringLiteral("E host ") + devAddr_);
        Refuse(QString::fromUtf8(DevAddrField), NoHostAddress());
        return;
    }
    session_.DevOctets = octets;
    session_.MyIpOctets = PcOctetsFor(octets);
    session_.my_ip_addr = JoinOctets(session_.MyIpOctets);
    WriteCompAddr(session_.my_ip_addr);
    WriteLog(QStringLiteral("MDialog->my_ip_addr OK=") + session_.my_ip_addr);
    // Compared before the next assignment, which would make the two equal.
    if (session_.DevAddr != devAddr_)
        TerminalChoice::Counted();
    session_.DevAddr = devAddr_;
    WriteLog(QStringLiteral("MDialog->Ping->Host OK=") + session_.DevAddr);
    // Shows Ok even if the nested PC check refused; Settle then judges the three texts together
    // and puts a reason back if they do not fit.
    ShowOk();
    session_.my_dns = devAddr_;
}

void StartPageLogic::CheckNetMask()
{
    checking_ = QString::fromUtf8(NetMaskField);
    WriteLog(QStringLiteral("Edit3Change"));
    ResetIndicators();
    QStringList parts;
    if (!AddressText::Split(netMask_, parts)) {
        Refuse(QString::fromUtf8(NetMaskField), NotFourNumbers());
        return;
    }
    WriteLog(QStringLiteral("mask=") + parts.join(QLatin1Char('/')));
    std::array<int32_t, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        if (CheckPart(parts[i], octets[i]) != PartCheck::Ok) {
            Refuse(QString::fromUtf8(NetMaskField), PartOutOfRange(i));
            return;
        }
    }
    session_.MaskOctets = octets;
    session_.MyIpOctets = PcOctetsFor(session_.DevOctets);
    session_.my_ip_addr = JoinOctets(session_.MyIpOctets);
    WriteCompAddr(session_.my_ip_addr);
    session_.my_mask = netMask_;
    WriteLog(QStringLiteral("MDialog->my_mask OK=") + session_.my_mask);
    ShowOk();
}

void StartPageLogic::CheckCompAddr()
{
    checking_ = QString::fromUtf8(CompAddrField);
    WriteLog(QStringLiteral("Edit2Change"));
    ResetIndicators();
    QStringList parts;
    if (!AddressText::Split(compAddr_, parts)) {
        Refuse(QString::fromUtf8(CompAddrField), NotFourNumbers());
        return;
    }
    WriteLog(QStringLiteral("card=") + parts.join(QLatin1Char('/')));
    std::array<int32_t, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        // Empty and out of range differ only in the log; the page gives the same reason for both.
        const PartCheck check = CheckPart(parts[i], octets[i]);
        if (check == PartCheck::Empty) {
            WriteLog(QStringLiteral("Empty to int %1").arg(i));
            Refuse(QString::fromUtf8(CompAddrField), PartOutOfRange(i));
            return;
        }
        if (check == PartCheck::OutOfRange) {
            WriteLog(QStringLiteral("E to int %1").arg(i));
            Refuse(QString::fromUtf8(CompAddrField), PartOutOfRange(i));
            return;
        }
    }
    // Taken from the session, not from the other two edits, so a refused text there does not count
    // here.
    const auto& m = session_.MaskOctets;
    const auto& d = session_.DevOctets;
    const QString diag = QStringLiteral("card %1 %2 %3 %4 mask %5 %6 %7 %8 kma %9 %10 %11 %12")
                             .arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3])
                             .arg(m[0]).arg(m[1]).arg(m[2]).arg(m[3])
                             .arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]);
    for (int k = 0; k < 4; ++k) {
        if ((m[k] & d[k]) != (m[k] & octets[k])) {
            WriteLog(QStringLiteral("E%1 msk ").arg(k) + diag);
            Refuse(QString::fromUtf8(CompAddrField), QStringLiteral("не в подсети терминала при этой маске"));
            return;
        }
    }
    if (octets == d) {
        WriteLog(QStringLiteral("all match ") + diag);
        Refuse(QString::fromUtf8(CompAddrField), QStringLiteral("совпадает с адресом терминала"));
        return;
    }
    if (!AddressText::IsHost(octets)) {
        WriteLog(QStringLiteral("E card ") + diag);
        Refuse(QString::fromUtf8(CompAddrField), NoHostAddress());
        return;
    }
    // The subnet's own network and broadcast addresses cannot be given to the adapter.
    if (HostPartIsAllZerosOrOnes(octets, m)) {
        WriteLog(QStringLiteral("E host bits ") + diag);
        Refuse(QString::fromUtf8(CompAddrField), QStringLiteral("адрес сети или широковещательный адрес подсети"));
        return;
    }
    // Reached only after every test, so a refused PC address leaves the session's previous one in
    // place.
    session_.MyIpOctets = octets;
    session_.my_ip_addr = compAddr_;
    WriteLog(QStringLiteral("MDialog->my_ip OK=") + session_.my_ip_addr);
    ShowOk();
}
