#pragma once

#include <functional>

// The display connection breaking under the wizard (the X server ended, the desktop session closed).
// Qt's X11 plug-in then ends the program with exit() from inside its own event handling: no event, no
// signal and no aboutToQuit comes first, and no window can be shown any more. The watch catches the end
// where it happens (the warning the plug-in prints just before, and the program's exit handlers behind
// it) and runs the given end there once, on the main thread, with the event loop out of reach; the program
// then ends with the status the end returns.
class DisplayLoss
{
public:
    // One end at a time: a later watch takes the place of an earlier one, and only its owner ends it.
    static void Watch(const void* owner, std::function<int()> end);
    static void Unwatch(const void* owner);
    // The program's display connection is broken now (false without an X11 display).
    static bool Broken();
};
