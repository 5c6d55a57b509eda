/*
 * Collects the bytes of one HTTP request until it is complete, then hands it out split but
 * undecoded. Feed gathers input in buffer_, looks for the blank line that ends the head, lets
 * ParseHead fill request_ and bodyLength_, and then waits for that many body bytes. Request() is
 * whole only once Feed has returned Done. After Done or Error further input is ignored, so a
 * second request needs a new parser.
 */
#include "SimHttpParser.h"

QByteArray SimHttpRequest::Header(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QByteArray SimHttpRequest::Path() const
{
    QByteArray path = target;
    const int q = path.indexOf('?');
    if (q >= 0)
        path.truncate(q);
    // An absolute-form target ("http://host/path") names the same page.
    if (path.startsWith("http://")) {
        const int slash = path.indexOf('/', 7);
        path = slash >= 0 ? path.mid(slash) : QByteArray("/");
    }
    while (path.startsWith('/'))
        path.remove(0, 1);
    return path;
}

QByteArray SimHttpRequest::Query() const
{
    const int q = target.indexOf('?');
    return q >= 0 ? target.mid(q + 1) : QByteArray();
}

SimHttpParser::Result SimHttpParser::Fail(int status)
{
    errorStatus_ = status;
    state_ = Result::Error;
    return state_;
}

SimHttpParser::Result SimHttpParser::ParseHead(const QByteArray& head)
{
    const QList<QByteArray> lines = head.split('\n');
    QList<QByteArray> cleaned;
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        cleaned.append(line);
    }
    // Tolerate empty lines before the request line, as RFC 9112 asks.
    while (!cleaned.isEmpty() && cleaned.first().isEmpty())
        cleaned.removeFirst();
    if (cleaned.isEmpty())
        return Fail(400);
    // Method, target, version; a target with raw blanks in it (a client that forgot to encode them) is kept
    // whole, so the journal shows exactly what came.
    const QByteArray& line = cleaned.first();
    const int first = line.indexOf(' ');
    const int last = line.lastIndexOf(' ');
    // first > 0 demands a method and last > first + 1 a target: "GET /a b HTTP/1.1" has first 3
    // and last 8, so the target is the 4 bytes "/a b".
    if (first <= 0 || last <= first + 1 || !line.mid(last + 1).startsWith("HTTP/"))
        return Fail(400);
    request_.method = line.left(first);
    request_.target = line.mid(first + 1, last - first - 1);
    request_.version = line.mid(last + 1);
    for (int i = 1; i < cleaned.size(); ++i) {
        const QByteArray& line = cleaned[i];
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return Fail(400);
        request_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    // Checked before Content-Length, so a request with both headers gets 501.
    if (!request_.Header("Transfer-Encoding").isEmpty())
        return Fail(501);
    const QByteArray length = request_.Header("Content-Length");
    if (!length.isEmpty()) {
        bool ok = false;
        bodyLength_ = length.toLongLong(&ok);
        if (!ok || bodyLength_ < 0)
            return Fail(400);
        if (bodyLength_ > MaxBodyBytes)
            return Fail(413);
    } else if (request_.method == "POST" || request_.method == "PUT") {
        bodyLength_ = 0;
    }
    return Result::NeedMore;
}

SimHttpParser::Result SimHttpParser::Feed(const QByteArray& data)
{
    if (state_ != Result::NeedMore)
        return state_;
    // A head fed a byte at a time is searched only where the new bytes can end it, not from its start each time.
    const qsizetype scanFrom = qMax<qsizetype>(0, buffer_.size() - 3);
    // scanFrom was taken before this append: a "\r\n\r\n" split between two calls has at most 3 of
    // its bytes in the old data.
    buffer_.append(data);
    if (!headDone_) {
        int end = buffer_.indexOf("\r\n\r\n", scanFrom);
        int sep = 4;
        const int lfEnd = buffer_.indexOf("\n\n", scanFrom);
        // Whichever blank line comes first ends the head; a later one may belong to the body.
        if (lfEnd >= 0 && (end < 0 || lfEnd < end)) {
            end = lfEnd;
            sep = 2;
        }
        if (end < 0) {
            if (buffer_.size() > MaxHeaderBytes)
                return Fail(413);
            return Result::NeedMore;
        }
        // The check above sees only unfinished heads; this one catches a long head that arrives
        // together with its end.
        if (end > MaxHeaderBytes)
            return Fail(413);
        const QByteArray head = buffer_.left(end);
        buffer_.remove(0, end + sep);
        headDone_ = true;
        if (ParseHead(head) == Result::Error)
            return state_;
    }
    if (buffer_.size() < bodyLength_)
        return Result::NeedMore;
    // Bytes past bodyLength_ are dropped with the buffer.
    request_.body = buffer_.left(bodyLength_);
    buffer_.clear();
    state_ = Result::Done;
    return state_;
}
