#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TerminalContext;

// Page 5's work: fetches the terminal's information page, reads the firmware version, the model name and
// the telephony marker, lets the update decision show its verdict, then runs the permission probe and
// rewires the configuration pages.
class Identification
{
public:
    enum class Outcome {
        VersionFound, // a version line was found and judged
        NoVersion,    // the page had no version line (the probe still ran)
        FetchFailed,  // the information page could not be fetched (reported, Back shown)
        BadVersion,   // the version line was not made of numbers (reported, Back shown, no probe)
    };

    explicit Identification(TerminalContext& context)
        : c_(context)
    {
    }

    // `retry` is false when the page is entered; the soft "404 Not Found" of a KMB page runs it once more
    // with true (fetching info.html).
    Outcome ConnectionToDevice(bool retry = false);

    // The probe class chosen by the last run that got that far, and the chain of pages it left.
    const QString& ProbeClass() const { return probeClass_; }
    const QList<int>& Chain() const { return chain_; }

    // The information page for the session's type and account.
    QString InfoPath(bool retry) const;
    // The terminal answered the last run's request for the information page with "404 Not Found": it
    // has no such page, as a terminal of another type has none.
    bool InfoPageMissing() const { return infoMissing_; }

private:
    struct Parse
    {
        bool versionFound = false;
        bool phoneFound = false;
        bool retry = false; // a KMB page said "404 Not Found": the run starts again
    };
    void ParseKma(const QStringList& lines, Parse& p);
    void ParseKmb(const QStringList& lines, bool retry, Parse& p);
    void ParseKmaRevB(const QStringList& lines, Parse& p);

    TerminalContext& c_;
    QString probeClass_;
    bool infoMissing_ = false;
    QList<int> chain_;
};
