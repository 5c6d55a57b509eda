#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// A page a permission probe could not read: the probe's answer for it is a guess, not the terminal's.
struct ProbeError
{
    QString page;  // path of the page, e.g. "main.html"
    QString error; // "socket error 104: ...", "HTTP 500"
};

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
    // The model name as the terminal's own page gave it (the probe of old firmware may put the chosen type
    // into the record's name instead): what tells a terminal of another type.
    QString ModelText;
    // The model text of another type the user agreed to go on with (page 5's question).
    QString AcceptedModel;
    // The start page's choice of terminal these flags were gathered for (TerminalChoice): a new choice
    // clears them.
    int Terminal = 0;
    // Pages the permission probe of the last identification could not read (cleared by each run).
    QList<ProbeError> ProbeErrors;
};
