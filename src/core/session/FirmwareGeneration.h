#pragma once

// The KMB firmware generation that changed the writers, the report page and the pages the web account may
// configure: release 2.8 of the second major version, and every later major version.
inline bool IsKmbFw28(int major, int minor)
{
    return (major == 2 && minor == 8) || major > 2;
}
