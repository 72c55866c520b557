/*
 * Turns the token list from tokenize into a tree of Node statements and Expression nodes by
 * recursive descent. parse builds a Parser over the tokens, and parseTemplate reads one body:
 * block tags go to parseStatement, and `{{ }}` tags go to parseTuple. Expressions descend through
 * one method per precedence level, from conditionals through or, and, not, comparisons, + and -,
 * ~, * and /, **, signs, filters and tests, down to postfix and primary forms. The cursor at_ is
 * the one piece of shared state; every method reads from it and moves it. Depth is bounded twice:
 * Level counts the parser's own recursion, and finished measures each expression's depth. Both
 * raise Error past maximumNesting, just as unsupported statements, filters and tests do.
 */
#include "llm/jinja/Parser.h"

#include "llm/Error.h"
#include "llm/jinja/Builtins.h"
#include "llm/jinja/Limits.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cctype>
#include <set>

namespace llm::jinja {

namespace {

using Kind = Token::Kind;

class Parser {
public:
    explicit Parser(const std::vector<Token> &tokens) : tokens_(tokens) {}

    Body parseTemplate()
    {
        // With no enders, parseBody returns only at the end token; a stray closing tag such as
        // endif instead reaches parseStatement and fails there.
        Body body = parseBody({});
        if (peek().kind != Kind::end)
            fail("unexpected '{% " + peek(1).text + " %}'");
        return body;
    }

private:
    // One level of the parser's recursion: parentheses, signs, `not`, `if`
    // expressions and blocks inside each other.
    class Level {
    public:
        explicit Level(Parser &parser) : parser_(parser)
        {
            if (++parser_.nesting_ > maximumNesting)
                parser_.fail("the template nests deeper than " + std::to_string(maximumNesting) + " levels");
        }
        ~Level() { --parser_.nesting_; }
        Level(const Level &) = delete;
        Level &operator=(const Level &) = delete;

    private:
        Parser &parser_;
    };

    // Both peek and next clamp to the last token, so the loops below keep seeing that final token
    // instead of reading out of range; next still advances at_ past the end, and peek hides that.
    const Token &peek(size_t ahead = 0) const { return tokens_[std::min(at_ + ahead, tokens_.size() - 1)]; }
    const Token &next() { return tokens_[std::min(at_++, tokens_.size() - 1)]; }
    bool isSymbol(const char *symbol, size_t ahead = 0) const
    {
        return peek(ahead).kind == Kind::symbol && peek(ahead).text == symbol;
    }
    bool isName(const char *name, size_t ahead = 0) const
    {
        return peek(ahead).kind == Kind::name && peek(ahead).text == name;
    }
    bool acceptSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            return false;
        ++at_;
        return true;
    }
    bool acceptName(const char *name)
    {
        if (!isName(name))
            return false;
        ++at_;
        return true;
    }
    // The line reported is that of the current token, which is why some callers step at_ back one
    // token before failing: the message then names the line of the offending word.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw Error("chat template: " + what + " (line " + std::to_string(peek().line) + ")");
    }
    void expectSymbol(const char *symbol)
    {
        if (!acceptSymbol(symbol))
            fail(std::string("expected '") + symbol + "'" + found());
    }
    std::string expectName()
    {
        if (peek().kind != Kind::name)
            fail("expected a name" + found());
        return next().text;
    }
    void expectBlockEnd()
    {
        if (next().kind != Kind::blockEnd)
            fail("expected '%}'");
    }
    // The tail of an error message; it describes the token where parsing stopped.
    std::string found() const
    {
        switch (peek().kind) {
        case Kind::blockEnd: return " before '%}'";
        case Kind::variableEnd: return " before '}}'";
        case Kind::end: return " at the end";
        default: return " at '" + peek().text + "'";
        }
    }

