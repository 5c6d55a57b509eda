#pragma once

#include <QString>

struct FetchResult;
struct TerminalContext;

// A probe of which services the terminal's web account may configure. One object per identification
// run: Check stores the answers in the terminal record, then ChaeckUsageAllPages rewires the pages.
class CheckServiceAllow
{
public:
    explicit CheckServiceAllow(TerminalContext& context)
        : c_(context)
    {
    }
    virtual ~CheckServiceAllow() = default;

    virtual void Check() = 0;
    virtual bool IsPppoeAllowed() = 0;
    virtual bool IsVoiceAllowed() = 0;
    virtual bool IsPortMappingAllowed() = 0;
    virtual bool IsWifiAllowed() = 0;

    // The class name, as kmctl reports the probe chosen.
    virtual QString ClassName() const = 0;

protected:
    // Notes a page the probe could not read, so the run is not taken for a terminal that forbids.
    void NoteFailure(const QString& url, const FetchResult& failed);

    TerminalContext& c_;
};
