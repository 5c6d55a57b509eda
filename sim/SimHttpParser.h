#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// One HTTP/1.1 request as it arrived: the target is kept byte for byte, nothing is decoded.
struct SimHttpRequest
{
    QByteArray method;
    QByteArray target;
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First header of that name (case-insensitive), or empty.
    QByteArray Header(const QByteArray& name) const;
    // The target's path without the leading "/" and without the query.
    QByteArray Path() const;
    // What follows the first "?" of the target (empty when none).
    QByteArray Query() const;
};

// Incremental parser of one request: request line, headers, and a body of Content-Length bytes.
// Chunked bodies are refused; the terminals' own clients never send them.
class SimHttpParser
{
public:
    enum class Result { NeedMore, Done, Error };

    Result Feed(const QByteArray& data);
    const SimHttpRequest& Request() const { return request_; }
    // Status to answer with after Error: 400, 411, 413 or 501.
    int ErrorStatus() const { return errorStatus_; }

    static constexpr int MaxHeaderBytes = 64 * 1024;
    static constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;

private:
    Result Fail(int status);
    Result ParseHead(const QByteArray& head);

    QByteArray buffer_;
    SimHttpRequest request_;
    bool headDone_ = false;
    qint64 bodyLength_ = 0;
    int errorStatus_ = 0;
    Result state_ = Result::NeedMore;
};
