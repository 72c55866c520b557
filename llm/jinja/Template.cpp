/*
 * Renders a parsed template into a string. The Template constructor tokenizes and parses once and
 * keeps the tree const and shared; each render builds a fresh Renderer, so renders never share
 * scopes, counters or budgets. The bottom scope holds the global functions and then the caller's
 * variables, and each loop pushes one scope on top. Macro calls swap the whole scope stack for
 * their own. Statements run through execute and expressions through evaluate and compute; each
 * takes a Level and charges work, so the depth, the work and the size of the output stay within
 * the Limits constants or end in an Error naming the line. break and continue travel back up as a
 * Flow value.
 */
#include "llm/jinja/Template.h"

#include "llm/Error.h"
#include "llm/jinja/Ast.h"
#include "llm/jinja/Builtins.h"
#include "llm/jinja/Lexer.h"
#include "llm/jinja/Limits.h"
#include "llm/jinja/Parser.h"

#include <algorithm>
#include <map>

namespace llm::jinja {

namespace {

class Renderer {
public:
    explicit Renderer(const Dict &variables)
    {
        scopes_.emplace_back();
        // Globals go in first, so a caller's variable with the same name replaces the global.
        for (auto &[name, value] : globalFunctions())
            scopes_.back()[name] = value;
        for (const auto &[name, value] : variables)
            scopes_.back()[name] = value;
    }

    // A Flow carries break and continue from inside nested bodies, such as an if within the loop,
    // up to runLoop; runLoop stops on breakLoop and simply starts the next pass on continueLoop.
    enum class Flow { normal, breakLoop, continueLoop };

    Flow execute(const Body &body, std::string &out)
    {
        // The first statement that returns break or continue ends the body, so the statements
        // after it do not run.
        for (const auto &node : body) {
            const Flow flow = execute(*node, out);
            if (flow != Flow::normal)
                return flow;
        }
        return Flow::normal;
    }

private:
    using Scope = std::map<std::string, Value>;

    [[noreturn]] static void fail(const std::string &what, int line)
    {
        throw Error("chat template: " + what + " (line " + std::to_string(line) + ")");
    }

    // Adds the line to errors from the builtins.
    template <typename F>
    static auto atLine(int line, F &&f) -> decltype(f())
    {
        try {
            return f();
        } catch (const Error &error) {
            const std::string message = error.what();
            if (message.find("(line ") != std::string::npos || message.rfind("chat template raised", 0) == 0)
                throw;
            throw Error(message + " (line " + std::to_string(line) + ")");
        }
    }

    Value lookup(const std::string &name) const
    {
        // Inner scopes win. A missing name is not an error here: it yields an undefined value
        // carrying the name, and the error comes only where that value is used.
        for (auto scope = scopes_.rbegin(); scope != scopes_.rend(); ++scope)
            if (const auto found = scope->find(name); found != scope->end())
                return found->second;
        return Value::undefined(name);
    }

    // One level of rendering's recursion, and its share of the work.
    class Level {
    public:
        // Every executed statement and every evaluated expression takes a Level, so their combined
        // depth stays within maximumRenderNesting, which is 1024.
        Level(Renderer &renderer, int line) : renderer_(renderer)
        {
            if (++renderer_.nesting_ > maximumRenderNesting)
                fail("rendering nests deeper than " + std::to_string(maximumRenderNesting) + " levels", line);
        }
        ~Level() { --renderer_.nesting_; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;

    private:
        Renderer &renderer_;
    };

    void charge(size_t units, int line)
    {
        // work_ is the running total for the whole render. Evaluating a 1000-byte string costs 64
        // + 1000 = 1064 units, against a budget of 4 194 304.
        work_ += units;
        if (work_ > maximumRenderWork)
            fail("rendering takes more than its budget of " + std::to_string(maximumRenderWork) + " units of work", line);
    }

    // Every value that is not a string, list or dict counts as size zero.
    static size_t sizeOf(const Value &value)
    {
        return value.isString() ? value.asString().size()
               : value.isList() ? value.asList().size()
               : value.isDict() ? value.asDict().size()
                                : 0;
    }

