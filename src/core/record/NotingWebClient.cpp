#include "core/record/NotingWebClient.h"

#include <QUrl>

QString NotingWebClient::FetchPage(const QString& url)
{
    const QString page = inner_->FetchPage(url);
    identity_.Scan(page, QUrl(url).path());
    return page;
}

QString NotingWebClient::PostMultipartForm(const QString& url, const FormFields& fields)
{
    if (!MultipartMode())
        return inner_->PostMultipartForm(url, fields);
    MultipartScope multipart(*inner_);
    return inner_->PostMultipartForm(url, fields);
}
