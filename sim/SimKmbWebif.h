#pragma once

#include "SimFormFields.h"
#include "SimHttpParser.h"
#include "SimResponse.h"

class SimTerminal;

// The Broadcom-style web interface of KMA-RG:rev.B and the KMB terminals: plain ASCII pages with
// one cell per line, settings given as GET queries (or form posts) that take effect at once and
// must carry the session key of a page fetched right before.
class SimKmbWebif
{
public:
    static SimResponse Handle(SimTerminal& terminal, const SimHttpRequest& request, const SimFormFields& fields,
                              bool admin);
};
