#pragma once

#include <QStringList>

// kmctl's front door: parses the common options, sets up the session as the start page would and
// runs the verb. Returns the process exit status.
int RunKmctl(const QStringList& arguments);
