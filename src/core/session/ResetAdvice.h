#pragma once

#include <QString>
#include <optional>

// What page 1 shows for a terminal type: which back-panel picture and the two texts.
struct ResetAdvice
{
    enum class Picture { KmaRevA, Kmb2, KmbRevC };
    Picture picture;
    QString label1;
    QString label2;
};

// Empty for a string that is not one of the six types.
std::optional<ResetAdvice> ResetAdviceFor(const QString& type);
