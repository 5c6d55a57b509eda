#pragma once

#include <QtGlobal>

// What can be seen of one cable and the terminal on it: the adapter's link, how often the link went
// down or up so far, and whether the terminal answers.
class CableProbe
{
public:
    virtual ~CableProbe() = default;
    virtual bool Carrier() = 0;
    // A count that only grows; a link that went down and up again between two looks shows here.
    virtual qint64 CarrierChanges() = 0;
    // True when the terminal answered within `timeoutMs` of program time.
    virtual bool Answers(int timeoutMs) = 0;
};