    static void append(std::string &out, const std::string &text)
    {
        // The check covers the output's total length, so even one byte appended to a full 1 MiB
        // output throws.
        requireTextBytes(out.size() + text.size());
        out += text;
    }

    Flow execute(const Node &node, std::string &out)
    {
        const Level level(*this, node.line);
        charge(evaluationWork, node.line);
        switch (node.kind) {
        case Node::Kind::text:
            atLine(node.line, [&] { append(out, node.text); });
            return Flow::normal;
        case Node::Kind::output:
            atLine(node.line, [&] { append(out, evaluate(*node.expression).str()); });
            return Flow::normal;
        case Node::Kind::branches:
            // Bodies past the last condition are the else branch; the first truthy condition wins.
            // The chosen body's Flow is returned, so a break inside an if reaches the loop.
            for (size_t i = 0; i < node.bodies.size(); ++i)
                if (i >= node.conditions.size() || evaluate(*node.conditions[i]).truthy())
                    return execute(node.bodies[i], out);
            return Flow::normal;
        case Node::Kind::loop:
            runLoop(node, out);
            return Flow::normal;
        case Node::Kind::set:
            // Plain sets write into the innermost scope; inside a loop that is the loop's scope,
            // which is cleared on each pass.
            assign(node, evaluate(*node.expression));
            return Flow::normal;
        case Node::Kind::setBlock: {
            std::string captured;
            // The captured body's Flow is ignored; only its rendered text is bound.
            execute(node.bodies[0], captured);
            scopes_.back()[node.targets[0]] = Value(std::move(captured));
            return Flow::normal;
        }
        case Node::Kind::macro:
            defineMacro(node);
            return Flow::normal;
        case Node::Kind::breakLoop:
        case Node::Kind::continueLoop:
            // loopDepth_ is reset to zero inside macros, so a break in a macro body fails even
            // when the macro is called from a loop.
            if (loopDepth_ == 0)
                fail(node.kind == Node::Kind::breakLoop ? "'break' outside a loop" : "'continue' outside a loop", node.line);
            return node.kind == Node::Kind::breakLoop ? Flow::breakLoop : Flow::continueLoop;
        }
        return Flow::normal;
    }

    void bindTargets(const std::vector<std::string> &targets, const Value &value, int line)
    {
        if (targets.size() == 1) {
            scopes_.back()[targets[0]] = value;
            return;
        }
        // Several targets unpack the value: `for k, v in [[1, 2, 3]]` fails with "cannot unpack 3
        // values into 2 names".
        const List items = atLine(line, [&] { return iterate(value); });
        if (items.size() != targets.size())
            fail("cannot unpack " + std::to_string(items.size()) + " values into " + std::to_string(targets.size()) + " names", line);
        for (size_t i = 0; i < targets.size(); ++i)
            scopes_.back()[targets[i]] = items[i];
    }

    void assign(const Node &node, const Value &value)
    {
        if (!node.attributeTarget) {
            bindTargets(node.targets, value, node.line);
            return;
        }
        // lookup returns a copy, but the write below goes through the attributes pointer that the
        // copy shares, so later lookups of the namespace see the change.
        const Value target = lookup(node.targets[0]);
        if (!target.isNamespace())
            fail("cannot set an attribute of '" + node.targets[0] + "', which is not a namespace", node.line);
        if (value.holdsNamespace())
            fail("a namespace cannot hold a namespace", node.line);
        Dict &attributes = *target.asNamespace().attributes;
        // An existing key is replaced in place, keeping its order; a new one is appended.
        for (auto &[key, existing] : attributes)
            if (key == node.targets[1]) {
                existing = value;
                return;
            }
        attributes.emplace_back(node.targets[1], value);
    }

