#pragma once

// The program was asked to end (Ctrl-C, SIGTERM): set straight from the signal handler, so a scan of a
// page that runs on without returning to the event loop sees it at once and stops where it stands.
namespace StopRequest {

// Safe to call from a signal handler.
void Raise();
void Clear();
bool Raised();

} // namespace StopRequest
