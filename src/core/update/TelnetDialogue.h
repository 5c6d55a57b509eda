#pragma once

#include "update/TelnetAction.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct Settings;

// The conversation with a terminal's telnet console that makes it fetch its firmware from our TFTP server
// and flash it. Sans-IO: the driver owns the socket, the TFTP server and the timers and feeds the dialogue
// one received chunk at a time; every test is made on that chunk alone, nothing is carried over from one
// chunk to the next (the terminals' prompts come as chunks of their own).
//
// Driving it:
//   1. Create it when the update starts (a fresh dialogue has both command flags clear), open the socket.
//   2. For each read event: reaction = Feed(all bytes waiting on the socket); carry out the actions in
//      order, honouring each action's delayMs (see TelnetAction). Hold text that arrives meanwhile.
//   3. On LoggedIn bind the TFTP server and call SetTftpEndpoint(PC address, port) before feeding the next
//      chunk: the command line names that endpoint. If no port can be bound, reopen the socket and call
//      StartOver(); the dialogue begins again at the login.
//   4. After Failed or RebootSent the dialogue is Finished(): further chunks are only logged.
// The telnet password only ever appears in the bytes of a Send action marked `secret`.
class TelnetDialogue
{
public:
    // Pause before every send, and after the reboot command before the server and socket are released.
    static constexpr int SendPauseMs = 300;
    static constexpr int AfterRebootPauseMs = 1000;

    virtual ~TelnetDialogue() = default;

    // The dialogue of a terminal type ("KMA-RG" or "KMA-RG:rev.B"), with the telnet password of that type
    // from the settings; nullptr for types that are not updated over telnet. `revBFileName` is the
    // catalogue's rev.B firmware file that the rev.B terminal is told to fetch.
    static std::unique_ptr<TelnetDialogue> ForType(const QString& devType, const Settings& settings,
                                                   const QString& revBFileName = QString());

    // The reaction to one chunk, in the order the driver must carry it out.
    virtual TelnetReaction Feed(const QByteArray& chunk) = 0;

    void SetTftpEndpoint(const QString& host, quint16 port);
    // The telnet connection starts over (no TFTP port could be bound): the command goes out again.
    void StartOver();

    bool CommandSent() const { return commandSent_; }
    bool FlashStarted() const { return flashStarted_; }
    bool Finished() const { return finished_; }

protected:
    explicit TelnetDialogue(const QString& password);

    // The chunk as text for the log, with the password blotted out should the terminal ever echo it.
    QString LogText(const QByteArray& chunk) const;
    void Send(TelnetReaction& r, const QByteArray& bytes, const QString& logLine) const;
    void SendPassword(TelnetReaction& r);
    // Reboot command and the release of server, socket and packages. A flash error seen earlier turns the
    // reboot into the end of a failed update.
    void Reboot(TelnetReaction& r, const QByteArray& command, const QString& logLine);
    // Error box now and everything released.
    void Fail(TelnetReaction& r, const QString& caption, const QString& text, bool stopWatchdog);
    // The login was refused: the same account would be refused again.
    bool LoginRefused(TelnetReaction& r, const QByteArray& chunk);

    // The whole line of the chunk that holds `marker`, trimmed; empty when none does.
    static QString LineWith(const QByteArray& chunk, const QByteArray& marker);

    QString password_;
    QString tftpHost_;
    quint16 tftpPort_ = 0;
    bool commandSent_ = false;
    bool flashStarted_ = false;
    bool finished_ = false;
    QString flashError_; // terminal line of a flash that failed after it began
};