    void runLoop(const Node &node, std::string &out)
    {
        const Value iterable = evaluate(*node.expression);
        List items = atLine(node.line, [&] { return iterate(iterable); });
        scopes_.emplace_back();
        // The filter binds the targets in the new scope and runs before any loop variable exists,
        // so loop.length counts only the items kept. If 2 of 5 items fail, length is 3 and index
        // runs from 1 to 3.
        if (node.condition) {
            List kept;
            for (const Value &item : items) {
                bindTargets(node.targets, item, node.line);
                if (evaluate(*node.condition).truthy())
                    kept.push_back(item);
            }
            items = std::move(kept);
        }
        ++loopDepth_;
        const auto length = static_cast<int64_t>(items.size());
        for (int64_t i = 0; i < length; ++i) {
            charge(evaluationWork, node.line);
            // The clear means nothing a pass binds or sets is left over for the next pass.
            scopes_.back().clear(); // what one pass sets is gone in the next
            bindTargets(node.targets, items[static_cast<size_t>(i)], node.line);
            // For 3 items, the pass at i = 1 gets index 2, index0 1, revindex 2, revindex0 1, and
            // first and last both false.
            Dict loop{{"index", Value(i + 1)},
                      {"index0", Value(i)},
                      {"revindex", Value(length - i)},
                      {"revindex0", Value(length - i - 1)},
                      {"first", Value(i == 0)},
                      {"last", Value(i == length - 1)},
                      {"length", Value(length)},
                      {"depth", Value(1)},
                      {"depth0", Value(0)}};
            if (i > 0)
                loop.emplace_back("previtem", items[static_cast<size_t>(i - 1)]);
            if (i + 1 < length)
                loop.emplace_back("nextitem", items[static_cast<size_t>(i + 1)]);
            // The closure captures i by value, so loop.cycle('odd', 'even') on the pass at i = 3
            // picks 3 % 2 = 1, which is 'even'.
            loop.emplace_back("cycle", Value(Function([i](Arguments &arguments) {
                                  if (arguments.positional.empty())
                                      throw Error("chat template: loop.cycle needs values");
                                  return arguments.positional[static_cast<size_t>(i) % arguments.positional.size()];
                              })));
            scopes_.back()["loop"] = Value(std::move(loop));
            if (execute(node.bodies[0], out) == Flow::breakLoop)
                break;
        }
        --loopDepth_;
        scopes_.pop_back();
        // The else body runs only when no item is left after filtering, not after a break. It runs
        // outside the loop's scope, with loopDepth_ already restored.
        if (items.empty())
            execute(node.bodies[1], out);
    }

    void defineMacro(const Node &node)
    {
        const Node *macro = &node;
        // The function holds pointers to this Renderer and to the node, so it may be called only
        // while both are alive.
        scopes_.back()[node.text] = Value(Function([this, macro](Arguments &arguments) {
            Scope scope;
            // Parameters are filled by position first, then from their defaults. Defaults are
            // evaluated with the caller's scopes, because the swap happens later. A parameter with
            // neither stays undefined under its own name, and extra positional arguments are
            // ignored.
            for (size_t i = 0; i < macro->targets.size(); ++i) {
                Value value = Value::undefined(macro->targets[i]);
                if (i < arguments.positional.size())
                    value = arguments.positional[i];
                else if (macro->defaults[i])
                    value = evaluate(*macro->defaults[i]);
                scope[macro->targets[i]] = value;
            }
            // Named arguments override positional ones; a name that is not a parameter fails.
            for (const auto &[name, value] : arguments.named) {
                if (std::find(macro->targets.begin(), macro->targets.end(), name) == macro->targets.end())
                    fail("macro '" + macro->text + "' has no parameter '" + name + "'", macro->line);
                scope[name] = value;
            }
            // A template cannot overflow the stack by calling itself forever.
            if (macroDepth_ >= maximumMacroDepth)
                fail("macros call each other deeper than " + std::to_string(maximumMacroDepth) + " levels", macro->line);
            // A macro sees the template's top-level names and its own, not its caller's.
            std::vector<Scope> callerScopes;
            // The new stack holds a copy of the bottom scope as it is at call time, plus the
            // parameters. Sets inside the macro land in the parameter scope and are dropped on
            // return.
            callerScopes.swap(scopes_);
            scopes_.push_back(callerScopes.front());
            scopes_.push_back(std::move(scope));
            const int callerLoopDepth = loopDepth_;
            // Starting at zero keeps break and continue in the macro body from targeting a loop in
            // the caller.
            loopDepth_ = 0;
            std::string out;
            ++macroDepth_;
            // The caller's stack, loopDepth_ and macroDepth_ are restored on both exits, normal
            // and exceptional.
            try {
                // The body's Flow is ignored; the macro's value is the text it rendered.
                execute(macro->bodies[0], out);
            } catch (...) {
                --macroDepth_;
                scopes_.swap(callerScopes);
                loopDepth_ = callerLoopDepth;
                throw;
            }
            --macroDepth_;
            scopes_.swap(callerScopes);
            loopDepth_ = callerLoopDepth;
            return Value(std::move(out));
        }));
    }

