#pragma once

// Flags of identification; they keep their values while the same terminal is in hand.
struct IdentificationState
{
    // The model name has been read: later runs skip the model-name markers. The permission probe of
    // old firmware rewrites it.
    bool NameFound = false;
    // The soft "404 Not Found" fallback to info.html has been used (at most once per run of the program).
    bool InfoRetryUsed = false;
    // The start page's choice of terminal these flags were gathered for (TerminalChoice): a new choice
    // clears them.
    int Terminal = 0;
};
