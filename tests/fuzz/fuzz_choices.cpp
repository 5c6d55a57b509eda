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
    const auto outcome = file.ApplyTo(device, type);
    (void)outcome;
    (void)ChoicesFile::Template(type, &device);
    return 0;
}
