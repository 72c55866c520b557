#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace llm::jinja {

struct Token {
    enum class Kind { text, variableBegin, variableEnd, blockBegin, blockEnd, name, string, integer, number, symbol, end };
    Kind kind;
    std::string text; // text, name, symbol, or a string literal's value
    int line;
};

// Cuts a template into text and tag tokens the way chat templates are
// rendered: whitespace control with "-", trim_blocks (the newline after a
// block tag goes) and lstrip_blocks (spaces and tabs before a block tag at the
// start of a line go), one trailing newline of the template dropped.
std::vector<Token> tokenize(std::string_view source);

} // namespace llm::jinja
