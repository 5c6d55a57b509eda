#pragma once

#include <QString>

// The serial number and MAC address a terminal's own pages show: the KMB and rev.B information pages
// ("Serial Number:", "MAC Address:" or "Base MAC Address:" with the value in the next table cell) and
// the KMA-RG system section ("Серийный номер", "MAC-адрес"). A page is a peer's text: a value is taken
// only when it looks like one (a serial of 1 to 32 letters, digits, "-", "_" or "."; a MAC of six hex
// pairs), so nothing else a page holds can end up where a serial or MAC is expected.
struct TerminalIdentity
{
    QString serial;
    QString mac; // "AA:BB:CC:DD:EE:FF"
    QString serialPage; // the page each came from
    QString macPage;

    // Takes what the page shows where nothing was found yet.
    void Scan(const QString& page, const QString& pagePath);

    // The first value in the table cell after the label that `clean` takes (cleaned), or empty.
    static QString CellAfter(const QString& page, const QString& label, QString (*clean)(const QString&));
    static QString CleanSerial(const QString& text);
    static QString CleanMac(const QString& text);
};
