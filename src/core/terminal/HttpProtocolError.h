#pragma once

#include <QString>
#include <stdexcept>

// The terminal answered with an HTTP error status (an authentication refusal, a missing page). Carries
// the status code; the body of the answer is dropped.
class HttpProtocolError : public std::runtime_error
{
public:
    HttpProtocolError(int status, const QString& message)
        : std::runtime_error(message.toStdString())
        , status_(status)
    {
    }
    int Status() const { return status_; }

private:
    int status_;
};
