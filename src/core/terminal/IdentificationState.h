#pragma once

#include <QList>
#include <QString>

// A page a permission probe could not read: the probe's answer for it is a guess, not the terminal's.
struct ProbeError
{
    QString page;  // path of the page, e.g. "main.html"
    QString error; // "socket error 104: ...", "HTTP 500"
};

// Program-wide flags of identification; they keep their values for the whole program run.
struct IdentificationState
{
    // The model name has been read: later runs skip the model-name markers. The permission probe of
    // old firmware rewrites it.
    bool NameFound = false;
    // The soft "404 Not Found" fallback to info.html has been used (at most once per run of the program).
    bool InfoRetryUsed = false;
    // Pages the permission probe of the last identification could not read (cleared by each run).
    QList<ProbeError> ProbeErrors;
};
