#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace llm::jinja {

class Value;
using List = std::vector<Value>;
// Keys keep their insertion order, as Python's dicts do.
using Dict = std::vector<std::pair<std::string, Value>>;
// A callable value: a macro or a bound method. Arguments are positional and named.
struct Arguments;
using Function = std::function<Value(Arguments &)>;

// A value as templates see it, with Python's semantics: None, booleans,
// integers, floats, strings, lists, dicts; undefined for names and keys that
// do not exist; namespaces (dicts that `set ns.x` changes in place).
class Value {
public:
    struct Undefined {
        std::string name; // for error messages
    };
    struct None {};
    struct Namespace {
        std::shared_ptr<Dict> attributes;
    };

    Value() : data_(Undefined{}) {}
    explicit Value(Undefined undefined) : data_(std::move(undefined)) {}
    Value(None) : data_(None{}) {}
    Value(bool b) : data_(b) {}
    Value(int64_t i) : data_(i) {}
    Value(int i) : data_(static_cast<int64_t>(i)) {}
    Value(double d) : data_(d) {}
    // Strings, lists and dicts are shared, never changed: a copy costs no
    // more than a pointer's however large the value.
    Value(std::string s) : data_(std::make_shared<const std::string>(std::move(s))) {}
    Value(std::string_view s) : Value(std::string(s)) {}
    Value(const char *s) : Value(std::string(s)) {}
    // Throw Error past maximumListItems items, when the items nest deeper than
    // maximumNesting, or when a namespace would hold a namespace.
    Value(List list);
    Value(Dict dict);
    Value(Namespace ns);
    Value(Function function) : data_(std::make_shared<const Function>(std::move(function))) {}
    static Value undefined(std::string name) { return Value(Undefined{std::move(name)}); }
    // A list that prints as a Python tuple.
    static Value tuple(List items)
    {
        Value value(std::move(items));
        value.tuple_ = true;
        return value;
    }
    static Value fromJson(const nlohmann::ordered_json &json);

    bool isUndefined() const { return std::holds_alternative<Undefined>(data_); }
    bool isNone() const { return std::holds_alternative<None>(data_); }
    bool isBool() const { return std::holds_alternative<bool>(data_); }
    bool isInt() const { return std::holds_alternative<int64_t>(data_); }
    bool isFloat() const { return std::holds_alternative<double>(data_); }
    bool isNumber() const { return isInt() || isFloat(); }
    bool isString() const { return std::holds_alternative<std::shared_ptr<const std::string>>(data_); }
    bool isList() const { return std::holds_alternative<std::shared_ptr<const List>>(data_); }
    bool isDict() const { return std::holds_alternative<std::shared_ptr<const Dict>>(data_); }
    bool isNamespace() const { return std::holds_alternative<Namespace>(data_); }
    bool isFunction() const { return std::holds_alternative<std::shared_ptr<const Function>>(data_); }

    bool asBool() const { return std::get<bool>(data_); }
    int64_t asInt() const { return std::get<int64_t>(data_); }
    double asNumber() const { return isInt() ? static_cast<double>(asInt()) : isBool() ? asBool() : std::get<double>(data_); }
    const std::string &asString() const { return *std::get<std::shared_ptr<const std::string>>(data_); }
    const List &asList() const { return *std::get<std::shared_ptr<const List>>(data_); }
    const Dict &asDict() const { return *std::get<std::shared_ptr<const Dict>>(data_); }
    const Namespace &asNamespace() const { return std::get<Namespace>(data_); }
    const Function &asFunction() const { return *std::get<std::shared_ptr<const Function>>(data_); }
    const std::string &undefinedName() const { return std::get<Undefined>(data_).name; }

    // The value of a dict's or namespace's key; undefined when missing.
    Value member(const std::string &key) const;

    // A list's or dict's levels of values in values; 0 for other values. A
    // namespace counts its attributes as they are now.
    int depth() const;
    // Whether the value is a namespace or holds one: a namespace may not
    // hold one, so namespaces form no cycles and stay shallow.
    bool holdsNamespace() const { return holdsNamespace_; }

    // Python's truth value.
    bool truthy() const;
    // Python's str(): what `{{ value }}` prints (undefined prints nothing).
    std::string str() const;
    // Python's repr(), as str() shows items inside lists and dicts.
    std::string repr() const;
    // The name of the value's type, for error messages.
    std::string typeName() const;
    // json.dumps with ensure_ascii off; `indent` < 0 means one line.
    std::string toJson(int indent = -1, bool sortKeys = false) const;

    friend bool operator==(const Value &a, const Value &b);

private:
    // Counts an item of this list or dict in its depth.
    void include(const Value &item);

    std::variant<Undefined, None, bool, int64_t, double, std::shared_ptr<const std::string>,
                 std::shared_ptr<const List>, std::shared_ptr<const Dict>, Namespace,
                 std::shared_ptr<const Function>>
        data_;
    bool tuple_ = false;
    bool holdsNamespace_ = false;
    int16_t depth_ = 0;
};

struct Arguments {
    std::vector<Value> positional;
    std::vector<std::pair<std::string, Value>> named;
    std::string callee; // for error messages
};

} // namespace llm::jinja