    // Statements up to one of `enders` (a block tag whose first name is in it),
    // which is left unread.
    Body parseBody(const std::set<std::string> &enders)
    {
        Body body;
        while (true) {
            const Token &token = peek();
            if (token.kind == Kind::end) {
                // The body was never closed. rbegin picks the greatest name of the ordered set,
                // which here is always the real closer: for {"elif", "else", "endif"} it is endif,
                // and for {"else", "endfor"} it is endfor.
                if (!enders.empty())
                    fail("missing '{% " + *enders.rbegin() + " %}'");
                return body;
            }
            if (token.kind == Kind::text) {
                auto node = makeNode(Node::Kind::text, token.line);
                node->text = token.text;
                body.push_back(std::move(node));
                ++at_;
            } else if (token.kind == Kind::variableBegin) {
                ++at_;
                auto node = makeNode(Node::Kind::output, token.line);
                node->expression = parseTuple();
                if (next().kind != Kind::variableEnd)
                    fail("expected '}}'");
                body.push_back(std::move(node));
            } else if (token.kind == Kind::blockBegin) {
                // The "{%" stays unread, so the caller skips it itself with ++at_ and then reads
                // the ender's name.
                if (peek(1).kind == Kind::name && enders.count(peek(1).text))
                    return body;
                ++at_;
                body.push_back(parseStatement());
            } else {
                fail("unexpected token");
            }
        }
    }

    // After "{%", at the statement's name.
    NodePtr parseStatement()
    {
        // Each statement is one parser level, so blocks nested inside blocks count toward
        // maximumNesting.
        const Level level(*this);
        const int line = peek().line;
        if (peek().kind != Kind::name)
            fail("expected a statement");
        const std::string keyword = next().text;
        if (keyword == "if")
            return parseIf(line);
        if (keyword == "for")
            return parseFor(line);
        if (keyword == "set")
            return parseSet(line);
        if (keyword == "macro")
            return parseMacro(line);
        if (keyword == "break" || keyword == "continue") {
            expectBlockEnd();
            return makeNode(keyword == "break" ? Node::Kind::breakLoop : Node::Kind::continueLoop, line);
        }
        // Stepping back makes fail report the line of the keyword itself.
        at_ -= 1;
        static const std::set<std::string> closers{"elif", "else", "endif", "endfor", "endset", "endmacro"};
        if (closers.count(keyword))
            fail("unexpected '{% " + keyword + " %}'");
        fail("the construct '{% " + keyword + " %}' is not supported");
    }

    // Reads the three tokens "{%", the name and "%}". It is used where parseBody could only have
    // stopped before this one name.
    void expectEnd(const char *name)
    {
        if (next().kind != Kind::blockBegin || !acceptName(name))
            fail(std::string("expected '{% ") + name + " %}'");
        expectBlockEnd();
    }

    NodePtr parseIf(int line)
    {
        auto node = makeNode(Node::Kind::branches, line);
        // The first condition is a tuple, so `{% if a, b %}` parses, and yields a tuple value.
        node->conditions.push_back(parseTuple());
        expectBlockEnd();
        while (true) {
            // For `{% if a %}x{% elif b %}y{% else %}z{% endif %}` this yields conditions [a, b]
            // and bodies [x, y, z]. The renderer treats a body that has no matching condition as
            // the else branch.
            node->bodies.push_back(parseBody({"elif", "else", "endif"}));
            ++at_; // "{%"
            // parseBody stopped only before elif, else or endif, so the final branch here handles
            // endif.
            const std::string keyword = next().text;
            if (keyword == "elif") {
                node->conditions.push_back(parseTuple());
                expectBlockEnd();
            } else if (keyword == "else") {
                expectBlockEnd();
                node->bodies.push_back(parseBody({"endif"}));
                expectEnd("endif");
                return node;
            } else {
                expectBlockEnd();
                return node;
            }
        }
    }

    NodePtr parseFor(int line)
    {
        auto node = makeNode(Node::Kind::loop, line);
        // `for k, v in items` gives targets [k, v]; the value is unpacked only when rendering.
        do
            node->targets.push_back(expectName());
        while (acceptSymbol(","));
        if (!acceptName("in"))
            fail("expected 'in'" + found());
        // Without the conditional, the `if` in `for x in xs if x.ok` stops parseOr and becomes the
        // loop's filter instead of starting an `a if b` expression.
        node->expression = parseTuple(/*allowConditional=*/false);
        if (acceptName("if"))
            node->condition = parseExpression();
        if (acceptName("recursive"))
            fail("the construct 'recursive' loops is not supported");
        expectBlockEnd();
        // bodies always ends with two entries, the loop body and the else body, which stays empty
        // when absent; runLoop reads both.
        node->bodies.push_back(parseBody({"else", "endfor"}));
        ++at_;
        // parseBody stopped only before else or endfor, and ++at_ above skipped the "{%".
        if (next().text == "else") {
            expectBlockEnd();
            node->bodies.push_back(parseBody({"endfor"}));
            expectEnd("endfor");
        } else {
            expectBlockEnd();
            node->bodies.emplace_back();
        }
        return node;
    }

