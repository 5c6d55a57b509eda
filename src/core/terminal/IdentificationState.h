#pragma once

// Program-wide flags of identification; they keep their values for the whole program run.
struct IdentificationState
{
    // The model name has been read: later runs skip the model-name markers. The permission probe of
    // old firmware rewrites it.
    bool NameFound = false;
    // The soft "404 Not Found" fallback to info.html has been used (at most once per run of the program).
    bool InfoRetryUsed = false;
};
