// The namespace pair of the integration tests, built into this executable too.
#include "../../integration/netsetup/NetnsPair.cpp"
