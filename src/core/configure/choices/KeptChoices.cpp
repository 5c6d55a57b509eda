#include "core/configure/choices/KeptChoices.h"

namespace {

void CopyChoices(const TDevice& from, TDevice& to)
{
    to.PhoneRole = from.PhoneRole;
    to.LanRole = from.LanRole;
    to.PppoeLogin = from.PppoeLogin;
    to.PppoePass = from.PppoePass;
    to.PhoneNumber = from.PhoneNumber;
    to.PhonePass = from.PhonePass;
    to.SipDomain = from.SipDomain;
    to.WifiOn = from.WifiOn;
    to.Ssid = from.Ssid;
    to.WifiSecMode = from.WifiSecMode;
    to.WifiSecName = from.WifiSecName;
    to.WifiKey = from.WifiKey;
    to.TorrentPortMin = from.TorrentPortMin;
    to.TorrentPortMax = from.TorrentPortMax;
    to.DcTcpPortMin = from.DcTcpPortMin;
    to.DcTcpPortMax = from.DcTcpPortMax;
    to.DcUdpPortMin = from.DcUdpPortMin;
    to.DcUdpPortMax = from.DcUdpPortMax;
}

} // namespace

KeptChoices KeptChoices::Take(const TDevice& device)
{
    KeptChoices kept;
    CopyChoices(device, kept.choices_);
    return kept;
}

void KeptChoices::ApplyTo(TDevice& device) const
{
    CopyChoices(choices_, device);
}
