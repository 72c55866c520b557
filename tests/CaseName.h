#pragma once

#include <cctype>
#include <string>
#include <string_view>

// The name under which a parameterised case described in words runs, so one
// row runs alone with --gtest_filter: "id not a UUID" → "IdNotAUUID".
inline std::string caseName(std::string_view description)
{
    std::string name;
    bool wordStart = true;
    for (const char c : description) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name;
}
