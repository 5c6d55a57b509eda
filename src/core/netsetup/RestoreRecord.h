#pragma once

#include "core/session/SIfcInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What puts an adapter back as it was, kept on disk from before the first change until the restore, so a
// run that is killed, crashes or loses power can be undone by the next one. A written configuration makes
// the change the intended one: the record then stays as the adapter's kept record, put back on request.
struct RestoreRecord
{
    static constexpr quint32 Forever = 0xffffffffu;
    struct Address
    {
        QString cidr; // "a.b.c.d/p"
        // Remaining lifetimes in seconds when recorded (Forever for a static address).
        quint32 valid = Forever;
        quint32 preferred = Forever;
        bool operator==(const Address&) const = default;
    };
    struct Route
    {
        QString destination; // "0.0.0.0/0" or "a.b.c.d/p"
        QString gateway;
        int metric = 0;
        bool operator==(const Route&) const = default;
    };

    SIfcInfo saved;   // the adapter as it was listed, before the change
    QString backend;  // "iproute2", "nmcli", "netsh"
    QList<Address> addresses;
    QList<Route> routes;
    bool hasResolver = false; // the resolver file below is the one to put back
    QString resolverPath;
    QByteArray resolverText;
    qint64 pid = 0;
    qint64 pidStart = 0; // start time of the process (clock ticks since boot), against a reused pid
    QDateTime time;      // when the record was written (UTC)
    // The network namespace the adapter was in when recorded, as "net:[INODE]"; empty in older records.
    // A restore from another namespace would act on another adapter of the same name.
    QString netns;
    // The namespace a provisioning bench moved the adapter into ("kmprov-PID-N"); empty otherwise.
    QString benchNamespace;

    // What one record may hold. A snapshot of one adapter needs a handful of addresses and routes; a
    // record beyond these limits is no record of ours and is refused whole, before anything changes.
    static constexpr int MaxAddresses = 32;
    static constexpr int MaxRoutes = 32;
    static constexpr qint64 MaxResolverBytes = 64 * 1024;
    // The file of a record at its limits stays well below this.
    static constexpr qint64 MaxFileBytes = 256 * 1024;
    // Largest process id the kernel hands out.
    static constexpr qint64 MaxPid = 4194304;

    QByteArray ToJson() const;
    // Null for a text that is not a complete and sound record; `why` then says what is wrong with it.
    // Every value the restore would act on is checked here, so a record is either used whole or not at all.
    static std::optional<RestoreRecord> FromJson(const QByteArray& json, QString* why = nullptr);
    // What is wrong with the values of a record (empty when nothing): addresses, routes and the adapter's
    // listed settings as the restore commands would take them, and the limits above.
    QString Problem() const;

    // The lifetimes as they stand `elapsedSeconds` after recording; an address whose valid lifetime has
    // run out is dropped (its DHCP client hands out a fresh one).
    QList<Address> AddressesAfter(qint64 elapsedSeconds) const;
};

// Where records are kept: one per adapter.
class RestoreStore
{
public:
    virtual ~RestoreStore() = default;
    // Writes the record of its adapter atomically (this process as its owner); false with the reason.
    virtual bool Save(RestoreRecord& record, QString* error) = 0;
    virtual void Remove(const QString& adapterName) = 0;
    virtual QList<RestoreRecord> List() = 0;
    // The records as List() reads them, but one that cannot be used is only skipped, not put aside: a look
    // before the restore, which then lists them itself.
    virtual QList<RestoreRecord> Peek() { return {}; }
    // Whether the process that wrote the record still runs (then its own close restores): the same pid
    // with the same start time, never the pid alone.
    virtual bool OwnerRunning(const RestoreRecord& record) = 0;
    // The network namespace this process runs in, as records name it; empty where it cannot be told.
    virtual QString NetworkNamespace() const { return {}; }
    // Records that could not be read or were refused by the last List(), one line each naming the file,
    // the reason and where the file was put aside (it is renamed, never replaced or deleted).
    virtual QStringList Unusable() const { return {}; }
    // Puts the record of an adapter aside (renamed, kept for a look) because it must not be acted on;
    // returns the line that says so.
    virtual QString SetAside(const QString& adapterName, const QString& reason)
    {
        Remove(adapterName);
        return adapterName + QStringLiteral(": ") + reason;
    }

    // Kept records: the settings an adapter had before a change that a written configuration made the
    // intended one. They are put back only on request, never by themselves; List() does not return them.
    // Turns the adapter's restore record into its kept record (one kept earlier is replaced); false with
    // the reason.
    virtual bool Keep(const QString& adapterName, QString* error)
    {
        (void)error;
        Remove(adapterName);
        return true;
    }
    // The sound kept records; the lines about any that could not be used (put aside) go to `unusable`.
    virtual QList<RestoreRecord> ListKept(QStringList* unusable = nullptr)
    {
        (void)unusable;
        return {};
    }
    virtual void RemoveKept(const QString& adapterName) { (void)adapterName; }
};
