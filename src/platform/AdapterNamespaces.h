#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QProcess;

// A network namespace of its own for each adapter of a provisioning run: every terminal answers at the
// same factory address, and inside its namespace each adapter has its own routes, neighbours and
// resolver file, so the ordinary code of a verb runs unchanged beside the others and the PC's own
// routes and resolver are never touched. The namespaces are named "kmprov-PID-N" after the run that
// made them, so that a later run can tell those of a killed run and bring their adapters back.
namespace AdapterNamespaces {

// False with the reason where adapters cannot be moved (not root, no iproute2 namespaces).
bool Available(QString& why);
QString NameFor(qint64 pid, int index);
// Makes the namespace with its own resolver file (naming the terminal as DNS, as the adapter change
// does), and moves the adapter into it. Undone again when a step fails.
bool MoveIn(const QString& adapter, const QString& ns, const QString& terminalAddress, QString& error);
// The same without waiting: the commands run one after another from the event loop, so that several
// adapters move at once and a worker can start as soon as its own adapter is in. `done` is called once,
// from the event loop, unless `context` is gone by then.
void MoveInLater(const QString& adapter, const QString& ns, const QString& terminalAddress, QObject* context,
                 std::function<void(bool ok, const QString& error)> done);
// Ends the processes left in the namespace, moves every link of it back into this process's namespace
// and removes the namespace with its resolver file, only once no link is left inside (deleting it would
// destroy a virtual cable). The links moved back, in `moved`. True also for a namespace already gone.
bool MoveBack(const QString& ns, QStringList& moved, QString& error);
bool Exists(const QString& ns);
// The adapter is in this process's network namespace.
bool Here(const QString& adapter);
// The adapter's administrative state, and setting it.
bool IsUp(const QString& adapter);
bool SetUp(const QString& adapter, bool up);
// Whether the adapter has a link (a cable with a live peer); false when it is down.
bool Carrier(const QString& adapter);
// How often the adapter's link went down or up so far: a cable swapped between two looks shows here.
qint64 CarrierChanges(const QString& adapter);
// The hardware address the neighbour table holds for `address` on the adapter, or empty.
QString NeighbourMac(const QString& adapter, const QString& address);
// Starts `program args` inside the namespace; the child is ended (SIGTERM) when this process dies.
void Start(QProcess& process, const QString& ns, const QString& program, const QStringList& arguments);
// Asks a child to end (SIGTERM), as Ctrl-C or a termination would.
void Terminate(qint64 pid);

} // namespace AdapterNamespaces
