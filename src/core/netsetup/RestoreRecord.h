#pragma once

#include "netsetup/SIfcInfo.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// What puts an adapter back as it was, kept on disk from before the first change until the restore (or
// until a written configuration makes the change the intended one), so a run that is killed, crashes
// or loses power can be undone by the next one.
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

    QByteArray ToJson() const;
    // Null for a text that is not a complete record.
    static std::optional<RestoreRecord> FromJson(const QByteArray& json);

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
    // Whether the process that wrote the record still runs (then its own close restores).
    virtual bool OwnerRunning(const RestoreRecord& record) = 0;
};
