#pragma once

#include <QtGlobal>

// The reply counting of the reachability check, without any socket: the caller sends one echo
// request after Start and after every call that answers true, and tells the counter whether each
// request was answered. A check ends after five answers, or after five unanswered requests counted
// together with the misses an earlier check left over.
class PingCounter
{
public:
    PingCounter(qint32& replies, qint32& misses)
        : replies_(replies)
        , misses_(misses)
    {
    }
    // A new check: the answers start again from 0, the misses do not.
    void Start() { replies_ = 0; }
    // An answer came; true when the next request is to be sent.
    bool OnReply() { return replies_++ < 4; }
    // No answer within the time-out; true when the next request is to be sent.
    bool OnMiss()
    {
        if (misses_++ < 4)
            return true;
        misses_ = 0;
        return false;
    }
    bool Answered() const { return replies_ > 0; }

private:
    qint32& replies_;
    qint32& misses_;
};