    // Starting at 1 skips items[0], which holds the callee or the input of a filter or test.
    Arguments evaluateArguments(const Expression &expression, size_t firstPositional)
    {
        Arguments arguments;
        for (size_t i = firstPositional; i < expression.items.size(); ++i)
            arguments.positional.push_back(evaluate(*expression.items[i]));
        for (const auto &[name, value] : expression.named)
            arguments.named.emplace_back(name, evaluate(*value));
        return arguments;
    }

    Value attribute(const Value &object, const std::string &name, int line)
    {
        if (object.isUndefined())
            fail("'" + object.undefinedName() + "' is undefined, so it has no attribute '" + name + "'", line);
        // A value found by method comes before a member or key of the same name.
        if (auto bound = method(object, name))
            return *bound;
        return atLine(line, [&] { return memberOrItem(object, name); });
    }

    Value evaluate(const Expression &expression)
    {
        const Level level(*this, expression.line);
        Value value = compute(expression);
        // The charge comes after compute, so it includes the size of the result: a list of 10
        // items costs 74 units.
        charge(evaluationWork + sizeOf(value), expression.line);
        return value;
    }

    Value compute(const Expression &expression)
    {
        const int line = expression.line;
        switch (expression.kind) {
        case Expression::Kind::literal:
            return expression.value;
        case Expression::Kind::name:
            return lookup(expression.name);
        case Expression::Kind::list:
        case Expression::Kind::tuple: {
            List items;
            for (const auto &item : expression.items)
                items.push_back(evaluate(*item));
            return expression.kind == Expression::Kind::tuple ? Value::tuple(std::move(items)) : Value(std::move(items));
        }
        case Expression::Kind::dict: {
            Dict dict;
            for (size_t i = 0; i + 1 < expression.items.size(); i += 2) {
                const Value key = evaluate(*expression.items[i]);
                // Keys are evaluated in pairs with their values, and every key must be a string.
                if (!key.isString())
                    fail("dict keys must be strings here", line);
                dict.emplace_back(key.asString(), evaluate(*expression.items[i + 1]));
            }
            return dict;
        }
        case Expression::Kind::attribute:
            return attribute(evaluate(*expression.items[0]), expression.name, line);
        case Expression::Kind::subscript: {
            const Value container = evaluate(*expression.items[0]);
            const Value key = evaluate(*expression.items[1]);
            if (container.isUndefined())
                fail("'" + container.undefinedName() + "' is undefined", line);
            Value found = atLine(line, [&] { return subscript(container, key); });
            // A string key that finds nothing falls back to method, so x['name'] can yield the
            // same bound method as x.name.
            if (found.isUndefined() && key.isString())
                if (auto bound = method(container, key.asString()))
                    return *bound;
            return found;
        }
        case Expression::Kind::slice: {
            const Value container = evaluate(*expression.items[0]);
            // Missing parts stay default-constructed Values.
            Value parts[3];
            for (int i = 0; i < 3; ++i)
                if (expression.items[i + 1])
                    parts[i] = evaluate(*expression.items[i + 1]);
            return atLine(line, [&] { return slice(container, parts[0], parts[1], parts[2]); });
        }
        case Expression::Kind::call: {
            const Expression &calleeExpression = *expression.items[0];
            Value callee;
            // The object is evaluated here rather than through evaluate on the attribute node, so
            // an unknown method of a string, list or dict is reported by its name.
            if (calleeExpression.kind == Expression::Kind::attribute) {
                const Value object = evaluate(*calleeExpression.items[0]);
                callee = attribute(object, calleeExpression.name, line);
                if (callee.isUndefined() && (object.isString() || object.isList() || object.isDict()))
                    fail("the method '" + calleeExpression.name + "' of a " + object.typeName() + " is not supported", line);
            } else {
                callee = evaluate(calleeExpression);
            }
            if (!callee.isFunction()) {
                const std::string what = callee.isUndefined() ? "'" + callee.undefinedName() + "' is undefined" : "a " + callee.typeName() + " is not callable";
                fail(what, line);
            }
            // Arguments are evaluated only after the callee has proved callable.
            Arguments arguments = evaluateArguments(expression, 1);
            return atLine(line, [&] { return callee.asFunction()(arguments); });
        }
        case Expression::Kind::filter: {
            const Value input = evaluate(*expression.items[0]);
            Arguments arguments = evaluateArguments(expression, 1);
            return atLine(line, [&] { return applyFilter(expression.name, input, arguments); });
        }
        case Expression::Kind::test: {
            const Value input = evaluate(*expression.items[0]);
            Arguments arguments = evaluateArguments(expression, 1);
            const bool passed = atLine(line, [&] { return applyTest(expression.name, input, arguments); });
            // Comparing with negated flips the result for `is not`.
            return passed != expression.negated;
        }
        case Expression::Kind::unary: {
            const Value operand = evaluate(*expression.items[0]);
            if (expression.name == "not")
                return !operand.truthy();
            // Negating an integer goes through binaryOperator as 0 - x, so integer arithmetic
            // rules apply; unary + returns an integer unchanged. Numbers and bools go through
            // asNumber instead.
            if (operand.isInt())
                return expression.name == "-" ? atLine(line, [&] { return binaryOperator("-", Value(0), operand); })
                                              : operand;
            if (operand.isNumber() || operand.isBool())
                return expression.name == "-" ? -operand.asNumber() : operand.asNumber();
            fail("bad operand type for unary " + expression.name + ": " + operand.typeName(), line);
        }
        case Expression::Kind::binary: {
            const Value left = evaluate(*expression.items[0]);
            // and and or return one of their operands rather than a bool, and they evaluate the
            // right side only when it decides the result.
            if (expression.name == "and")
                return left.truthy() ? evaluate(*expression.items[1]) : left;
            if (expression.name == "or")
                return left.truthy() ? left : evaluate(*expression.items[1]);
            const Value right = evaluate(*expression.items[1]);
            return atLine(line, [&] { return binaryOperator(expression.name, left, right); });
        }
        case Expression::Kind::conditional:
            if (evaluate(*expression.items[0]).truthy())
                return evaluate(*expression.items[1]);
            // A conditional without else yields an undefined value named "else" when its condition
            // is false.
            return expression.items[2] ? evaluate(*expression.items[2]) : Value::undefined("else");
        }
        fail("unknown expression", line);
    }

    // Macro calls have their own limit of 64, apart from maximumRenderNesting.
    static constexpr int maximumMacroDepth = 64;
    std::vector<Scope> scopes_;
    // loopDepth_ counts the loops running in the current macro frame; nesting_ counts live Levels;
    // work_ holds the units charged so far.
    int loopDepth_ = 0;
    int macroDepth_ = 0;
    int nesting_ = 0;
    size_t work_ = 0;
};

} // namespace

// Tokenizing and parsing happen once, here, so template errors are thrown from the constructor.
Template::Template(std::string_view source)
    : body_(std::make_shared<const Body>(parse(tokenize(source))))
{
}

Template::~Template() = default;

std::string Template::render(const Dict &variables) const
{
    Renderer renderer(variables);
    std::string out;
    // The top-level Flow is ignored, since a break or continue outside a loop has already failed
    // inside execute.
    renderer.execute(*body_, out);
    return out;
}

} // namespace llm::jinja
