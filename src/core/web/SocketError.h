#pragma once

#include "core/ProgramError.h"

// No connection to the terminal could be made, or it broke during the exchange. Carries the operating
// system's socket error number.
class SocketError : public ProgramError
{
public:
    SocketError(int code, const QString& message)
        : ProgramError(message)
        , code_(code)
    {
    }
    int Code() const { return code_; }

private:
    int code_;
};
