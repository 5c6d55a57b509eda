#pragma once

#include <QString>

// What identification, the update decision and the probes tell about the terminal, for a front end to
// show: page 5 puts it into its widgets, kmctl into its report (both through Page5State), tests record it.
class IdentificationView
{
public:
    // The decision on the firmware found.
    enum class UpdateVerdict {
        UpdateNeeded,   // the program carries newer firmware
        NoUpdateNeeded, // nothing to do
        SameRelease,    // nothing to do: the terminal runs the release the program carries (update road)
        RollBack,       // the terminal runs a newer release; going back to the carried one is offered
    };

    virtual ~IdentificationView() = default;
    // Another terminal was chosen: what was shown of the one before goes.
    virtual void NewTerminal() = 0;
    // A run starts; `kma` for the two KMA types, whose firmware is judged.
    virtual void Asking(bool kma) = 0;
    // The model name read from the terminal.
    virtual void ShowDevice(const QString& text) = 0;
    // The firmware version as shown.
    virtual void ShowVersion(const QString& text) = 0;
    virtual void ShowVerdict(UpdateVerdict verdict, const QString& text) = 0;
    // A KMB version was read: there is no verdict and no update to offer.
    virtual void ShowKmbVersion() = 0;
    // The run ended without a usable answer: what the page says instead of the request under way.
    virtual void ShowFailure(const QString& text) { (void)text; }
};
