/*
 * Sends one request over a new TCP connection, collects bytes until the peer closes or the time
 * runs out, and cuts the answer into status, head and body. SimRequest does all the network work;
 * SimGet and SimPostMultipart prepare its arguments. Header, Lines and LineAfter then serve to
 * look into the reply.
 */
#include "SimHttp.h"

#include <QElapsedTimer>
#include <QTcpSocket>

QByteArray SimReply::Header(const QByteArray& name) const
{
    // Splitting at '\n' leaves a '\r' on the lines, which trimmed() removes. The first header with
    // the name wins, whatever its case.
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

QStringList SimReply::Lines() const
{
    return QString::fromUtf8(body).split(QLatin1Char('\n'));
}

SimReply SimRequest(const QString& host, quint16 port, const QByteArray& method, const QByteArray& target,
                    const SimAccount& account, const QByteArray& body, const QByteArray& contentType, int timeoutMs)
{
    SimReply reply;
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs))
        return reply;
    QByteArray request = method + " " + target + " HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\n";
    request += "Accept: text/html, */*\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
    if (!account.user.isEmpty())
        request +=
            "Authorization: Basic " + (account.user + QLatin1Char(':') + account.password).toUtf8().toBase64() + "\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    // A POST without a body still announces Content-Length: 0, so the server does not wait for
    // one.
    if (!body.isEmpty() || method == "POST")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "\r\n" + body;
    socket.write(request);
    QByteArray data;
    QElapsedTimer clock;
    clock.start();
    // The end of the answer is the close of the connection, not Content-Length. The wait is kept
    // at 1 ms or more because the clock can pass the limit after the loop test, and Qt takes -1 as
    // no time limit.
    while (clock.elapsed() < timeoutMs) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(qMax<qint64>(1, timeoutMs - clock.elapsed()))))
            break;
        data += socket.readAll();
    }
    data += socket.readAll();
    const int end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return reply;
    reply.head = data.left(end);
    reply.body = data.mid(end + 4);
    // "HTTP/1.1 200 OK" gives 200; a status line without a number gives 0, the same as no answer.
    reply.status = reply.head.split(' ').value(1).toInt();
    // A missing Content-Length counts as 0, so such a reply is complete just when its body is
    // empty.
    reply.complete = reply.body.size() == reply.Header("Content-Length").toInt();
    return reply;
}

SimReply SimGet(const QString& host, quint16 port, const QByteArray& target, const SimAccount& account, int timeoutMs)
{
    return SimRequest(host, port, "GET", target, account, QByteArray(), QByteArray(), timeoutMs);
}

SimReply SimPostMultipart(const QString& host, quint16 port, const QByteArray& target, const SimAccount& account,
                          const QList<QPair<QByteArray, QByteArray>>& fields)
{
    const QByteArray boundary = "--------072914175513557";
    QByteArray body;
    for (const auto& f : fields) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + f.first + "\"\r\n";
        body += "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
        QByteArray qp;
        for (const char c : f.second) {
            // Without the cast a byte such as 0xC3 could be negative and print wrongly. "="
            // becomes =3D, é becomes =C3=A9, and a newline is padded to =0A.
            const auto u = static_cast<unsigned char>(c);
            if (u == '=' || u < 32 || u > 126)
                qp += '=' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
            else
                qp += c;
        }
        body += qp + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return SimRequest(host, port, "POST", target, account, body, "multipart/form-data; boundary=" + boundary);
}

QString LineAfter(const QStringList& lines, const QString& marker, int offset)
{
    // Offset 0 returns the marker line itself. An offset past the end gives an empty string, just
    // like a missing marker.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(marker))
            return lines.value(i + offset);
    return QString();
}
