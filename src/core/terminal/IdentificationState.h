#pragma once

#include <cstdint>
#include <optional>

// Flags of identification; they keep their values while the same terminal is in hand.
struct IdentificationState
{
    // The model name has been read: later runs skip the model-name markers. The permission probe of
    // old firmware rewrites it.
    bool NameFound = false;
    // The soft "404 Not Found" fallback to info.html has been used (at most once per run of the program).
    bool InfoRetryUsed = false;

    // What the model name gave the record when it was read: a later run that skips the name markers
    // takes these again, so the same terminal gives the same record on every run.
    struct ModelSettings
    {
        bool HasWifi = false;
        bool WifiOn = false;
        int32_t PhonePorts = 0;
    };
    std::optional<ModelSettings> Model;
    // The start page's choice of terminal these flags were gathered for (TerminalChoice): a new choice
    // clears them.
    int Terminal = 0;
};
