#pragma once

#include <QJsonObject>
#include <QString>

struct ProvisionRecord;

// The steps of the bench on one cable, as the bench's road asks for them. kmctl runs the update and the
// configuration as child processes; a window view or a test may run them any other way.
class BenchSteps
{
public:
    struct Identified
    {
        bool found = false;      // the firmware version was read and no probe failed
        QString error;           // why not, when not found
        bool updateOffered = false; // the update decision offers an update
    };
    // How a step that kmctl runs as a verb ended, from the outcome the verb handed over.
    struct VerbEnd
    {
        // The verb's exit status (130 when it was interrupted); 128 + signal when a signal ended it before
        // it could take it; -1 when it did not end otherwise.
        int status = -1;
        QJsonObject outcome;   // the verb's one JSON object; empty when it handed none over
    };

    virtual ~BenchSteps() = default;
    // True once a terminal is on the cable; false when the bench is told to end.
    virtual bool WaitForArrival() = 0;
    // True once the terminal in hand is gone (or was swapped); false when the bench is told to end.
    virtual bool WaitForDeparture() = 0;
    // Identifies the terminal on the cable and puts what it learns into `record` (model, serial, MAC,
    // firmware before).
    virtual Identified Identify(ProvisionRecord& record) = 0;
    virtual VerbEnd Update() = 0;
    virtual VerbEnd Configure() = 0;
    // The bench was told to end (a signal, the window closed).
    virtual bool Stopping() const = 0;
};
