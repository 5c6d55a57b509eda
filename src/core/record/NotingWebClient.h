#pragma once

#include "core/record/TerminalIdentity.h"
#include "core/web/WebClient.h"

// A terminal's web client that notes the serial number and MAC address of every page it fetches, for the
// provisioning record. Everything else goes to the client it wraps, multipart mode included.
class NotingWebClient : public WebClient
{
public:
    // `inner` may be set later (SetInner), before the first request.
    NotingWebClient(WebClient* inner, TerminalIdentity& identity)
        : inner_(inner)
        , identity_(identity)
    {
    }
    void SetInner(WebClient* inner) { inner_ = inner; }

    QString FetchPage(const QString& url) override;
    QString PostMultipartForm(const QString& url, const FormFields& fields) override;
    void Disconnect() override { inner_->Disconnect(); }
    void SetBudget(int budgetMs) override { inner_->SetBudget(budgetMs); }

private:
    WebClient* inner_;
    TerminalIdentity& identity_;
};
