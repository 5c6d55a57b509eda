// Both telnet dialogues of the update: any sequence of console chunks, with the TFTP endpoint reported
// and the connection started over where the input says.
#include "FuzzInput.h"
#include "core/session/Settings.h"
#include "core/session/TerminalType.h"
#include "core/update/telnet/TelnetDialogue.h"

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
    QString read; // the log lines of what was received, in order: the password never forms across them
    const auto check = [&](const TelnetReaction& reaction, bool finishedBefore) {
        for (const TelnetAction& a : reaction) {
            // A finished dialogue only logs what still arrives.
            if (finishedBefore && a.kind != TelnetAction::Kind::Log)
                std::abort();
            // The password leaves only in a send marked secret: never in a log line, a status or a box, even
            // when the terminal echoes it in pieces.
            if (a.kind == TelnetAction::Kind::Send && !a.secret && a.bytes.contains(secret))
                std::abort();
            if (a.kind != TelnetAction::Kind::Send && (a.text.contains(password) || a.caption.contains(password)))
                std::abort();
            if (a.kind == TelnetAction::Kind::LoggedIn)
                dialogue->SetTftpEndpoint(QStringLiteral("192.168.1.2"), 1024 + (choice >> 1));
        }
    };
    for (const QByteArray& chunk : in.Chunks()) {
        // A chunk led by 0xfe starts the connection over instead of reaching the dialogue; one led by 0xfd
        // arrives while a reaction is being carried out (held, not yet read).
        if (chunk.startsWith('\xfe')) {
            if (!dialogue->Finished())
                dialogue->StartOver();
            continue;
        }
        const bool finishedBefore = dialogue->Finished();
        const bool held = chunk.startsWith('\xfd');
        const TelnetReaction received = dialogue->Receive(held ? chunk.mid(1) : chunk);
        for (const TelnetAction& a : received)
            if (a.kind != TelnetAction::Kind::Log)
                std::abort();
            else
                read += a.text.startsWith(QLatin1String("TelnetClientRead read ")) ? a.text.mid(22) : a.text;
        check(received, finishedBefore);
        for (int guard = 0; !held; ++guard) {
            const TelnetReaction next = dialogue->Next();
            if (next.isEmpty())
                break;
            if (guard > 10000) // every reaction consumes what it acted on
                std::abort();
            check(next, finishedBefore);
        }
        // What is held stays bounded whatever arrives.
        if (dialogue->HeldBytes() > TelnetDialogue::kMaxHeldBytes + secret.size())
            std::abort();
    }
    if (read.contains(password))
        std::abort();
    return 0;
}
