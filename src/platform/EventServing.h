#pragma once

// The event loop served from inside a wait (a command, a request, an echo), so that windows keep
// painting and signals get handled. Withheld for good once the display is gone: the restore that runs
// then must wait without events, since any event loop would hand the broken connection back to the
// window system's plug-in, which ends the program from its own code.
class EventServing
{
public:
    // Serves pending events for at most `maxMs` (negative: one pass); nothing once withheld.
    static void Serve(int maxMs);
    static void Withhold();
    static bool Withheld();
};