    NodePtr parseSet(int line)
    {
        auto node = makeNode(Node::Kind::set, line);
        node->targets.push_back(expectName());
        // `set ns.x = 1` gives targets [ns, x] with attributeTarget set; the renderer requires ns
        // to be a namespace.
        if (acceptSymbol(".")) {
            node->attributeTarget = true;
            node->targets.push_back(expectName());
        } else {
            while (acceptSymbol(","))
                node->targets.push_back(expectName());
        }
        // Only `{% set x %}` with one plain name and nothing before "%}" is a block set; its body
        // is rendered and captured as a string.
        if (peek().kind == Kind::blockEnd && !node->attributeTarget && node->targets.size() == 1) {
            ++at_;
            node->kind = Node::Kind::setBlock;
            node->bodies.push_back(parseBody({"endset"}));
            expectEnd("endset");
            return node;
        }
        expectSymbol("=");
        node->expression = parseTuple();
        expectBlockEnd();
        return node;
    }

    NodePtr parseMacro(int line)
    {
        auto node = makeNode(Node::Kind::macro, line);
        // The macro's name goes in text. defaults runs parallel to targets and holds nullptr where
        // a parameter has no default, so both vectors always have the same length.
        node->text = expectName();
        expectSymbol("(");
        while (!acceptSymbol(")")) {
            node->targets.push_back(expectName());
            node->defaults.push_back(acceptSymbol("=") ? parseExpression() : nullptr);
            // After a comma, a ")" ends the loop, so a trailing comma as in `(a, b=1,)` is
            // accepted, while `(a b)` fails at the missing comma.
            if (!isSymbol(")"))
                expectSymbol(",");
        }
        expectBlockEnd();
        node->bodies.push_back(parseBody({"endmacro"}));
        expectEnd("endmacro");
        return node;
    }

