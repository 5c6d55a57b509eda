#pragma once

#include "core/ProgramError.h"

// The terminal answered with an HTTP error status (an authentication refusal, a missing page). Carries
// the status code; the body of the answer is dropped.
class HttpProtocolError : public ProgramError
{
public:
    HttpProtocolError(int status, const QString& message)
        : ProgramError(message)
        , status_(status)
    {
    }
    int Status() const { return status_; }

private:
    int status_;
};
