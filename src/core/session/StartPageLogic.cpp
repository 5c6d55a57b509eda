#include "session/StartPageLogic.h"

#include "Dialogs.h"
#include "diag/Diag.h"
#include "session/Session.h"
#include "session/TerminalType.h"

StartPageLogic::StartPageLogic(Session& session, DialogSink* dialogs)
    : session_(session)
    , dialogs_(dialogs)
{
}

bool StartPageLogic::SplitAddress(const QString& text, QStringList& parts)
{
    parts.clear();
    QString rest = text;
    for (int i = 0; i < 3; ++i) {
        const int dot = rest.indexOf(QLatin1Char('.'));
        if (dot < 0)
            return false;
        parts << rest.left(dot);
        rest = rest.mid(dot + 1, 15);
    }
    parts << rest;
    return true;
}

StartPageLogic::PartCheck StartPageLogic::CheckPart(const QString& part, int32_t& value)
{
    if (part.isEmpty())
        return PartCheck::Empty;
    bool ok = false;
    const int v = part.toInt(&ok, 10);
    if (!ok)
        throw ConversionError{part};
    value = v;
    return v < 0 || v > 255 ? PartCheck::OutOfRange : PartCheck::Ok;
}

void StartPageLogic::ResetIndicators()
{
    picture_ = Picture::None;
    configEnabled_ = false;
    updateEnabled_ = false;
}

void StartPageLogic::ShowOk()
{
    picture_ = Picture::Ok;
    configEnabled_ = true;
    updateEnabled_ = IsUpdateType(session_.DevType);
}

void StartPageLogic::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
        Settle();
    } catch (const ConversionError& e) {
        // A part that is no number at all: say which text, and leave the page with nothing enabled.
        ResetIndicators();
        if (dialogs_)
            dialogs_->ErrorBox(QStringLiteral("AutoUpdateKmaKmb"),
                               QStringLiteral("\"%1\" — не целое число.").arg(e.text));
    }
}

bool StartPageLogic::ParseAddress(const QString& text, std::array<int32_t, 4>& octets)
{
    QStringList parts;
    if (!SplitAddress(text, parts))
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

void StartPageLogic::Settle()
{
    // A check judges only its own edit, and a refused text leaves the session at the last good value:
    // the mode buttons therefore follow all three edits, and the session takes exactly what they show.
    std::array<int32_t, 4> dev{}, mask{}, pc{};
    bool accepted = ParseAddress(devAddr_, dev) && dev[3] != 255 && ParseAddress(netMask_, mask) &&
                    ParseAddress(compAddr_, pc) && pc != dev && !HostPartIsAllZerosOrOnes(pc, mask);
    for (int k = 0; accepted && k < 4; ++k)
        accepted = (mask[k] & dev[k]) == (mask[k] & pc[k]);
    if (!accepted) {
        if (picture_ == Picture::Ok)
            picture_ = Picture::Att;
        configEnabled_ = false;
        updateEnabled_ = false;
        return;
    }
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
    const QString dev = session_.settings.DevAddr(type);
    const QString pc = session_.settings.PcAddr(type);
    WriteDevAddr(dev);
    WriteNetMask(info.mask);
    WriteCompAddr(pc);
    QStringList parts;
    auto octets = [&parts](const QString& text, std::array<int32_t, 4>& out) {
        if (SplitAddress(text, parts))
            for (int i = 0; i < 4; ++i)
                out[i] = parts[i].toInt();
    };
    octets(pc, session_.MyIpOctets);
    octets(info.mask, session_.MaskOctets);
    octets(dev, session_.DevOctets);
    session_.DevAddr = devAddr_;
    session_.my_ip_addr = compAddr_;
    session_.my_mask = netMask_;
    if (IsKmbType(type))
        updateEnabled_ = false;
    session_.DevAddr = devAddr_;
    session_.my_dns = devAddr_;
}

void StartPageLogic::SetDevAddr(const QString& text)
{
    if (text == devAddr_)
        return;
    devAddr_ = text;
    Guarded([this] { CheckDevAddr(); });
}

void StartPageLogic::SetNetMask(const QString& text)
{
    if (text == netMask_)
        return;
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
    WriteLog(QStringLiteral("Edit1Change"));
    ResetIndicators();
    QStringList parts;
    if (!SplitAddress(devAddr_, parts)) {
        picture_ = Picture::Att;
        return;
    }
    WriteLog(QStringLiteral("host=") + parts.join(QLatin1Char('/')));
    std::array<int32_t, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        if (CheckPart(parts[i], octets[i]) != PartCheck::Ok) {
            picture_ = Picture::Att;
            return;
        }
    }
    if (octets[3] == 255) {
        // The PC would get a last number of 256: no address to give it, so no mode may start.
        WriteLog(QStringLiteral("E host 255 ") + devAddr_);
        picture_ = Picture::Att;
        return;
    }
    session_.DevOctets = octets;
    session_.MyIpOctets = octets;
    session_.MyIpOctets[3] += 1;
    session_.my_ip_addr = JoinOctets(session_.MyIpOctets);
    WriteCompAddr(session_.my_ip_addr);
    WriteLog(QStringLiteral("MDialog->my_ip_addr OK=") + session_.my_ip_addr);
    session_.DevAddr = devAddr_;
    WriteLog(QStringLiteral("MDialog->Ping->Host OK=") + session_.DevAddr);
    ShowOk();
    session_.my_dns = devAddr_;
}

