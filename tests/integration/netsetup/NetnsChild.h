#pragma once

// The test executable runs itself inside the PC namespace ("ip netns exec") to drive the real adapter
// code there; KM_NETNS_CHILD names what the child does. Returns only when the variable is not set.
void RunNetnsChildIfAsked();
