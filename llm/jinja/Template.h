#pragma once

#include "llm/jinja/Value.h"

#include <memory>
#include <string>
#include <string_view>

namespace llm::jinja {

struct Node;

// A Jinja template as chat templates use the language: statements if, for,
// set, macro, break and continue; Python's expressions, methods and values;
// the common filters and tests. Whitespace follows the chat-template
// environment (trim_blocks and lstrip_blocks on). A construct outside this is
// an Error naming it, at parse time where the name is known then, else when
// rendering reaches it.
class Template {
public:
    explicit Template(std::string_view source);
    ~Template();
    Template(const Template &) = default;
    Template &operator=(const Template &) = default;

    std::string render(const Dict &variables) const;

private:
    std::shared_ptr<const std::vector<std::unique_ptr<Node>>> body_;
};

} // namespace llm::jinja
