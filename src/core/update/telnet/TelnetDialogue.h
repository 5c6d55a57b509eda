#pragma once

#include "core/update/telnet/TelnetAction.h"

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <memory>

struct Settings;

// The conversation with a terminal's telnet console that makes it fetch its firmware from our TFTP server
// and flash it. Sans-IO: the driver owns the socket, the TFTP server and the timers.
//
// The console is read as a stream: prompts and markers are found in the text received so far and not yet
// consumed, however the terminal's bytes were cut into segments ("Login: " one byte at a time is answered,
// a marker and the prompt after it in one segment are both seen). What is held is bounded: lines that
// hold nothing the dialogue waits for are dropped once read, and an overlong line loses its middle.
// Everything the console says goes to the log with the telnet password blotted out, also when the echo of
// the password comes in pieces: a tail that might begin the password waits until the next bytes decide.
//
// Driving it:
//   1. Create it when the update starts (a fresh dialogue has both command flags clear), open the socket.
//   2. For each read event: carry out the log lines of Receive(bytes) at once. Whenever no reaction is
//      being carried out, reaction = Next(); carry it out in order, honouring each action's delayMs (see
//      TelnetAction), then call Next() again until it returns nothing.
//   3. On LoggedIn bind the TFTP server and call SetTftpEndpoint(PC address, port) before calling Next()
//      again: the command line names that endpoint. If no port can be bound, reopen the socket and call
//      StartOver(); the dialogue begins again at the login.
//   4. After Failed or RebootSent the dialogue is Finished(): what still arrives is only logged.
// Feed(bytes) does steps 2 and 3 in one go for callers that carry out nothing in between.
// The telnet password only ever appears in the bytes of a Send action marked `secret`.
class TelnetDialogue
{
public:
    // Pause before every send, and after the reboot command before the server and socket are released.
    static constexpr int SendPauseMs = 300;
    static constexpr int AfterRebootPauseMs = 1000;
    // Console text held unread: beyond kMaxHeldBytes the middle goes, kKeptBytes of each end stay.
    static constexpr qsizetype kMaxHeldBytes = 16 * 1024;
    static constexpr qsizetype kKeptBytes = 4 * 1024;
    // Console text in one log entry; the middle of more is left out and said so.
    static constexpr qsizetype kMaxLoggedBytes = 4 * 1024;
    // A console line shown in a box.
    static constexpr qsizetype kMaxShownChars = 200;

    virtual ~TelnetDialogue() = default;

    // The dialogue of a terminal type ("KMA-RG" or "KMA-RG:rev.B"), with the telnet password of that type
    // from the settings; nullptr for types that are not updated over telnet. `revBFileName` is the
    // catalogue's rev.B firmware file that the rev.B terminal is told to fetch.
    static std::unique_ptr<TelnetDialogue> ForType(const QString& devType, const Settings& settings,
                                                   const QString& revBFileName = QString());

    // Bytes from the console: held for Next and logged (masked). Only Log actions come back.
    TelnetReaction Receive(const QByteArray& bytes);
    // The reaction to the next thing in the held text that the dialogue waits for; empty when the text
    // held holds nothing more to act on.
    TelnetReaction Next();
    // Receive, then Next until it returns nothing; all of it in order.
    TelnetReaction Feed(const QByteArray& bytes);

    void SetTftpEndpoint(const QString& host, quint16 port);
    // The telnet connection starts over (no TFTP port could be bound): the command goes out again.
    void StartOver();

    bool CommandSent() const { return commandSent_; }
    bool FlashStarted() const { return flashStarted_; }
    bool Finished() const { return finished_; }
    // Console bytes held unread, and held back from the log; both stay bounded whatever arrives.
    qsizetype HeldBytes() const { return held_.size() + logPending_.size(); }

protected:
    explicit TelnetDialogue(const QString& password);

    // Acts on the earliest event in the held text. False when the held text holds none yet: the dialogue
    // waits for more. Implementations consume what they acted on (Consume, Answered).
    virtual bool Step(TelnetReaction& r) = 0;
    // The prefix of each received piece's log line ("TelnetClientRead read " for OpenWrt).
    virtual QString LogPrefix() const = 0;

    // One thing the dialogue looks for in the held text.
    struct Pattern
    {
        int id;
        QByteArray text;
        bool active = true;
        bool lineStart = false; // only where a line begins
        bool wholeLine = false; // decided once the line has ended (the line is shown or matched whole)
    };
    struct Hit
    {
        int id = -1;
        qsizetype at = -1;      // where the pattern begins
        qsizetype end = -1;     // just past the pattern
        qsizetype lineEnd = -1; // wholeLine: the line break that ends its line
    };
    // The earliest active pattern in the held text. A wholeLine pattern whose line has not ended yet
    // holds back everything after it: then the hit has id -1 and Step must return false.
    Hit Earliest(std::initializer_list<Pattern> patterns);
    // Nothing to act on in the held text: read lines are dropped, the rest waits for more bytes.
    bool Wait();
    void Consume(qsizetype end);
    // A prompt was answered: what the console said before our answer cannot be its reply to it.
    void Answered();
    // The whole line around position `at` for a box or the log: password blotted out, control
    // characters escaped, trimmed, at most kMaxShownChars.
    QString LineAt(qsizetype at) const;
    QString Masked(const QByteArray& bytes) const;

    void Send(TelnetReaction& r, const QByteArray& bytes, const QString& logLine) const;
    void SendPassword(TelnetReaction& r);
    // Reboot command and the release of server, socket and packages. A flash error seen earlier turns the
    // reboot into the end of a failed update.
    void Reboot(TelnetReaction& r, const QByteArray& command, const QString& logLine);
    // Error box now and everything released.
    void Fail(TelnetReaction& r, const QString& caption, const QString& text, bool stopWatchdog);
    void LoginRefused(TelnetReaction& r);
    // The command needs the TFTP endpoint: when none is bound yet, asks the driver to bind one (once)
    // and returns false; the prompt stays held until the endpoint is there.
    bool EndpointReady(TelnetReaction& r);

    QByteArray held_;
    QString password_;
    QString tftpHost_;
    quint16 tftpPort_ = 0;
    bool commandSent_ = false;
    bool flashStarted_ = false;
    bool finished_ = false;
    bool bindAsked_ = false;
    QString flashError_; // terminal line of a flash that failed after it began

private:
    void LogReceived(TelnetReaction& r, const QByteArray& bytes);

    QByteArray secret_;
    QByteArray logPending_; // received, not yet logged: it might be the start of the password
    qsizetype checked_ = 0; // no pattern begins before this offset of held_
    qsizetype waitAt_ = -1; // a pattern whose line has not ended yet begins here
    bool overflowSaid_ = false;
};
