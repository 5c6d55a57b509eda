#pragma once

#include <QString>
#include <QStringList>

// Cuts the session key out of a page's lines: seven marker patterns tried in order on each line, each
// cutting a 20-character window after its anchor and taking the text up to the closing quote. A marker
// whose key cannot be cut out gives the placeholder "0000000000". The first candidate with eight
// consecutive digits ends the search; otherwise the last candidate formed is the key, or the empty text
// when no line held a marker.
class SessionKeyScanner
{
public:
    static QString Scan(const QStringList& lines);

    static const QString Placeholder;

    // A log line with every run of eight or more digits masked, so no key reaches the log.
    static QString Redacted(const QString& text);
};
