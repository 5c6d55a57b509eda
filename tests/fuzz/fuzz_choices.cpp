// The choices-file reader and its replay onto a terminal record.
#include "FuzzInput.h"
#include "core/session/TDevice.h"
#include "core/session/TerminalType.h"
#include "core/configure/choices/ChoicesFile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    const auto& types = TerminalTypes();
    const QString type = types.at((choice & 7) % types.size()).type;
    const ChoicesFile file = ChoicesFile::Parse(in.Rest(), QStringLiteral("fuzz.ini"));
    for (const ChoicesProblem& p : file.Errors())
        if (p.Text().isEmpty() || p.line < 0)
            std::abort();
    if (!file.Ok())
        return 0;
    TDevice device;
    device.HasPhone = choice & 0x08;
    device.HasWifi = choice & 0x10;
    device.UseInternet = choice & 0x20;
    device.UseP2p = choice & 0x40;
    device.UsePortRoles = choice & 0x80;
    device.PhonePorts = device.HasPhone ? 2 : 0;
    const TDevice identified = device;
    const auto outcome = file.ApplyTo(device, type);
    (void)ChoicesFile::Template(type, &device);
    if (!outcome.Ok())
        return 0;
    // What the replay left is written back as a file that replays into the same record.
    const ChoicesFile::Written written = ChoicesFile::FromDevice(device, type, QStringLiteral("back.ini"));
    if (!written.Ok())
        return 0; // a value the file cannot carry is refused, never written
    const ChoicesFile back = ChoicesFile::Parse(written.text.toUtf8(), QStringLiteral("back.ini"));
    TDevice replayed = identified;
    if (!back.Ok() || !back.ApplyTo(replayed, type).Ok())
        std::abort();
    if (device.WifiSecName.isEmpty())
        replayed.WifiSecName.clear(); // the list text follows the mode, and is no key
    const auto same = [](const TDevice& a, const TDevice& b) {
        return a.LanRole == b.LanRole && a.PhoneRole == b.PhoneRole && a.PhoneNumber == b.PhoneNumber &&
               a.PhonePass == b.PhonePass && a.PppoeLogin == b.PppoeLogin && a.PppoePass == b.PppoePass &&
               a.SipDomain == b.SipDomain && a.WifiOn == b.WifiOn && a.Ssid == b.Ssid &&
               a.WifiSecMode == b.WifiSecMode && a.WifiSecName == b.WifiSecName && a.WifiKey == b.WifiKey &&
               a.TorrentPortMin == b.TorrentPortMin && a.TorrentPortMax == b.TorrentPortMax &&
               a.DcTcpPortMin == b.DcTcpPortMin && a.DcTcpPortMax == b.DcTcpPortMax &&
               a.DcUdpPortMin == b.DcUdpPortMin && a.DcUdpPortMax == b.DcUdpPortMax;
    };
    if (!same(device, replayed))
        std::abort();
    return 0;
}
