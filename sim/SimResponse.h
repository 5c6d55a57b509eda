#pragma once

#include <QByteArray>
#include <QString>

// What a simulated terminal answers to one request, and what it does afterwards.
struct SimResponse
{
    enum class After { Nothing, Reboot, FactoryResetAndReboot };

    int status = 200;
    QByteArray contentType = "text/html";
    QByteArray body;
    QByteArray extraHeaders; // complete header lines, each ended by CR LF
    After after = After::Nothing;

    static SimResponse Html(const QString& page, bool utf8);
    // A plain error page with the status, as the terminals' small web servers send it.
    static SimResponse Error(int status);
    static QByteArray ReasonPhrase(int status);
};
