#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failures for Qt texts: GoogleTest finds these by the argument's namespace (Qt's is global).
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "[\n  " << list.join(QStringLiteral("\n  ")).toStdString() << "\n]";
}