void StartPageLogic::CheckNetMask()
{
    WriteLog(QStringLiteral("Edit3Change"));
    ResetIndicators();
    QStringList parts;
    if (!SplitAddress(netMask_, parts)) {
        picture_ = Picture::Att;
        return;
    }
    WriteLog(QStringLiteral("mask=") + parts.join(QLatin1Char('/')));
    std::array<int32_t, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        if (CheckPart(parts[i], octets[i]) != PartCheck::Ok) {
            picture_ = Picture::Att;
            return;
        }
    }
    session_.MaskOctets = octets;
    session_.MyIpOctets = session_.DevOctets;
    session_.MyIpOctets[3] += 1;
    session_.my_ip_addr = JoinOctets(session_.MyIpOctets);
    WriteCompAddr(session_.my_ip_addr);
    session_.my_mask = netMask_;
    WriteLog(QStringLiteral("MDialog->my_mask OK=") + session_.my_mask);
    ShowOk();
}

void StartPageLogic::CheckCompAddr()
{
    WriteLog(QStringLiteral("Edit2Change"));
    ResetIndicators();
    QStringList parts;
    if (!SplitAddress(compAddr_, parts)) {
        picture_ = Picture::Att;
        return;
    }
    WriteLog(QStringLiteral("card=") + parts.join(QLatin1Char('/')));
    std::array<int32_t, 4> octets{};
    for (int i = 0; i < 4; ++i) {
        const PartCheck check = CheckPart(parts[i], octets[i]);
        if (check == PartCheck::Empty) {
            WriteLog(QStringLiteral("Empty to int %1").arg(i));
            picture_ = Picture::Att;
            return;
        }
        if (check == PartCheck::OutOfRange) {
            WriteLog(QStringLiteral("E to int %1").arg(i));
            picture_ = Picture::Att;
            return;
        }
    }
    const auto& m = session_.MaskOctets;
    const auto& d = session_.DevOctets;
    const QString diag = QStringLiteral("card %1 %2 %3 %4 mask %5 %6 %7 %8 kma %9 %10 %11 %12")
                             .arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3])
                             .arg(m[0]).arg(m[1]).arg(m[2]).arg(m[3])
                             .arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]);
    for (int k = 0; k < 4; ++k) {
        if ((m[k] & d[k]) != (m[k] & octets[k])) {
            WriteLog(QStringLiteral("E%1 msk ").arg(k) + diag);
            picture_ = Picture::Att;
            return;
        }
    }
    if (octets == d) {
        WriteLog(QStringLiteral("all match ") + diag);
        picture_ = Picture::Att;
        return;
    }
    // The subnet's own network and broadcast addresses cannot be given to the adapter.
    if (HostPartIsAllZerosOrOnes(octets, m)) {
        WriteLog(QStringLiteral("E host bits ") + diag);
        picture_ = Picture::Att;
        return;
    }
    session_.MyIpOctets = octets;
    session_.my_ip_addr = compAddr_;
    WriteLog(QStringLiteral("MDialog->my_ip OK=") + session_.my_ip_addr);
    ShowOk();
}
