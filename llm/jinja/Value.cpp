/*
 * Implements Value's construction checks, its Python-style text (str, repr and json.dumps output),
 * truthiness and equality. Building a list or dict checks its item count and passes each item to
 * include, which caches the nesting depth and whether a namespace sits anywhere inside. A
 * namespace's attributes can change in place, so its depth is worked out on each call instead of
 * being cached. The text builders call requireTextBytes as the output grows, so the limits in
 * Limits.h are checked before a result is finished.
 */
#include "llm/jinja/Value.h"

#include "llm/Error.h"
#include "llm/jinja/Limits.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace llm::jinja {

namespace {

// Python's repr() of a float: the shortest digits that read back the same,
// positional from 1e-4 up to 1e16, scientific outside.
std::string formatFloat(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // With no precision given, to_chars writes the shortest digits that read back to the same
    // double, e.g. 1234.5 becomes "1.2345e+03", which splits into digits "12345" and exponent 3.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, result.ptr);
    const auto e = scientific.find('e');
    std::string mantissa = scientific.substr(0, e);
    const int exponent = std::stoi(scientific.substr(e + 1));
    const bool negative = mantissa[0] == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (const char c : mantissa)
        if (c != '.')
            digits += c;
    std::string out = negative ? "-" : "";
    // Python writes positionally when the decimal exponent lies in [-4, 16).
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            // For 0.00012 the scientific text is "1.2e-04": exponent -4 gives "0." plus three
            // zeros plus "12", so "0.00012".
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
            // All digits come before the point, so zeros pad and ".0" follows: 1e3 has digits "1"
            // and exponent 3, giving "1000.0"; 0.0 comes from "0e+00" and gives "0.0".
            out += digits + std::string(static_cast<size_t>(exponent) + 1 - digits.size(), '0') + ".0";
        } else {
            // The point falls inside the digits: 1234.5 with exponent 3 gives "1234" + "." + "5".
            out += digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
        }
        return out;
    }
    // Scientific form keeps one leading digit, adding a point only when more digits follow, so
    // 1e16 becomes "1e+16" and 1.5e-5 becomes "1.5e-05".
    out += digits.substr(0, 1);
    if (digits.size() > 1)
        out += "." + digits.substr(1);
    char exponentText[16];
    // Python shows at least two exponent digits with an explicit sign.
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + exponentText;
}

std::string pythonStringRepr(const std::string &text)
{
    // As Python does, double quotes are used only when the text has a single quote and no double
    // quote; otherwise single quotes are used and any inside are escaped.
    const bool useDouble = text.find('\'') != std::string::npos && text.find('"') == std::string::npos;
    const char quote = useDouble ? '"' : '\'';
    std::string out(1, quote);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == quote || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + quote;
}

