#pragma once

#include "core/session/TDevice.h"

// The configuration choices of one terminal, kept for the next terminal of a batch: only the fields the
// configuration pages fill, nothing identification found (model, usage flags, firmware) and not the
// announced reset of the terminal's settings, which belongs to the one terminal it was asked for.
class KeptChoices
{
public:
    static KeptChoices Take(const TDevice& device);
    // Writes the kept choices over what the identification of the next terminal set (its WiFi defaults).
    void ApplyTo(TDevice& device) const;

private:
    TDevice choices_;
};