    static NodePtr makeNode(Node::Kind kind, int line)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->line = line;
        return node;
    }

    ExpressionPtr make(Expression::Kind kind, int line)
    {
        auto expression = std::make_unique<Expression>();
        expression->kind = kind;
        expression->line = line;
        return expression;
    }

    // An expression whose operands are all in place. Chains such as
    // `a + b + c` or `x.a.b` nest one level per link without the parser
    // recursing; evaluating and freeing them recurses all the same.
    ExpressionPtr finished(ExpressionPtr expression)
    {
        // An expression is one level deeper than its deepest operand; null items, such as missing
        // slice parts or a missing else, are skipped. A left-folded chain of n links thus sits n
        // levels above its leaves, and more than 256 links fail even though the parser never
        // recursed.
        for (const auto &item : expression->items)
            if (item)
                expression->depth = std::max(expression->depth, item->depth + 1);
        for (const auto &[name, item] : expression->named)
            expression->depth = std::max(expression->depth, item->depth + 1);
        if (expression->depth > maximumNesting)
            fail("the template nests deeper than " + std::to_string(maximumNesting) + " levels");
        return expression;
    }

    // An expression, or several separated by commas (a tuple without parentheses).
    ExpressionPtr parseTuple(bool allowConditional = true)
    {
        const int line = peek().line;
        auto first = allowConditional ? parseExpression() : parseOr();
        // A lone expression comes back unwrapped; only a comma makes a tuple.
        if (!isSymbol(","))
            return first;
        auto tuple = make(Expression::Kind::tuple, line);
        tuple->items.push_back(std::move(first));
        while (acceptSymbol(",")) {
            // A trailing comma just before the closing tag ends the tuple, so `{{ a, }}` is a
            // one-item tuple.
            if (peek().kind == Kind::blockEnd || peek().kind == Kind::variableEnd)
                break;
            tuple->items.push_back(allowConditional ? parseExpression() : parseOr());
        }
        return finished(std::move(tuple));
    }

    ExpressionPtr parseExpression()
    {
        // Parentheses, list and dict items, arguments and else branches all come back through
        // here, so this Level bounds them.
        const Level level(*this);
        auto value = parseOr();
        // A conditional holds its items as [condition, value, else or null], so `a if b else c`
        // becomes [b, a, c]. The while wraps again for `a if b if c`.
        while (isName("if")) {
            auto conditional = make(Expression::Kind::conditional, next().line);
            conditional->items.push_back(parseOr());
            conditional->items.push_back(std::move(value));
            // The else recurses, so `a if b else c if d else e` nests to the right.
            conditional->items.push_back(acceptName("else") ? parseExpression() : nullptr);
            value = finished(std::move(conditional));
        }
        return value;
    }

    ExpressionPtr binary(const std::string &op, ExpressionPtr left, ExpressionPtr right, int line)
    {
        auto node = make(Expression::Kind::binary, line);
        node->name = op;
        node->items.push_back(std::move(left));
        node->items.push_back(std::move(right));
        return finished(std::move(node));
    }

    ExpressionPtr parseOr()
    {
        auto left = parseAnd();
        // Each level below takes its operands from the next tighter level and folds to the left,
        // so `a or b or c` is (a or b) or c.
        while (isName("or")) {
            const int line = next().line;
            left = binary("or", std::move(left), parseAnd(), line);
        }
        return left;
    }

    ExpressionPtr parseAnd()
    {
        auto left = parseNot();
        while (isName("and")) {
            const int line = next().line;
            left = binary("and", std::move(left), parseNot(), line);
        }
        return left;
    }

    ExpressionPtr parseNot()
    {
        // `not not a` recurses, and each `not` takes a Level.
        if (isName("not")) {
            const Level level(*this);
            auto node = make(Expression::Kind::unary, next().line);
            node->name = "not";
            node->items.push_back(parseNot());
            return finished(std::move(node));
        }
        return parseComparison();
    }

    ExpressionPtr parseComparison()
    {
        auto left = parseAdditive();
        while (true) {
            const int line = peek().line;
            // Comparisons fold to the left like the arithmetic, so `a < b < c` compares the result
            // of a < b with c.
            if (peek().kind == Kind::symbol &&
                (peek().text == "==" || peek().text == "!=" || peek().text == "<" || peek().text == "<=" ||
                 peek().text == ">" || peek().text == ">=")) {
                const std::string op = next().text;
                left = binary(op, std::move(left), parseAdditive(), line);
            } else if (isName("in")) {
                ++at_;
                left = binary("in", std::move(left), parseAdditive(), line);
            } else if (isName("not") && isName("in", 1)) {
                at_ += 2;
                left = binary("not in", std::move(left), parseAdditive(), line);
            } else {
                return left;
            }
        }
    }

    ExpressionPtr parseAdditive()
    {
        // `~` is parsed tighter than + and -, so `a + b ~ c` is a + (b ~ c), and looser than * and
        // /, so `a ~ b * c` is a ~ (b * c).
        auto left = parseConcat();
        while (isSymbol("+") || isSymbol("-")) {
            const Token &op = next();
            left = binary(op.text, std::move(left), parseConcat(), op.line);
        }
        return left;
    }

    ExpressionPtr parseConcat()
    {
        auto left = parseMultiplicative();
        while (isSymbol("~")) {
            const int line = next().line;
            left = binary("~", std::move(left), parseMultiplicative(), line);
        }
        return left;
    }

    ExpressionPtr parseMultiplicative()
    {
        auto left = parsePower();
        while (isSymbol("*") || isSymbol("/") || isSymbol("//") || isSymbol("%")) {
            const Token &op = next();
            left = binary(op.text, std::move(left), parsePower(), op.line);
        }
        return left;
    }

    ExpressionPtr parsePower()
    {
        auto left = parseUnary();
        // ** also folds to the left: `2 ** 3 ** 2` is (2 ** 3) ** 2, which is 64.
        while (isSymbol("**")) {
            const int line = next().line;
            left = binary("**", std::move(left), parseUnary(), line);
        }
        return left;
    }

    // Filters bind looser than a sign: `-3 | abs` is abs(-3).
    ExpressionPtr parseUnary(bool withFilters = true)
    {
        ExpressionPtr node;
        if (isSymbol("-") || isSymbol("+")) {
            const Level level(*this);
            const Token &op = next();
            node = make(Expression::Kind::unary, op.line);
            node->name = op.text;
            // The operand is parsed without filters, and the filters are applied once by the outer
            // call, so `-3 | abs` wraps unary(-, 3). `-x.y` negates x.y, because the operand still
            // goes through parsePostfix.
            node->items.push_back(parseUnary(false));
            node = finished(std::move(node));
        } else {
            node = parsePostfix(parsePrimary());
        }
        // parsePower reaches filters through this call, so a filter binds tighter than every
        // binary operator: `a + b | upper` is a + (b | upper).
        return withFilters ? parseFilters(std::move(node)) : std::move(node);
    }

    ExpressionPtr parsePrimary()
    {
        // The token is consumed here; the failure path at the end steps back so the error names
        // it.
        const Token &token = next();
        switch (token.kind) {
        case Kind::string: {
            auto node = make(Expression::Kind::literal, token.line);
            std::string text = token.text;
            // `"a" "b"` becomes the single literal "ab".
            while (peek().kind == Kind::string) // adjacent literals join, as in Python
                text += next().text;
            node->value = Value(std::move(text));
            return node;
        }
        case Kind::integer: {
            auto node = make(Expression::Kind::literal, token.line);
            // Python's integers have no limit; ours end at 64 bits.
            int64_t number = 0;
            // from_chars must consume the whole text. Any failure, out-of-range included, is
            // reported as a too-large integer.
            const auto [end, error] = std::from_chars(token.text.data(), token.text.data() + token.text.size(), number);
            if (error != std::errc() || end != token.text.data() + token.text.size())
                fail("the integer " + token.text + " is too large");
            node->value = Value(number);
            return node;
        }
        case Kind::number: {
            auto node = make(Expression::Kind::literal, token.line);
            // Too large a literal is infinite, as in Python.
            node->value = Value(std::strtod(token.text.c_str(), nullptr));
            return node;
        }
        case Kind::name: {
            auto node = make(Expression::Kind::literal, token.line);
            // These spellings always become literals, so a variable of the same name cannot shadow
            // them.
            if (token.text == "true" || token.text == "True")
                node->value = Value(true);
            else if (token.text == "false" || token.text == "False")
                node->value = Value(false);
            else if (token.text == "none" || token.text == "None")
                node->value = Value(Value::None{});
            else {
                node->kind = Expression::Kind::name;
                node->name = token.text;
            }
            return node;
        }
        case Kind::symbol:
            if (token.text == "(") {
                // `()` is an empty tuple and `(a)` is just a. `(a,)` is a one-item tuple, because
                // after that comma the loop condition sees ")" and stops.
                if (acceptSymbol(")"))
                    return make(Expression::Kind::tuple, token.line);
                auto inner = parseExpression();
                if (isSymbol(",")) {
                    auto tuple = make(Expression::Kind::tuple, token.line);
                    tuple->items.push_back(std::move(inner));
                    while (acceptSymbol(",") && !isSymbol(")"))
                        tuple->items.push_back(parseExpression());
                    inner = finished(std::move(tuple));
                }
                expectSymbol(")");
                return inner;
            }
            if (token.text == "[") {
                auto list = make(Expression::Kind::list, token.line);
                // Lists accept a trailing comma, as in `[1, 2,]`.
                while (!acceptSymbol("]")) {
                    list->items.push_back(parseExpression());
                    if (!isSymbol("]"))
                        expectSymbol(",");
                }
                return finished(std::move(list));
            }
            if (token.text == "{") {
                auto dict = make(Expression::Kind::dict, token.line);
                while (!acceptSymbol("}")) {
                    // A dict's items alternate key and value, so the renderer reads them in pairs.
                    dict->items.push_back(parseExpression());
                    expectSymbol(":");
                    dict->items.push_back(parseExpression());
                    if (!isSymbol("}"))
                        expectSymbol(",");
                }
                return finished(std::move(dict));
            }
            break;
        default:
            break;
        }
        // Stepping back points the error at the token that could not start an expression.
        at_ -= 1;
        fail("unexpected" + found());
    }

    void parseArguments(Expression &call)
    {
        // After "(".
        while (!acceptSymbol(")")) {
            // A keyword argument needs `name` followed by a lone "="; "==" is its own symbol, so
            // `f(a == b)` stays positional.
            if (peek().kind == Kind::name && isSymbol("=", 1)) {
                const std::string name = next().text;
                ++at_;
                call.named.emplace_back(name, parseExpression());
            } else {
                call.items.push_back(parseExpression());
            }
            if (!isSymbol(")"))
                expectSymbol(",");
        }
    }

    ExpressionPtr parsePostfix(ExpressionPtr value)
    {
        while (true) {
            const int line = peek().line;
            if (acceptSymbol(".")) {
                auto node = make(Expression::Kind::attribute, line);
                // `x.0` keeps the integer's text "0" as the attribute name.
                if (peek().kind == Kind::integer)
                    node->name = next().text;
                else
                    node->name = expectName();
                node->items.push_back(std::move(value));
                value = finished(std::move(node));
            } else if (acceptSymbol("[")) {
                // The colons select which part each expression fills: `x[1:]` fills only parts[0],
                // and `x[::2]` only parts[2]. Two expressions in one part, as in `x[1 2]`, fail.
                ExpressionPtr parts[3];
                int part = 0;
                bool isSlice = false;
                while (!acceptSymbol("]")) {
                    if (acceptSymbol(":")) {
                        isSlice = true;
                        // `x[1:2:3:4]` would need a fourth part.
                        if (++part > 2)
                            fail("a slice has at most three parts");
                        continue;
                    }
                    if (parts[part])
                        fail("expected ']'" + found());
                    parts[part] = parseExpression();
                }
                // A subscript holds [container, key], and a slice always holds four items,
                // [container, start, stop, step], with null where a part is missing.
                auto node = make(isSlice ? Expression::Kind::slice : Expression::Kind::subscript, line);
                node->items.push_back(std::move(value));
                if (isSlice) {
                    for (auto &p : parts)
                        node->items.push_back(std::move(p));
                } else {
                    if (!parts[0])
                        fail("empty subscript");
                    node->items.push_back(std::move(parts[0]));
                }
                value = finished(std::move(node));
            } else if (acceptSymbol("(")) {
                auto node = make(Expression::Kind::call, line);
                node->items.push_back(std::move(value));
                parseArguments(*node);
                value = finished(std::move(node));
            } else {
                return value;
            }
        }
    }

    ExpressionPtr parseFilters(ExpressionPtr value)
    {
        while (true) {
            const int line = peek().line;
            if (acceptSymbol("|")) {
                auto node = make(Expression::Kind::filter, line);
                node->name = expectName();
                // Filters are checked against isKnownFilter while parsing, so an unsupported one
                // fails when the template is built, not when it is rendered; stepping back names
                // the filter's line.
                if (!isKnownFilter(node->name)) {
                    at_ -= 1;
                    fail("the filter '" + node->name + "' is not supported");
                }
                node->items.push_back(std::move(value));
                if (acceptSymbol("("))
                    parseArguments(*node);
                // A postfix after a filter applies to the filter's result: `x | list [0]` indexes
                // the list.
                value = parsePostfix(finished(std::move(node)));
            } else if (acceptName("is")) {
                auto node = make(Expression::Kind::test, line);
                node->negated = acceptName("not");
                if (peek().kind == Kind::name)
                    node->name = next().text;
                else if (peek().kind == Kind::symbol)
                    node->name = next().text; // "==" and the like
                else
                    fail("expected a test name" + found());
                // The capitalised spellings are lowercased, so `is None` and `is none` become the
                // same test name.
                if (node->name == "none" || node->name == "true" || node->name == "false" || node->name == "None" ||
                    node->name == "True" || node->name == "False")
                    for (auto &c : node->name)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                if (!isKnownTest(node->name)) {
                    at_ -= 1;
                    fail("the test '" + node->name + "' is not supported");
                }
                node->items.push_back(std::move(value));
                // Parentheses are optional. The bare form takes exactly one primary with its
                // postfixes and no operators, and it skips the keywords that continue the
                // surrounding expression, so that `x is defined and y` does not take `and` as an
                // argument.
                if (acceptSymbol("(")) {
                    parseArguments(*node);
                } else if (peek().kind == Kind::string || peek().kind == Kind::integer || peek().kind == Kind::number ||
                           (peek().kind == Kind::name && !isName("and") && !isName("or") && !isName("else") &&
                            !isName("if") && !isName("in") && !isName("not") && !isName("is"))) {
                    // `x is divisibleby 3`, `x is sameas none`: one argument without parentheses
                    node->items.push_back(parsePostfix(parsePrimary()));
                }
                value = finished(std::move(node));
            } else {
                return value;
            }
        }
    }

    // Only a reference is kept, so the token vector must outlive the Parser; at_ is the cursor,
    // and nesting_ counts the Levels that are currently live.
    const std::vector<Token> &tokens_;
    size_t at_ = 0;
    int nesting_ = 0;
};

} // namespace

// The tree copies every text and name out of the tokens, so the tokens only need to live for this
// call.
Body parse(const std::vector<Token> &tokens)
{
    return Parser(tokens).parseTemplate();
}

} // namespace llm::jinja
