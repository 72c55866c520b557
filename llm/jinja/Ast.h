#pragma once

#include "llm/jinja/Value.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace llm::jinja {

struct Expression;
using ExpressionPtr = std::unique_ptr<Expression>;

struct Expression {
    enum class Kind {
        literal,     // value
        name,        // name
        list,        // items
        tuple,       // items
        dict,        // named: key expressions in items, values in items (pairs)
        attribute,   // items[0].name
        subscript,   // items[0][items[1]]
        slice,       // items[0][items[1]:items[2]:items[3]], absent parts are null
        call,        // items[0](items[1..], named)
        filter,      // items[0] | name(items[1..], named)
        test,        // items[0] is [not] name(items[1..]) — negated when `negated`
        unary,       // name: "not", "-", "+"
        binary,      // name: operator or "and", "or", "in", "not in"
        conditional, // items[1] if items[0] else items[2] (items[2] may be null)
    };
    Kind kind;
    int line = 0;
    int depth = 1; // levels of expressions in it, itself included
    std::string name;
    Value value;
    bool negated = false;
    std::vector<ExpressionPtr> items;
    std::vector<std::pair<std::string, ExpressionPtr>> named;
};

struct Node;
using NodePtr = std::unique_ptr<Node>;
using Body = std::vector<NodePtr>;

struct Node {
    enum class Kind {
        text,     // text
        output,   // expression
        branches, // conditions[i] → bodies[i]; a final body without condition is the else
        loop,     // for targets in expression [if condition]: bodies[0], else bodies[1]
        set,      // targets (or attribute target `ns.x` as targets {ns, x} with attributeTarget) = expression
        setBlock, // targets[0] = rendered bodies[0]
        macro,    // name(targets with defaults in `defaults`): bodies[0]
        breakLoop,
        continueLoop,
    };
    Kind kind;
    int line = 0;
    std::string text;
    ExpressionPtr expression;
    ExpressionPtr condition;
    std::vector<ExpressionPtr> conditions;
    std::vector<Body> bodies;
    std::vector<std::string> targets;
    bool attributeTarget = false;
    std::vector<ExpressionPtr> defaults; // one per macro parameter, null when none
};

} // namespace llm::jinja
