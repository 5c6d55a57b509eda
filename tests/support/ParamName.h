#pragma once

#include <cctype>
#include <string>

// A test name from a case's words: letters and digits kept, every other run of characters one "_", the
// case's index last so that two cases never share a name. gtest accepts nothing else in a name.
inline std::string ParamName(const std::string& words, size_t index)
{
    std::string name;
    for (const char ch : words) {
        if (std::isalnum(static_cast<unsigned char>(ch)))
            name += ch;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    if (!name.empty() && name.back() != '_')
        name += '_';
    return name + std::to_string(index);
}
