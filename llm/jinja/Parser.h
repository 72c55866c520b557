#pragma once

#include "llm/jinja/Ast.h"
#include "llm/jinja/Lexer.h"

namespace llm::jinja {

// Builds the tree of a template. Statements, filters and tests the renderer
// does not know are an Error naming them and their line.
Body parse(const std::vector<Token> &tokens);

} // namespace llm::jinja