std::string jsonString(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

void writeJson(const Value &value, int indent, bool sortKeys, int depth, std::string &out)
{
    // Line breaks appear only in indented mode; level is the nesting depth, so each item has
    // indent × level spaces before it.
    const auto newline = [&](int level) {
        if (indent >= 0) {
            const size_t spaces = size_t(indent) * size_t(level);
            requireTextBytes(out.size() + 1 + spaces);
            out += '\n';
            out.append(spaces, ' ');
        }
    };
    // Indented output ends each item with "," and then the newline, while one-line output uses ",
    // " the way json.dumps does by default; keys are always followed by ": ".
    const std::string itemSeparator = indent >= 0 ? "," : ", ";
    if (value.isUndefined() || value.isNone()) {
        out += "null";
    } else if (value.isBool()) {
        out += value.asBool() ? "true" : "false";
    } else if (value.isInt()) {
        out += std::to_string(value.asInt());
    } else if (value.isFloat()) {
        const double d = value.asNumber();
        // NaN and the infinities are written the way json.dumps writes them by default, not as
        // strict JSON.
        out += std::isnan(d) ? "NaN" : std::isinf(d) ? (d < 0 ? "-Infinity" : "Infinity") : formatFloat(d);
    } else if (value.isString()) {
        out += jsonString(value.asString());
    } else if (value.isList()) {
        const auto &list = value.asList();
        if (list.empty()) {
            out += "[]";
            return;
        }
        out += "[";
        for (size_t i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += itemSeparator;
            newline(depth + 1);
            writeJson(list[i], indent, sortKeys, depth + 1, out);
            requireTextBytes(out.size());
        }
        // Closing brackets go on a line at the parent's level.
        newline(depth);
        out += "]";
    } else if (value.isDict() || value.isNamespace()) {
        // The pairs are copied so that sorting leaves the shared dict unchanged.
        Dict dict = value.isDict() ? value.asDict() : *value.asNamespace().attributes;
        if (dict.empty()) {
            out += "{}";
            return;
        }
        if (sortKeys)
            std::stable_sort(dict.begin(), dict.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        out += "{";
        for (size_t i = 0; i < dict.size(); ++i) {
            if (i > 0)
                out += itemSeparator;
            newline(depth + 1);
            out += jsonString(dict[i].first) + ": ";
            writeJson(dict[i].second, indent, sortKeys, depth + 1, out);
            requireTextBytes(out.size());
        }
        newline(depth);
        out += "}";
    } else {
        throw Error("chat template: a " + value.typeName() + " cannot be written as JSON");
    }
}

} // namespace

// depth_ starts at 1, so a list of scalars has depth 1 and each nested list or dict adds one
// through include.
Value::Value(List list) : data_(std::make_shared<const List>(std::move(list))), depth_(1)
{
    requireListItems(asList().size());
    for (const Value &item : asList())
        include(item);
}

Value::Value(Dict dict) : data_(std::make_shared<const Dict>(std::move(dict))), depth_(1)
{
    requireListItems(asDict().size());
    for (const auto &[key, item] : asDict())
        include(item);
}

// A namespace keeps depth_ at 0; depth() computes its depth from the current attributes instead.
Value::Value(Namespace ns) : data_(std::move(ns)), holdsNamespace_(true)
{
    for (const auto &[name, value] : *asNamespace().attributes)
        if (value.holdsNamespace())
            throw Error("chat template: the namespace's '" + name + "' cannot hold a namespace");
}

void Value::include(const Value &item)
{
    // The item must be shallower than maximumNesting, so this value's depth, one more than the
    // item's, is at most maximumNesting.
    if (item.depth() >= maximumNesting)
        throw Error("chat template: values nest deeper than " + std::to_string(maximumNesting) + " levels");
    depth_ = static_cast<int16_t>(std::max(int(depth_), item.depth() + 1));
    holdsNamespace_ = holdsNamespace_ || item.holdsNamespace();
}

// An empty namespace has depth 1; one holding a list of scalars has depth 2.
int Value::depth() const
{
    if (!isNamespace())
        return depth_;
    int deepest = 0;
    for (const auto &[name, value] : *asNamespace().attributes)
        deepest = std::max(deepest, value.depth());
    return deepest + 1;
}

// ordered_json keeps object keys in source order, so dicts built here keep that order.
Value Value::fromJson(const nlohmann::ordered_json &json)
{
    switch (json.type()) {
    case nlohmann::ordered_json::value_t::null:
        return Value(None{});
    case nlohmann::ordered_json::value_t::boolean:
        return Value(json.get<bool>());
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
        return Value(json.get<int64_t>());
    case nlohmann::ordered_json::value_t::number_float:
        return Value(json.get<double>());
    case nlohmann::ordered_json::value_t::string:
        return Value(json.get<std::string>());
    case nlohmann::ordered_json::value_t::array: {
        List list;
        for (const auto &item : json)
            list.push_back(fromJson(item));
        return Value(std::move(list));
    }
    case nlohmann::ordered_json::value_t::object: {
        Dict dict;
        for (const auto &[key, item] : json.items())
            dict.emplace_back(key, fromJson(item));
        return Value(std::move(dict));
    }
    // JSON types with no matching Value, such as binary, are rejected.
    default:
        throw Error("chat template: unsupported JSON value");
    }
}

// The scan is linear, so with duplicate keys the first one wins; values that are neither dicts nor
// namespaces always give undefined, named after the key.
Value Value::member(const std::string &key) const
{
    const Dict *dict = isDict() ? &asDict() : isNamespace() ? asNamespace().attributes.get() : nullptr;
    if (dict)
        for (const auto &[name, value] : *dict)
            if (name == key)
                return value;
    return undefined(key);
}

bool Value::truthy() const
{
    if (isUndefined() || isNone())
        return false;
    if (isBool())
        return asBool();
    if (isInt())
        return asInt() != 0;
    if (isFloat())
        return asNumber() != 0.0;
    if (isString())
        return !asString().empty();
    if (isList())
        return !asList().empty();
    if (isDict())
        return !asDict().empty();
    // Namespaces and functions are always true, even an empty namespace.
    return true;
}

std::string Value::str() const
{
    if (isUndefined())
        return "";
    if (isString())
        return asString();
    // Only undefined values and strings differ from repr, so None prints as "None" and a list
    // prints its items' repr.
    return repr();
}

std::string Value::repr() const
{
    if (isUndefined())
        return "";
    if (isNone())
        return "None";
    if (isBool())
        return asBool() ? "True" : "False";
    if (isInt())
        return std::to_string(asInt());
    if (isFloat())
        return formatFloat(asNumber());
    if (isString())
        return pythonStringRepr(asString());
    if (isList()) {
        std::string out = tuple_ ? "(" : "[";
        for (size_t i = 0; i < asList().size(); ++i) {
            out += (i ? ", " : "") + asList()[i].repr();
            requireTextBytes(out.size());
        }
        // A one-item tuple needs a trailing comma, as in "(1,)".
        if (tuple_ && asList().size() == 1)
            out += ",";
        return out + (tuple_ ? ")" : "]");
    }
    if (isDict()) {
        std::string out = "{";
        for (size_t i = 0; i < asDict().size(); ++i) {
            out += (i ? ", " : "") + pythonStringRepr(asDict()[i].first) + ": " + asDict()[i].second.repr();
            requireTextBytes(out.size());
        }
        return out + "}";
    }
    if (isNamespace())
        return "<Namespace>";
    return "<function>";
}

std::string Value::typeName() const
{
    if (isUndefined())
        return "undefined value";
    if (isNone())
        return "none";
    if (isBool())
        return "boolean";
    if (isInt())
        return "integer";
    if (isFloat())
        return "float";
    if (isString())
        return "string";
    if (isList())
        return "list";
    if (isDict())
        return "dict";
    if (isNamespace())
        return "namespace";
    return "function";
}

std::string Value::toJson(int indent, bool sortKeys) const
{
    std::string out;
    writeJson(*this, indent, sortKeys, 0, out);
    return out;
}

bool operator==(const Value &a, const Value &b)
{
    // Booleans and numbers compare by value across types, so True == 1 and 1 == 1.0 both hold.
    if ((a.isNumber() || a.isBool()) && (b.isNumber() || b.isBool())) {
        if (a.isFloat() || b.isFloat())
            return a.asNumber() == b.asNumber();
        const int64_t x = a.isBool() ? a.asBool() : a.asInt();
        const int64_t y = b.isBool() ? b.asBool() : b.asInt();
        return x == y;
    }
    // Undefined equals only another undefined value.
    if (a.isUndefined() || b.isUndefined())
        return a.isUndefined() && b.isUndefined();
    if (a.data_.index() != b.data_.index())
        return false;
    if (a.isNone())
        return true;
    if (a.isString())
        return a.asString() == b.asString();
    if (a.isList())
        return a.asList() == b.asList();
    if (a.isDict()) {
        const auto &x = a.asDict(), &y = b.asDict();
        if (x.size() != y.size())
            return false;
        // Dicts are equal without regard to key order: each of a's keys is looked up in b. The
        // undefined check stops a key missing from b from matching an undefined value stored in a.
        for (const auto &[key, value] : x)
            if (!(b.member(key) == value) || b.member(key).isUndefined())
                return false;
        return true;
    }
    if (a.isNamespace())
        return a.asNamespace().attributes == b.asNamespace().attributes;
    return false;
}

} // namespace llm::jinja
