#pragma once

#include <QString>

struct UploadContext;

// What entering the upload page does: choose the writer for the terminal and run its whole sequence.
// A failure the writer does not catch (an HTTP error status, for one) leaves here to the caller with
// the rows as they were; the client's multipart mode is switched off on the way out.
//
// How each step ended is in `context.steps` (UploadSteps), also after such a failure (the areas not
// reached are skipped with StopReason()); `session.ConfigSaved` is set only when the terminal took the
// configuration (never in a dry run).
class UploadRun
{
public:
    // The writer's class name, or empty when no writer fits the type (the guard message has been shown).
    static QString Run(UploadContext& context);
    // The question to ask before a close by hand while the writer runs: the terminal may be left half
    // written.
    static QString CloseRisk();
};

// The reboot wait after a KMA-RG writer: one tick a second; the wizard moves on after the 91st.
class RebootWait
{
public:
    static constexpr int Maximum = 90;
    // Counts one tick; true when the wait is over (more than 90 ticks).
    bool Tick() { return ++ticks_ > Maximum; }
    // The progress bar's position.
    int Ticks() const { return ticks_; }

private:
    int ticks_ = 0;
};
