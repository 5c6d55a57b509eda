#pragma once

#include <QString>

struct Session;

// "http://" + terminal address (+ ":" + port when the web port is not 80) + "/" + path: every request
// to the terminal is built from the session's address this way.
QString DevUrl(const Session& session, const QString& path);
