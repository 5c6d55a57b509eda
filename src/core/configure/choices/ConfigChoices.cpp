#include "core/configure/choices/ConfigChoices.h"

#include "core/session/PageChain.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"

#include <algorithm>

using ChoiceRules::PortPair;

namespace ConfigChoices {

PortBoxes DesignPortBoxes(PortLayout layout)
{
    PortBoxes boxes;
    if (layout == PortLayout::KmbRevC)
        return boxes;
    boxes.lan = {0, 0, 1, 1};
    boxes.lanEnabled[0] = false; // LAN 1 stays with the PC: the wizard talks through it
    return boxes;
}

static bool IsKmbRgFamily(const QString& devType)
{
    return devType == DevTypes::KmbRg || devType == DevTypes::KmbRgRevB || devType == DevTypes::KmbRgRevC;
}

static const std::array<QString, 2>& UnusedPhoneNumbers()
{
    static const std::array<QString, 2> numbers{QStringLiteral("100"), QStringLiteral("101")};
    return numbers;
}

static void SetPhoneRole(TDevice& device, int tag, int role)
{
    const bool becomesUsed = device.PhoneRole[tag] == 0 && role != 0;
    device.PhoneRole[tag] = role;
    if (becomesUsed && device.PhoneNumber[tag] == UnusedPhoneNumbers()[tag] && device.PhonePass[tag].isEmpty())
        device.PhoneNumber[tag].clear();
}

PortRolesView PortRolesShown(TDevice& device, const QString& devType, const PortBoxes& shown)
{
    PortRolesView view{shown, false, false};
    PortBoxes& boxes = view.boxes;
    if (devType == DevTypes::KmaRg || devType == DevTypes::KmaRgRevB) {
        boxes.lan[0] = 0;
        boxes.lanEnabled[0] = false;
    }
    if (device.HasPhone) {
        for (int tag = 0; tag < 2; ++tag)
            SetPhoneRole(device, tag, boxes.phone[tag]);
        boxes.phoneEnabled = {true, true};
    } else {
        boxes.phoneEnabled = {false, false};
    }
    device.LanRole = boxes.lan;
    device.DcTcpPortMin = DcTcpPortMinReset;
    device.DcUdpPortMin = DcUdpPortMinReset;

    if (IsKmbRgFamily(devType)) {
        view.kmbNotice = true;
        boxes.lanEnabled.fill(device.UsePortRoles);
        boxes.lan = {0, 0, device.UsePortRoles ? 1 : 0, device.UsePortRoles ? 1 : 0};
    } else if (devType == DevTypes::Kmb2) {
        view.kmbNotice = true;
        view.skipPhoneAndWifi = true;
        // The pages on either side of the gap the chain leaves where telephony and WiFi would be.
        const QList<int> chain = ConfigurationWalk(device, devType);
        const auto after = std::find_if(chain.cbegin(), chain.cend(), [](int page) { return page > 8; });
        view.afterInternet = *after;
        view.skipFrom = *(after - 1);
        boxes.lanEnabled.fill(false);
        boxes.phoneEnabled.fill(false);
        boxes.lan[0] = 1;
        boxes.lan[2] = 0;
    }
    return view;
}

void PhoneBoxChanged(TDevice& device, int tag, int index)
{
    if (tag >= 0 && tag < 2)
        SetPhoneRole(device, tag, index);
}

void LanBoxChanged(TDevice& device, int tag, int index)
{
    if (tag >= 0 && tag < 4)
        device.LanRole[tag] = index;
}

void PppoeShown(TDevice& device, const QString& login, const QString& password)
{
    device.PppoeLogin = login;
    device.PppoePass = password;
}

void PppoeLoginChanged(TDevice& device, const QString& text)
{
    device.PppoeLogin = text;
}

void PppoePassChanged(TDevice& device, const QString& text)
{
    device.PppoePass = text;
}

PhonesView PhonesShown(TDevice& device, const QString& devType)
{
    PhonesView view;
    if (devType == DevTypes::KmbRgRevC)
        view.captions = {QStringLiteral("Phone 1"), QStringLiteral("Phone 2")};
    else
        view.captions = {QStringLiteral("Phone 0"), QStringLiteral("Phone 1")};
    const auto& unusedNumber = UnusedPhoneNumbers();
    for (int port = 0; port < 2; ++port) {
        view.used[port] = device.PhoneRole[port] != 0;
        if (!view.used[port]) {
            device.PhoneNumber[port] = unusedNumber[port];
            device.PhonePass[port].clear();
            device.SipDomain.clear();
        }
    }
    view.domainEnabled = view.used[0] || view.used[1];
    view.nextVisible = PhonesNextVisible(device);
    return view;
}

bool PhonesNextVisible(const TDevice& device)
{
    const bool anyUsed = device.PhoneRole[0] != 0 || device.PhoneRole[1] != 0;
    return device.HasPhone && anyUsed ? ChoiceRules::IsPhoneInputValid(device) : true;
}

void PhoneNumberChanged(TDevice& device, int tag, const QString& text)
{
    if (tag >= 0 && tag < 2)
        device.PhoneNumber[tag] = text;
}

void PhonePassChanged(TDevice& device, int tag, const QString& text)
{
    if (tag >= 0 && tag < 2)
        device.PhonePass[tag] = text;
}

void SipDomainChanged(TDevice& device, const QString& text)
{
    device.SipDomain = text;
}

void WifiSwitchedOff(TDevice& device)
{
    device.WifiKey.clear();
    device.WifiOn = false;
}

void WifiSwitchedOn(TDevice& device)
{
    device.WifiOn = true;
    const QStringList& names = ChoiceRules::WifiSecModeNames();
    if (device.WifiSecMode >= 0 && device.WifiSecMode < names.size())
        device.WifiSecName = names[device.WifiSecMode];
}

WifiModeView WifiModeLook(int mode)
{
    if (mode == 0)
        return {QStringLiteral("Отсутствует"), true, false};
    if (mode == 3)
        return {QStringLiteral("Рекомендуемый"), false, true};
    return {QString(), false, true};
}

WifiModeView WifiModeChosen(TDevice& device, int mode)
{
    const QStringList& names = ChoiceRules::WifiSecModeNames();
    device.WifiSecMode = mode;
    device.WifiSecName = mode >= 0 && mode < names.size() ? names[mode] : QString();
    if (mode == 0)
        device.WifiKey.clear();
    return WifiModeLook(mode);
}

void SsidLeft(TDevice& device, const QString& text)
{
    device.Ssid = text;
}

void WifiKeyChanged(TDevice& device, const QString& text)
{
    device.WifiKey = text;
}

QString& PortMin(TDevice& device, PortPair pair)
{
    switch (pair) {
    case PortPair::Torrent:
        return device.TorrentPortMin;
    case PortPair::DcTcp:
        return device.DcTcpPortMin;
    case PortPair::DcUdp:
        break;
    }
    return device.DcUdpPortMin;
}

QString& PortMax(TDevice& device, PortPair pair)
{
    switch (pair) {
    case PortPair::Torrent:
        return device.TorrentPortMax;
    case PortPair::DcTcp:
        return device.DcTcpPortMax;
    case PortPair::DcUdp:
        break;
    }
    return device.DcUdpPortMax;
}

const QString& PortMin(const TDevice& device, PortPair pair)
{
    return PortMin(const_cast<TDevice&>(device), pair);
}

const QString& PortMax(const TDevice& device, PortPair pair)
{
    return PortMax(const_cast<TDevice&>(device), pair);
}

PortMinResult PortMinChanged(TDevice& device, PortPair pair, const QString& text)
{
    PortMinResult result;
    if (text.isEmpty()) {
        PortMin(device, pair).clear();
        return result;
    }
    if (!ChoiceRules::IsPortMinInRange(text)) {
        result.rejected = true;
        return result;
    }
    PortMin(device, pair) = text;
    result.copyToMax = true;
    return result;
}

PortMaxResult PortMaxChanged(TDevice& device, PortPair pair, const QString& text)
{
    PortMaxResult result;
    if (text.isEmpty()) {
        PortMax(device, pair).clear();
        return result;
    }
    result.judged = true;
    if (!ChoiceRules::IsPortMaxInRange(text)) {
        // Refused: the field is emptied, which leaves the pair incomplete.
        result.rejected = true;
        return result;
    }
    PortMax(device, pair) = text;
    result.red = PortPairRed(device, pair);
    result.nextVisible = PortsNextVisible(device);
    return result;
}

bool PortsNextVisible(const TDevice& device)
{
    for (PortPair pair : {PortPair::Torrent, PortPair::DcTcp, PortPair::DcUdp})
        if (!ChoiceRules::IsPortPairComplete(PortMin(device, pair), PortMax(device, pair)))
            return false;
    return true;
}

bool PortPairRed(const TDevice& device, PortPair pair)
{
    return ChoiceRules::IsPortPairInverted(PortMin(device, pair), PortMax(device, pair));
}

} // namespace ConfigChoices
