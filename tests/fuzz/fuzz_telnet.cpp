// Both telnet dialogues of the update: any sequence of console chunks, with the TFTP endpoint reported
// and the connection started over where the input says.
#include "FuzzInput.h"
#include "session/Settings.h"
#include "session/TerminalType.h"
#include "update/TelnetDialogue.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t choice = in.Byte();
    Settings settings;
    const QString type = choice & 1 ? DevTypes::KmaRgRevB : DevTypes::KmaRg;
    const QString password = choice & 1 ? settings.telnetAdminPassword : settings.telnetRootPassword;
    auto dialogue = TelnetDialogue::ForType(type, settings, QStringLiteral("kma-rg-revb-r3.14.2.22.fw.bin"));
    if (!dialogue)
        std::abort();
    const QByteArray secret = password.toUtf8();
    for (const QByteArray& chunk : in.Chunks()) {
        // A chunk led by 0xfe starts the connection over instead of reaching the dialogue.
        if (chunk.startsWith('\xfe')) {
            if (!dialogue->Finished())
                dialogue->StartOver();
            continue;
        }
        const bool finishedBefore = dialogue->Finished();
        const TelnetReaction reaction = dialogue->Feed(chunk);
        for (const TelnetAction& a : reaction) {
            // A finished dialogue only logs what still arrives.
            if (finishedBefore && a.kind != TelnetAction::Kind::Log)
                std::abort();
            // The password leaves only in a send marked secret: never in a log line, a status or a box, even
            // when the terminal echoes it.
            if (a.kind == TelnetAction::Kind::Send && !a.secret && a.bytes.contains(secret))
                std::abort();
            if (a.kind != TelnetAction::Kind::Send && (a.text.contains(password) || a.caption.contains(password)))
                std::abort();
            if (a.kind == TelnetAction::Kind::LoggedIn)
                dialogue->SetTftpEndpoint(QStringLiteral("192.168.1.2"), 1024 + (choice >> 1));
        }
    }
    return 0;
}
