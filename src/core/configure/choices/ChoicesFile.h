#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct TDevice;

// One refused or ignored line of a choices file. `line` counts from 1; 0 when the problem belongs to the
// file as a whole (it cannot be read, or a page's input stays incomplete without a line to blame).
struct ChoicesProblem
{
    QString file;
    int line = 0;
    QString reason;
    // "file:line: reason" (or "file: reason" for line 0), the form kmctl prints.
    QString Text() const;
    bool operator==(const ChoicesProblem&) const = default;
};

struct ChoiceEntry
{
    QString key;
    QString value;
    int line = 0;
};

// The configuration choices for `kmctl configure`, in place of pages 7 to 12.
//
// Format: UTF-8 text (a leading byte-order mark is skipped), no sections, one `Key=Value` per line; a line
// whose first non-blank character is "#" is a comment, blank lines are skipped. The value is everything after
// the first "=" to the end of the line, taken literally (a trailing CR is dropped). Keys are the record's
// field names, arrays numbered from 1:
//   LanRole1..LanRole4 (0 ПК, 1 STB, 2 VoIP), PhoneRole1, PhoneRole2 (0 not used, 1 telephone),
//   PppoeLogin, PppoePass, PhoneNumber1, PhoneNumber2, PhonePass1, PhonePass2, SipDomain,
//   WifiOn (0/1), Ssid, WifiSecMode (0 Выкл, 1 WEP, 2 WPA, 3 WPA2, 4 WPA и WPA2), WifiKey,
//   TorrentPortMin, TorrentPortMax, DcTcpPortMin, DcTcpPortMax, DcUdpPortMin, DcUdpPortMax.
// WifiSecName follows WifiSecMode as the list text and is not a key.
//
// Use (kmctl configure):
//   ChoicesFile choices = ChoicesFile::Read(path);       // before any traffic
//   if (!choices.Ok()) { print choices.Errors(); exit 2; }
//   ... identification and the service probes fill the record ...
//   ChoicesFile::Outcome r = choices.ApplyTo(device, devType);
//   print r.warnings; if (!r.Ok()) { print r.errors; exit 2; }  // the record is left as it was
//   ... the writers read the record ...
class ChoicesFile
{
public:
    // Limits of the file and of the texts the pages leave unbounded, as the terminals' forms hold them.
    static constexpr qint64 MaxFileBytes = 64 * 1024;
    static constexpr int PppoeMaxLength = 64;
    static constexpr int SipPassMaxLength = 64;
    static constexpr int SipDomainMaxLength = 128;

    // Reads a file and checks its form and every value on its own: malformed lines, unknown and duplicate
    // keys, bad UTF-8, control characters, values longer than the forms hold and values the pages would
    // refuse (with the pages' own messages) are errors. Only a regular file of at most 64 KiB is read (a
    // FIFO, a device or a directory is refused without reading); a file without a single key is refused
    // ("nothing to write").
    static ChoicesFile Read(const QString& path);
    // The same for text already in memory; `fileName` names it in the problems.
    static ChoicesFile Parse(const QByteArray& bytes, const QString& fileName);

    bool Ok() const { return errors_.isEmpty(); }
    const QList<ChoicesProblem>& Errors() const { return errors_; }
    const QList<ChoiceEntry>& Entries() const { return entries_; }
    std::optional<ChoiceEntry> Find(const QString& key) const;
    const QString& FileName() const { return file_; }

    struct Outcome
    {
        QList<ChoicesProblem> errors;
        QList<ChoicesProblem> warnings; // choices the terminal does not take, ignored
        bool Ok() const { return errors.isEmpty(); }
    };
    // Applies the choices to a record that identification and the probes have filled, as the pages would
    // leave it for that terminal: the pages of its chain are shown in order with their defaults, each
    // choice is replayed as the page event that writes it, and each page's rule for going on is checked.
    // A key left out keeps what identification and the pages' defaults give; a choice the terminal does not
    // take (its page is skipped, or the type does not offer it) is ignored with a warning. On errors the
    // record is left untouched.
    Outcome ApplyTo(TDevice& device, const QString& devType) const;
    // What can be refused before the terminal answers: the choices applied to a terminal of the type that
    // takes every key (so values that go together are checked together, and for KMA-RG the characters
    // the terminal keeps). A file that passes may still meet warnings once the terminal is known.
    Outcome CheckForType(const QString& devType) const;
    // A record of the type with every area offered, as the template without a terminal assumes.
    static TDevice TypeWideDevice(const QString& devType);

    // Every key, in the order of the template.
    static const QStringList& Keys();

    // A commented template of the keys that apply to the type. With a record (after identification and the
    // probes) the keys the terminal takes are filled with what it holds after untouched pages and left
    // active, the others commented out; passwords and the WiFi key are left empty. Without a record every
    // key the type may take is listed commented out with its default.
    static QString Template(const QString& devType, const TDevice* device);

    struct Written
    {
        QString text;
        QList<ChoicesProblem> errors; // a value no choices file can carry; the text is then empty
        bool Ok() const { return errors.isEmpty(); }
    };
    // The choices the record holds, as a file that ApplyTo replays for the type into the same record:
    // every key the record's pages take, active, passwords and the WiFi key included (the file is a
    // secret). A value the file could not carry as it is (a control character, a line end, a value the
    // pages refuse) is an error naming its key rather than a line the reader would take otherwise.
    static Written FromDevice(const TDevice& device, const QString& devType, const QString& fileName);

private:
    QString file_;
    QList<ChoiceEntry> entries_;
    QList<ChoicesProblem> errors_;
};

// What walking the terminal's chain of configuration pages without touching a control leaves in the record.
void ApplyUntouchedPages(TDevice& device, const QString& devType);

// The configuration pages the wizard shows for the record, in order, as its links lead from page 7 to 12
// (on KMB-2 page 7 sends page 8 straight on to page 11).
QList<int> VisitedConfigPages(const TDevice& device, const QString& devType);
