#pragma once

#include <QString>

struct ProvisionRecord;

// What the bench's road tells about one cable as it goes: kmctl prints it, a window shows it in the
// cable's row.
class BenchReport
{
public:
    virtual ~BenchReport() = default;
    virtual void WaitingForTerminal() = 0;
    // "identify", "update" or "configure" begins for the terminal in hand.
    virtual void StepStarted(const QString& step) = 0;
    // The terminal in hand is the one provisioned last (back after its reboot): it is not provisioned again.
    virtual void SameTerminal(const ProvisionRecord& record) = 0;
    // The terminal's record is complete: its line is written here. False when the line could not be kept.
    virtual bool TerminalEnded(const ProvisionRecord& record) = 0;
    virtual void WaitingForDeparture() = 0;
};
