#pragma once

#include <QString>

// Values that the user typed, placed into a request's query, and the secrets in such queries.
class QueryText
{
public:
    // The value as it goes into a query: values made only of letters, digits, ".", "-" and "_" (and
    // any other character that cannot change the query) stay as they are; "&", "=", "#", "+", "%",
    // blanks, control characters and non-ASCII characters (as UTF-8) are percent-encoded.
    static QString Value(const QString& value);

    // A form field or query parameter that carries a password or a key.
    static bool IsSecretName(const QString& name);
    // The URL with the value of every secret parameter replaced by `replacement`.
    static QString MaskSecrets(const QString& url, const QString& replacement);
    // The URL as a log line shows it: secret values left out, the session key masked.
    static QString ForLog(const QString& url);
};
