#pragma once

#include "SimFormFields.h"
#include "SimHttpParser.h"
#include "SimResponse.h"

class SimTerminal;

// The OpenWrt web interface of the KMA-RG terminal: CGI scripts under cgi-bin/webif/user/, UTF-8
// pages with Russian texts, multipart form posts that stage changes until config.sh?mode=save.
class SimKmaWebif
{
public:
    static SimResponse Handle(SimTerminal& terminal, const SimHttpRequest& request, const SimFormFields& fields);
    // The information and status page (info.sh).
    static QString InfoPage(const SimTerminal& terminal);
};
