#pragma once

#include <QString>
#include <stdexcept>

// No connection to the terminal could be made, or it broke during the exchange. Carries the operating
// system's socket error number.
class SocketError : public std::runtime_error
{
public:
    SocketError(int code, const QString& message)
        : std::runtime_error(message.toStdString())
        , code_(code)
    {
    }
    int Code() const { return code_; }

private:
    int code_;
};
