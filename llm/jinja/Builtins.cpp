/*
 * Implements the built-in filters, tests, string and dict methods, operators and global functions
 * of a Jinja chat-template evaluator, with Python-like behaviour. Filters, tests and methods live
 * in static tables of function pointers keyed by name and built on first use; applyFilter,
 * applyTest and method look names up in them, and method binds the receiver into a Function value.
 * Strings behave like Python's str: length, indexing, slicing, stripping, splitting on whitespace
 * and case mapping work on code points decoded with utf8proc. Integer arithmetic is checked to
 * stay within 64 bits, and growing text and lists is passed to requireTextBytes or
 * requireListItems before or while the result is built.
 */
#include "llm/jinja/Builtins.h"

#include "llm/Error.h"
#include "llm/jinja/Limits.h"

#include <utf8proc.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <unordered_set>

namespace llm::jinja {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw Error("chat template: " + what);
}

// Python's integers have no limit; ours end at 64 bits.
[[noreturn]] void overflow()
{
    fail("an integer would not fit in 64 bits");
}

// a + b, a - b or a * b, or an error where the result would not fit.
int64_t exactly(char op, int64_t a, int64_t b)
{
    // Any op other than '+' or '-' multiplies. The builtins call overflow instead of wrapping, so
    // INT64_MAX + 1 is an error.
    int64_t result;
    const bool overflowed = op == '+'   ? __builtin_add_overflow(a, b, &result)
                            : op == '-' ? __builtin_sub_overflow(a, b, &result)
                                        : __builtin_mul_overflow(a, b, &result);
    if (overflowed)
        overflow();
    return result;
}

// Square-and-multiply. With base 3 and exponent 5 (binary 101), result becomes 3, base squares to
// 9 and then 81, and result becomes 3 × 81 = 243. The base is not squared after the last bit, so a
// square that is never needed cannot overflow. An exponent of zero gives 1.
int64_t power(int64_t base, int64_t exponent)
{
    int64_t result = 1;
    while (exponent > 0) {
        if (exponent & 1)
            result = exactly('*', result, base);
        exponent >>= 1;
        if (exponent > 0)
            base = exactly('*', base, base);
    }
    return result;
}

// The number of items of Python's range(start, stop, step) for a step that
// is not zero, and the item at an index: counted in unsigned 64 bits, where
// no difference of two integers overflows.
uint64_t stepsOf(int64_t start, int64_t stop, int64_t step)
{
    // Empty ranges such as range(5, 2) or range(2, 5, -1) have no items.
    if (step > 0 ? start >= stop : start <= stop)
        return 0;
    const uint64_t span = step > 0 ? uint64_t(stop) - uint64_t(start) : uint64_t(start) - uint64_t(stop);
    const uint64_t stride = step > 0 ? uint64_t(step) : uint64_t(0) - uint64_t(step);
    // This is the ceiling of span / stride. Start 0, stop 10 and step 3 give span 10 and (10 − 1)
    // / 3 + 1 = 4 items: 0, 3, 6 and 9.
    return (span - 1) / stride + 1;
}

int64_t stepAt(int64_t start, int64_t step, uint64_t index)
{
    // The sum wraps modulo 2^64 and is converted back. For an index below the count, the true
    // value lies between start and stop, so the result is exact. Start 10, step −3 and index 2
    // give 10 + 2·(2^64 − 3), which is 4 modulo 2^64.
    return int64_t(uint64_t(start) + index * uint64_t(step));
}

// count copies of something of `size` bytes or items, saturated: it is only
// compared with a maximum.
size_t repeatedSize(size_t size, int64_t count)
{
    size_t total = 0;
    // A count of zero or less gives 0, because nothing is repeated. A product that overflows
    // becomes SIZE_MAX instead of wrapping to a small size that could pass the check.
    if (count > 0 && __builtin_mul_overflow(size, uint64_t(count), &total))
        return SIZE_MAX;
    return total;
}

std::string concatenated(std::string text, const std::string &tail)
{
    // The combined size is checked before the string is built, so a concatenation that is too long
    // fails without allocating it.
    requireTextBytes(text.size() + tail.size());
    return text + tail;
}

// Text that two values share when they are equal: numbers by value (1, 1.0
// and true alike), strings by their bytes, dicts whatever the order of their
// keys. Only integers past 2^53 can differ from a float they equal.
std::string equalityKey(const Value &value)
{
    if (value.isBool() || value.isNumber()) {
        const double number = value.asNumber();
        // A float that is a whole number within the int64 range gets the same key as the integer,
        // so 2.0 and 2 match. Fractions, infinities, NaN and huge values are keyed by their repr
        // instead.
        if (value.isFloat() && !(number == std::trunc(number) && number >= -0x1p63 && number < 0x1p63))
            return "f" + value.repr();
        // A boolean becomes 0 or 1 here, so true, 1 and 1.0 all get the key "i1".
        return "i" + std::to_string(value.isFloat() ? static_cast<int64_t>(number) : value.isBool() ? int64_t(value.asBool()) : value.asInt());
    }
    // The length prefix keeps a string that contains ',' or ']' from producing the same key as a
    // different list of strings.
    if (value.isString())
        return "s" + std::to_string(value.asString().size()) + ":" + value.asString();
    if (value.isList()) {
        std::string key = "[";
        for (const Value &item : value.asList())
            key += equalityKey(item) + ",";
        return key + "]";
    }
    if (value.isDict()) {
        std::vector<std::string> entries;
        for (const auto &[name, item] : value.asDict())
            entries.push_back(std::to_string(name.size()) + ":" + name + "=" + equalityKey(item));
        // Sorting the entries makes key order irrelevant: {a: 1, b: 2} and {b: 2, a: 1} get the
        // same key.
        std::sort(entries.begin(), entries.end());
        std::string key = "{";
        for (const std::string &entry : entries)
            key += entry + ",";
        return key + "}";
    }
    if (value.isNone())
        return "n";
    if (value.isUndefined())
        return "u";
    // A namespace is keyed by the address of its attribute dict. Two namespace() calls with equal
    // contents therefore differ, while copies of one namespace share a key.
    if (value.isNamespace())
        return "@" + std::to_string(reinterpret_cast<uintptr_t>(value.asNamespace().attributes.get()));
    // A function equals nothing, not even itself.
    return "@" + std::to_string(reinterpret_cast<uintptr_t>(&value));
}

// An argument by position or by name; undefined when not given.
Value argument(const Arguments &arguments, size_t position, const char *name)
{
    // A named argument wins over a positional one. The undefined value returned when neither is
    // given carries the parameter name.
    for (const auto &[key, value] : arguments.named)
        if (key == name)
            return value;
    if (position < arguments.positional.size())
        return arguments.positional[position];
    return Value::undefined(name);
}

std::u32string toCodePoints(const std::string &text)
{
    std::u32string out;
    const auto *bytes = reinterpret_cast<const utf8proc_uint8_t *>(text.data());
    utf8proc_ssize_t at = 0;
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    while (at < size) {
        utf8proc_int32_t codePoint = 0;
        const auto length = utf8proc_iterate(bytes + at, size - at, &codePoint);
        // utf8proc_iterate returns a negative code for malformed input. The single byte then
        // counts as one character, so a malformed string still has a length and can be indexed.
        if (length <= 0) { // not UTF-8: keep the byte as a Latin-1 character
            codePoint = bytes[at];
            at += 1;
        } else {
            at += length;
        }
        out += static_cast<char32_t>(codePoint);
    }
    return out;
}

std::string toUtf8(std::u32string_view codePoints)
{
    std::string out;
    for (const char32_t c : codePoints) {
        utf8proc_uint8_t encoded[4];
        // utf8proc_encode_char returns the number of bytes it wrote, and only those bytes are
        // appended.
        const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), encoded);
        out.append(reinterpret_cast<const char *>(encoded), static_cast<size_t>(length));
    }
    return out;
}

// Python's str.isspace().
bool isPythonSpace(char32_t c)
{
    // Also covers the control separators 0x1C–0x1F and 0x85, which Python counts as whitespace but
    // C's isspace does not.
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string strip(const std::string &text, const Value &chars, bool left, bool right)
{
    const std::u32string codePoints = toCodePoints(text);
    const std::u32string set = chars.isString() ? toCodePoints(chars.asString()) : std::u32string();
    // When chars is a string, any of its code points is stripped from the ends, in any order. When
    // chars is undefined or none, Unicode whitespace is stripped.
    const auto strippable = [&](char32_t c) { return chars.isString() ? set.find(c) != std::u32string::npos : isPythonSpace(c); };
    size_t begin = 0, end = codePoints.size();
    while (left && begin < end && strippable(codePoints[begin]))
        ++begin;
    // The condition end > begin stops the right pass at what the left pass kept, so a text of only
    // spaces gives an empty string.
    while (right && end > begin && strippable(codePoints[end - 1]))
        --end;
    return toUtf8(std::u32string_view(codePoints).substr(begin, end - begin));
}

std::string mapCase(const std::string &text, bool upper)
{
    // Each code point is mapped on its own, so the result always has as many code points as the
    // input.
    std::u32string codePoints = toCodePoints(text);
    for (auto &c : codePoints)
        c = static_cast<char32_t>(upper ? utf8proc_toupper(static_cast<utf8proc_int32_t>(c))
                                        : utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
    return toUtf8(codePoints);
}

bool isCased(char32_t c)
{
    const auto category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
    // Only uppercase, lowercase and titlecase letters count as cased. Digits, spaces and
    // punctuation therefore start a new word in title().
    return category == UTF8PROC_CATEGORY_LU || category == UTF8PROC_CATEGORY_LL || category == UTF8PROC_CATEGORY_LT;
}

std::string capitalize(const std::string &text)
{
    std::u32string codePoints = toCodePoints(text);
    for (size_t i = 0; i < codePoints.size(); ++i) {
        const auto c = static_cast<utf8proc_int32_t>(codePoints[i]);
        // The first code point takes its titlecase form, which differs from uppercase for digraph
        // letters. Every later code point is lowered.
        codePoints[i] = static_cast<char32_t>(i == 0 ? utf8proc_totitle(c) : utf8proc_tolower(c));
    }
    return toUtf8(codePoints);
}

std::string title(const std::string &text)
{
    std::u32string codePoints = toCodePoints(text);
    bool previousCased = false;
    for (auto &c : codePoints) {
        const auto code = static_cast<utf8proc_int32_t>(c);
        const bool cased = isCased(c);
        // Whether a character is cased is judged before it is mapped. A character after a cased
        // one is lowered, and any other is put in titlecase, so "hello wORLD 2x" becomes "Hello
        // World 2X".
        c = static_cast<char32_t>(previousCased ? utf8proc_tolower(code) : utf8proc_totitle(code));
        previousCased = cased;
    }
    return toUtf8(codePoints);
}

std::string replace(const std::string &text, const std::string &old, const std::string &replacement, int64_t count)
{
    std::string out;
    if (old.empty()) {
        // Python inserts the replacement between all characters.
        const std::u32string codePoints = toCodePoints(text);
        int64_t done = 0;
        for (const char32_t c : codePoints) {
            // A negative count means no limit. With count 2, replacing "" by R in "abc" gives
            // "RaRbc".
            if (count < 0 || done < count) {
                out += replacement;
                ++done;
            }
            out += toUtf8(std::u32string(1, c));
            // The size is checked on every step, so a long text combined with a long replacement
            // fails as soon as it passes the limit.
            requireTextBytes(out.size());
        }
        // The last insertion goes after the final character, so an empty text with no limit
        // becomes just the replacement.
        if (count < 0 || done < count)
            out += replacement;
        return out;
    }
    size_t at = 0;
    int64_t done = 0;
    // Each search starts after the previous match, so matches never overlap: replacing "aa" in
    // "aaa" makes one replacement and gives "Xa".
    while (count < 0 || done < count) {
        const size_t found = text.find(old, at);
        if (found == std::string::npos)
            break;
        out.append(text, at, found - at);
        out += replacement;
        requireTextBytes(out.size());
        at = found + old.size();
        ++done;
    }
    // The text after the last replaced match, or the whole text when nothing matched, is appended
    // unchanged.
    out.append(text, at);
    return out;
}

List split(const std::string &text, const Value &separator, int64_t maxSplit)
{
    List parts;
    if (!separator.isString()) {
        // Runs of whitespace, empty parts dropped.
        const std::u32string codePoints = toCodePoints(text);
        size_t at = 0;
        while (true) {
            while (at < codePoints.size() && isPythonSpace(codePoints[at]))
                ++at;
            if (at >= codePoints.size())
                break;
            // Once maxSplit parts are made, the rest becomes the final part, with its leading
            // whitespace already skipped and its trailing whitespace trimmed. "a b  c " with
            // maxsplit 1 gives ["a", "b  c"].
            if (maxSplit >= 0 && static_cast<int64_t>(parts.size()) == maxSplit) {
                size_t end = codePoints.size();
                while (end > at && isPythonSpace(codePoints[end - 1]))
                    --end;
                parts.emplace_back(toUtf8(std::u32string_view(codePoints).substr(at, end - at)));
                break;
            }
            size_t end = at;
            while (end < codePoints.size() && !isPythonSpace(codePoints[end]))
                ++end;
            parts.emplace_back(toUtf8(std::u32string_view(codePoints).substr(at, end - at)));
            at = end;
        }
        return parts;
    }
    const std::string &sep = separator.asString();
    // An empty separator would match at every position without advancing, so it is rejected.
    if (sep.empty())
        fail("empty separator");
    size_t at = 0;
    // With a string separator, empty parts are kept: "a,,b" split on "," gives ["a", "", "b"]. The
    // text after the last split is always added as the final part, so an empty text gives [""].
    while (maxSplit < 0 || static_cast<int64_t>(parts.size()) < maxSplit) {
        const size_t found = text.find(sep, at);
        if (found == std::string::npos)
            break;
        parts.emplace_back(text.substr(at, found - at));
        at = found + sep.size();
    }
    parts.emplace_back(text.substr(at));
    return parts;
}

int64_t lengthOf(const Value &value)
{
    // A string's length counts code points, not bytes, so "é" has length 1.
    if (value.isString())
        return static_cast<int64_t>(toCodePoints(value.asString()).size());
    if (value.isList())
        return static_cast<int64_t>(value.asList().size());
    if (value.isDict())
        return static_cast<int64_t>(value.asDict().size());
    // An undefined value has length 0, so `missing | length` renders 0 instead of failing.
    if (value.isUndefined())
        return 0;
    fail("a " + value.typeName() + " has no length");
}

int64_t toInteger(const Value &value, const char *what)
{
    // A boolean counts as 0 or 1. A float is rejected rather than truncated.
    if (value.isInt())
        return value.asInt();
    if (value.isBool())
        return value.asBool();
    fail(std::string(what) + " must be an integer, not a " + value.typeName());
}

bool startsOrEndsWith(const std::string &text, const Value &affixes, bool start)
{
    const auto matches = [&](const Value &affix) {
        if (!affix.isString())
            fail("startswith/endswith takes a string or a tuple of strings");
        const std::string &a = affix.asString();
        // Affixes are compared by bytes. A tuple of affixes is held as a list, and any one match
        // is enough.
        return start ? text.starts_with(a) : text.ends_with(a);
    };
    if (affixes.isList())
        return std::any_of(affixes.asList().begin(), affixes.asList().end(), matches);
    return matches(affixes);
}

// Follows a dotted path such as "user.name" or "items.0" one part at a time through memberOrItem,
// so numeric parts index lists.
Value attributeOf(const Value &value, const std::string &path)
{
    Value current = value;
    size_t at = 0;
    while (true) {
        const size_t dot = path.find('.', at);
        const std::string part = path.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        current = memberOrItem(current, part);
        if (dot == std::string::npos)
            return current;
        at = dot + 1;
    }
}

bool lessThan(const Value &a, const Value &b)
{
    // Numbers and booleans are compared as doubles, and strings byte by byte, which for UTF-8
    // follows code point order. Any other pair, such as a number and a string, is an error.
    if ((a.isNumber() || a.isBool()) && (b.isNumber() || b.isBool()))
        return a.asNumber() < b.asNumber();
    if (a.isString() && b.isString())
        return a.asString() < b.asString();
    fail("cannot compare a " + a.typeName() + " with a " + b.typeName());
}

// A test or filter named by a string, applied with the rest of the arguments.
Arguments restOf(const Arguments &arguments, size_t from)
{
    // All named arguments are passed along. Positional arguments before `from` are dropped, since
    // they hold the test or filter name and what comes before it.
    Arguments rest;
    rest.named = arguments.named;
    for (size_t i = from; i < arguments.positional.size(); ++i)
        rest.positional.push_back(arguments.positional[i]);
    return rest;
}

List selectOrReject(const Value &input, Arguments &arguments, bool select, bool byAttribute)
{
    List out;
    // selectattr and rejectattr take the attribute first and the test name second; select and
    // reject start with the test name.
    const size_t testPosition = byAttribute ? 1 : 0;
    const Value attribute = byAttribute ? argument(arguments, 0, "attribute") : Value();
    const Value test = argument(arguments, testPosition, "test");
    Arguments testArguments = restOf(arguments, testPosition + 1);
    for (const Value &item : iterate(input)) {
        const Value subject = byAttribute ? attributeOf(item, attribute.str()) : item;
        // Without a test name an item passes when it is truthy, so a bare select drops empty and
        // false items. The test's own arguments are the positional ones after its name.
        const bool passes = test.isUndefined() ? subject.truthy() : applyTest(test.str(), subject, testArguments);
        if (passes == select)
            out.push_back(item);
    }
    return out;
}

using StringMethod = Value (*)(const std::string &text, Arguments &arguments);
using DictMethod = Value (*)(const Value &dict, Arguments &arguments);
using Filter = Value (*)(const Value &input, Arguments &arguments);
using Test = bool (*)(const Value &input, const Value &other);

// std::less<> lets find and count take a string_view without building a std::string.
template <class Function>
using Table = std::map<std::string, Function, std::less<>>;

// Looks a name up in a table; null when it is not there.
template <class Function>
Function lookUp(const Table<Function> &table, std::string_view name)
{
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}

const Table<StringMethod> &stringMethods()
{
    // A function-local static is built once, on the first call; C++ makes that initialization
    // thread-safe.
    static const Table<StringMethod> methods{
        {"startswith", [](const std::string &text, Arguments &arguments) -> Value {
             return startsOrEndsWith(text, argument(arguments, 0, "prefix"), true);
         }},
        {"endswith", [](const std::string &text, Arguments &arguments) -> Value {
             return startsOrEndsWith(text, argument(arguments, 0, "prefix"), false);
         }},
        {"strip", [](const std::string &text, Arguments &arguments) -> Value {
             return strip(text, argument(arguments, 0, "chars"), true, true);
         }},
        {"lstrip", [](const std::string &text, Arguments &arguments) -> Value {
             return strip(text, argument(arguments, 0, "chars"), true, false);
         }},
        {"rstrip", [](const std::string &text, Arguments &arguments) -> Value {
             return strip(text, argument(arguments, 0, "chars"), false, true);
         }},
        {"split", [](const std::string &text, Arguments &arguments) -> Value {
             const Value maxSplit = argument(arguments, 1, "maxsplit");
             return split(text, argument(arguments, 0, "sep"), maxSplit.isUndefined() ? -1 : toInteger(maxSplit, "maxsplit"));
         }},
        {"upper", [](const std::string &text, Arguments &) -> Value { return mapCase(text, true); }},
        {"lower", [](const std::string &text, Arguments &) -> Value { return mapCase(text, false); }},
        {"title", [](const std::string &text, Arguments &) -> Value { return title(text); }},
        {"capitalize", [](const std::string &text, Arguments &) -> Value { return capitalize(text); }},
        {"replace", [](const std::string &text, Arguments &arguments) -> Value {
             const Value count = argument(arguments, 2, "count");
             return replace(text, argument(arguments, 0, "old").str(), argument(arguments, 1, "new").str(),
                            count.isUndefined() ? -1 : toInteger(count, "count"));
         }},
        {"find", [](const std::string &text, Arguments &arguments) -> Value {
             // The byte offset of the first match becomes a code-point index, so it agrees with
             // slicing: "b" in "éb" is found at 1, not 2. No match gives −1.
             const size_t found = text.find(argument(arguments, 0, "sub").str());
             return found == std::string::npos ? Value(-1)
                                                : Value(static_cast<int64_t>(toCodePoints(text.substr(0, found)).size()));
         }},
        {"count", [](const std::string &text, Arguments &arguments) -> Value {
             const std::string needle = argument(arguments, 0, "sub").str();
             // An empty needle matches between every pair of characters and at both ends, so
             // "abc".count("") is 4.
             if (needle.empty())
                 return static_cast<int64_t>(toCodePoints(text).size() + 1);
             int64_t count = 0;
             // Each search restarts after the previous match, so "aaaa".count("aa") is 2.
             for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
                 ++count;
             return count;
         }},
        {"join", [](const std::string &text, Arguments &arguments) -> Value {
             std::string out;
             bool first = true;
             for (const Value &item : iterate(argument(arguments, 0, "iterable"))) {
                 if (!item.isString())
                     fail("join needs strings, not a " + item.typeName());
                 // The receiver string goes between items, never before the first one. Any
                 // non-string item is an error.
                 out += (first ? "" : text) + item.asString();
                 requireTextBytes(out.size());
                 first = false;
             }
             return out;
         }},
        {"splitlines", [](const std::string &text, Arguments &) -> Value {
             List lines;
             // CRLF is turned into LF first, then the text is split on LF. The single empty part
             // left by a trailing newline is dropped, so "a\r\nb\n" gives ["a", "b"] and an empty
             // text gives [].
             for (const Value &line : split(replace(text, "\r\n", "\n", -1), Value("\n"), -1))
                 lines.push_back(line);
             if (!lines.empty() && lines.back().asString().empty())
                 lines.pop_back();
             return lines;
         }},
    };
    return methods;
}

List dictItems(const Value &dict)
{
    List items;
    // Each entry becomes a (key, value) tuple, in the dict's stored order.
    for (const auto &[key, value] : dict.asDict())
        items.push_back(Value::tuple(List{Value(key), value}));
    return items;
}

const Table<DictMethod> &dictMethods()
{
    static const Table<DictMethod> methods{
        {"items", [](const Value &dict, Arguments &) -> Value { return dictItems(dict); }},
        {"keys", [](const Value &dict, Arguments &) -> Value {
             List keys;
             for (const auto &entry : dict.asDict())
                 keys.push_back(Value(entry.first));
             return keys;
         }},
        {"values", [](const Value &dict, Arguments &) -> Value {
             List values;
             for (const auto &entry : dict.asDict())
                 values.push_back(entry.second);
             return values;
         }},
        {"get", [](const Value &dict, Arguments &arguments) -> Value {
             // A missing key falls back to the default argument, or to none when no default is
             // given.
             const Value found = dict.member(argument(arguments, 0, "key").str());
             if (!found.isUndefined())
                 return found;
             const Value fallback = argument(arguments, 1, "default");
             return fallback.isUndefined() ? Value(Value::None{}) : fallback;
         }},
    };
    return methods;
}

Value integerOr(const Value &input, Arguments &arguments)
{
    // Integers pass through, and booleans become 0 or 1.
    if (input.isInt() || input.isBool())
        return input.isBool() ? static_cast<int64_t>(input.asBool()) : input.asInt();
    if (input.isFloat() && !std::isnan(input.asNumber())) {
        const double number = input.asNumber();
        // The range check keeps the cast defined. The cast truncates toward zero, so 2.9 gives 2
        // and −2.9 gives −2.
        if (number < -0x1p63 || number >= 0x1p63)
            overflow();
        return static_cast<int64_t>(number);
    }
    // Strings, and other values through their str, are parsed with surrounding whitespace
    // stripped. NaN skips both branches and gets the default.
    if (!input.isFloat()) {
        try {
            return static_cast<int64_t>(std::stoll(strip(input.str(), Value(), true, true)));
        } catch (const std::exception &) {
        }
    }
    // Input that cannot be parsed gives the default argument, or 0 when there is none.
    const Value fallback = argument(arguments, 0, "default");
    return fallback.isUndefined() ? Value(0) : fallback;
}

Value floatOr(const Value &input, Arguments &arguments)
{
    if (input.isNumber() || input.isBool())
        return input.asNumber();
    try {
        // Text that std::stod rejects, including empty text, gives the default argument or 0.0.
        return std::stod(strip(input.str(), Value(), true, true));
    } catch (const std::exception &) {
        const Value fallback = argument(arguments, 0, "default");
        return fallback.isUndefined() ? Value(0.0) : fallback;
    }
}

Value defaultFilter(const Value &input, Arguments &arguments)
{
    // When the boolean argument is true, falsy values such as "" or 0 are replaced too; otherwise
    // only undefined ones are. With no default_value given, the result is the empty string.
    const bool boolean = argument(arguments, 1, "boolean").truthy();
    if (input.isUndefined() || (boolean && !input.truthy())) {
        const Value fallback = argument(arguments, 0, "default_value");
        return fallback.isUndefined() ? Value("") : fallback;
    }
    return input;
}

Value mapFilter(const Value &input, Arguments &arguments)
{
    const Value attribute = argument(arguments, 99, "attribute");
    List out;
    // With an attribute, each item becomes the value at that dotted path. Where the path is
    // undefined and a default was given, the default is used instead.
    if (!attribute.isUndefined()) {
        const Value fallback = argument(arguments, 99, "default");
        for (const Value &item : iterate(input)) {
            const Value found = attributeOf(item, attribute.str());
            out.push_back(found.isUndefined() && !fallback.isUndefined() ? fallback : found);
        }
        return out;
    }
    // Otherwise the first positional argument names a filter. It is checked once, then applied to
    // each item with the remaining arguments.
    const Value filter = argument(arguments, 0, "filter");
    if (!isKnownFilter(filter.str()))
        fail("the filter '" + filter.str() + "' is not supported");
    Arguments rest = restOf(arguments, 1);
    for (const Value &item : iterate(input))
        out.push_back(applyFilter(filter.str(), item, rest));
    return out;
}

const Table<Filter> &filters()
{
    static const Table<Filter> filters{
        {"length", [](const Value &input, Arguments &) -> Value { return lengthOf(input); }},
        {"count", [](const Value &input, Arguments &) -> Value { return lengthOf(input); }},
        {"tojson", [](const Value &input, Arguments &arguments) -> Value {
             const Value indent = argument(arguments, 0, "indent");
             // An integer indent is clamped to the range from −1 to maximumTextBytes before the
             // cast to int; any other indent becomes −1. sort_keys is the second argument.
             const int64_t spaces = indent.isInt() ? std::clamp<int64_t>(indent.asInt(), -1, maximumTextBytes) : -1;
             return input.toJson(static_cast<int>(spaces),
                                 argument(arguments, 1, "sort_keys").truthy());
         }},
        {"trim", [](const Value &input, Arguments &arguments) -> Value {
             return strip(input.str(), argument(arguments, 0, "chars"), true, true);
         }},
        {"upper", [](const Value &input, Arguments &) -> Value { return mapCase(input.str(), true); }},
        {"lower", [](const Value &input, Arguments &) -> Value { return mapCase(input.str(), false); }},
        {"capitalize", [](const Value &input, Arguments &) -> Value { return capitalize(input.str()); }},
        {"title", [](const Value &input, Arguments &) -> Value { return title(input.str()); }},
        {"string", [](const Value &input, Arguments &) -> Value { return input.str(); }},
        {"safe", [](const Value &input, Arguments &) -> Value { return input; }},
        {"default", defaultFilter},
        {"d", defaultFilter},
        {"first", [](const Value &input, Arguments &) -> Value {
             const List items = iterate(input);
             // An empty input gives an undefined value named "first" rather than an error.
             return items.empty() ? Value::undefined("first") : items.front();
         }},
        {"last", [](const Value &input, Arguments &) -> Value {
             const List items = iterate(input);
             return items.empty() ? Value::undefined("last") : items.back();
         }},
        {"list", [](const Value &input, Arguments &) -> Value { return iterate(input); }},
        {"reverse", [](const Value &input, Arguments &) -> Value {
             // A string is reversed through a slice with step −1, which works on code points and
             // so keeps multi-byte characters whole.
             if (input.isString())
                 return slice(input, Value(), Value(), Value(-1));
             List items = iterate(input);
             std::reverse(items.begin(), items.end());
             return items;
         }},
        {"join", [](const Value &input, Arguments &arguments) -> Value {
             // Each item is used through its str; with an attribute, the value at that dotted path
             // is used instead. The separator goes only between items.
             const Value separator = argument(arguments, 0, "d");
             const Value attribute = argument(arguments, 1, "attribute");
             std::string out;
             bool first = true;
             for (const Value &item : iterate(input)) {
                 out += (first ? "" : separator.str())
                        + (attribute.isUndefined() ? item : attributeOf(item, attribute.str())).str();
                 requireTextBytes(out.size());
                 first = false;
             }
             return out;
         }},
        {"items", [](const Value &input, Arguments &) -> Value {
             // An undefined input gives an empty list, so a loop over the items of a missing dict
             // runs zero times.
             if (input.isUndefined())
                 return List{};
             if (!input.isDict())
                 fail("the filter 'items' needs a dict, not a " + input.typeName());
             return dictItems(input);
         }},
        {"replace", [](const Value &input, Arguments &arguments) -> Value {
             const Value count = argument(arguments, 2, "count");
             return replace(input.str(), argument(arguments, 0, "old").str(), argument(arguments, 1, "new").str(),
                            count.isUndefined() || count.isNone() ? -1 : toInteger(count, "count"));
         }},
        {"int", integerOr},
        {"float", floatOr},
        {"abs", [](const Value &input, Arguments &) -> Value {
             // Negating INT64_MIN would overflow, so the negation goes through exactly() and fails
             // there. Floats and booleans go through fabs.
             if (input.isInt())
                 return input.asInt() < 0 ? exactly('-', 0, input.asInt()) : input.asInt();
             return std::fabs(input.asNumber());
         }},
        {"sum", [](const Value &input, Arguments &arguments) -> Value {
             // The start value is the second argument and defaults to 0; the attribute is the
             // first.
             Value total = argument(arguments, 1, "start");
             if (total.isUndefined())
                 total = Value(0);
             const Value attribute = argument(arguments, 0, "attribute");
             // Each addition goes through binaryOperator, so integer sums are checked for
             // overflow, and strings or lists concatenate when start is a string or list.
             for (const Value &item : iterate(input))
                 total = binaryOperator("+", total, attribute.isUndefined() ? item : attributeOf(item, attribute.str()));
             return total;
         }},
        {"map", mapFilter},
        {"select", [](const Value &input, Arguments &arguments) -> Value {
             return selectOrReject(input, arguments, true, false);
         }},
        {"reject", [](const Value &input, Arguments &arguments) -> Value {
             return selectOrReject(input, arguments, false, false);
         }},
        {"selectattr", [](const Value &input, Arguments &arguments) -> Value {
             return selectOrReject(input, arguments, true, true);
         }},
        {"rejectattr", [](const Value &input, Arguments &arguments) -> Value {
             return selectOrReject(input, arguments, false, true);
         }},
        {"unique", [](const Value &input, Arguments &) -> Value {
             // By key, not by comparing each item with those kept: a list
             // may hold a million items.
             List out;
             std::unordered_set<std::string> seen;
             for (const Value &item : iterate(input))
                 if (seen.insert(equalityKey(item)).second)
                     out.push_back(item);
             return out;
         }},
        {"sort", [](const Value &input, Arguments &arguments) -> Value {
             List items = iterate(input);
             // reverse is read at position 0 and attribute at position 2.
             const Value attribute = argument(arguments, 2, "attribute");
             const auto key = [&](const Value &v) { return attribute.isUndefined() ? v : attributeOf(v, attribute.str()); };
             // A stable sort keeps items with equal keys in their input order. Reversing
             // afterwards also reverses the order of those ties.
             std::stable_sort(items.begin(), items.end(),
                              [&](const Value &a, const Value &b) { return lessThan(key(a), key(b)); });
             if (argument(arguments, 0, "reverse").truthy())
                 std::reverse(items.begin(), items.end());
             return items;
         }},
    };
    return filters;
}

bool isEqual(const Value &input, const Value &other) { return input == other; }
bool isUnequal(const Value &input, const Value &other) { return !(input == other); }
bool isLess(const Value &input, const Value &other) { return lessThan(input, other); }
// Each ordering test is built from lessThan alone, for example a <= b as not (b < a). Mismatched
// types therefore fail the same way as <.
bool isLessOrEqual(const Value &input, const Value &other) { return !lessThan(other, input); }
bool isGreater(const Value &input, const Value &other) { return lessThan(other, input); }
bool isGreaterOrEqual(const Value &input, const Value &other) { return !lessThan(input, other); }
// Strings and dicts count as sequences as well as lists.
bool isSequence(const Value &input, const Value &) { return input.isList() || input.isString() || input.isDict(); }

const Table<Test> &tests()
{
    static const Table<Test> tests{
        {"defined", [](const Value &input, const Value &) { return !input.isUndefined(); }},
        {"undefined", [](const Value &input, const Value &) { return input.isUndefined(); }},
        {"none", [](const Value &input, const Value &) { return input.isNone(); }},
        {"boolean", [](const Value &input, const Value &) { return input.isBool(); }},
        {"true", [](const Value &input, const Value &) { return input.isBool() && input.asBool(); }},
        {"false", [](const Value &input, const Value &) { return input.isBool() && !input.asBool(); }},
        {"integer", [](const Value &input, const Value &) { return input.isInt(); }},
        {"float", [](const Value &input, const Value &) { return input.isFloat(); }},
        {"number", [](const Value &input, const Value &) { return input.isNumber() || input.isBool(); }},
        {"string", [](const Value &input, const Value &) { return input.isString(); }},
        {"mapping", [](const Value &input, const Value &) { return input.isDict() || input.isNamespace(); }},
        {"sequence", isSequence},
        {"iterable", isSequence},
        {"callable", [](const Value &input, const Value &) { return input.isFunction(); }},
        {"odd", [](const Value &input, const Value &) { return toInteger(input, "the value") % 2 != 0; }},
        {"even", [](const Value &input, const Value &) { return toInteger(input, "the value") % 2 == 0; }},
        {"divisibleby", [](const Value &input, const Value &other) {
             const int64_t divisor = toInteger(other, "the divisor");
             // A divisor of zero is an error rather than undefined behaviour in %.
             if (divisor == 0)
                 fail("division by zero");
             // A divisor of −1 divides every integer and is answered directly, because INT64_MIN %
             // −1 overflows.
             return divisor == -1 || toInteger(input, "the value") % divisor == 0;
         }},
        {"lower", [](const Value &input, const Value &) {
             // A string counts as lower when lowering it changes nothing, so text with no letters,
             // such as "123", passes. Non-strings fail.
             return input.isString() && mapCase(input.asString(), false) == input.asString();
         }},
        {"upper", [](const Value &input, const Value &) {
             return input.isString() && mapCase(input.asString(), true) == input.asString();
         }},
        {"eq", isEqual},
        {"equalto", isEqual},
        {"==", isEqual},
        {"ne", isUnequal},
        {"!=", isUnequal},
        {"lt", isLess},
        {"lessthan", isLess},
        {"<", isLess},
        {"le", isLessOrEqual},
        {"<=", isLessOrEqual},
        {"gt", isGreater},
        {"greaterthan", isGreater},
        {">", isGreater},
        {"ge", isGreaterOrEqual},
        {">=", isGreaterOrEqual},
        {"in", [](const Value &input, const Value &other) { return binaryOperator("in", input, other).asBool(); }},
        {"sameas", [](const Value &input, const Value &other) {
             // Both values must be equal and have the same type name, so an integer never matches
             // a float.
             return input == other && input.typeName() == other.typeName();
         }},
    };
    return tests;
}

} // namespace

bool isKnownFilter(std::string_view name)
{
    // count takes the string_view directly, through the table's transparent comparator.
    return filters().count(name) != 0;
}

bool isKnownTest(std::string_view name)
{
    return tests().count(name) != 0;
}

Value memberOrItem(const Value &object, const std::string &name)
{
    // Up to 17 digits always fit in int64, so std::stoll cannot throw. A part such as "0" indexes
    // a list; longer or non-digit names go to member lookup.
    const bool digits = !name.empty() && name.size() < 18 &&
                        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (object.isList() && digits)
        return subscript(object, Value(static_cast<int64_t>(std::stoll(name))));
    return object.member(name);
}

List iterate(const Value &value)
{
    // A list is returned as a copy of its items, so changes to the result do not reach the value.
    if (value.isList())
        return value.asList();
    // Iterating a dict yields its keys in stored order.
    if (value.isDict()) {
        List keys;
        for (const auto &[key, item] : value.asDict())
            keys.emplace_back(key);
        return keys;
    }
    if (value.isString()) {
        const std::u32string codePoints = toCodePoints(value.asString());
        // A string iterates by code point, each item a one-character string. The count is checked
        // against the list limit before the list is built.
        requireListItems(codePoints.size());
        List characters;
        for (const char32_t c : codePoints)
            characters.emplace_back(toUtf8(std::u32string(1, c)));
        return characters;
    }
    // An undefined value iterates as empty; other kinds, such as numbers, are errors.
    if (value.isUndefined())
        return {};
    fail("a " + value.typeName() + " cannot be iterated");
}

Value subscript(const Value &container, const Value &key)
{
    if (container.isDict() || container.isNamespace()) {
        // Dicts and namespaces take string keys only. Any other key gives an undefined value named
        // after the key, not an error.
        if (!key.isString())
            return Value::undefined(key.str());
        return container.member(key.asString());
    }
    if (container.isList() || container.isString()) {
        if (!key.isInt())
            fail("an index must be an integer, not a " + key.typeName());
        const std::u32string codePoints = container.isString() ? toCodePoints(container.asString()) : std::u32string();
        const auto size = static_cast<int64_t>(container.isList() ? container.asList().size() : codePoints.size());
        int64_t index = key.asInt();
        // A negative index counts from the end, so −1 on a list of 3 becomes 2. An index still out
        // of range gives an undefined value named like "[5]".
        if (index < 0)
            index += size;
        if (index < 0 || index >= size)
            return Value::undefined("[" + std::to_string(key.asInt()) + "]");
        if (container.isList())
            return container.asList()[static_cast<size_t>(index)];
        return toUtf8(std::u32string(1, codePoints[static_cast<size_t>(index)]));
    }
    // Subscripting an undefined value is an error that names it. Reading a missing key gives
    // undefined instead.
    if (container.isUndefined())
        fail("'" + container.undefinedName() + "' is undefined");
    fail("a " + container.typeName() + " cannot be subscripted");
}

Value slice(const Value &container, const Value &startValue, const Value &stopValue, const Value &stepValue)
{
    const bool isString = container.isString();
    if (!isString && !container.isList())
        fail("a " + container.typeName() + " cannot be sliced");
    const std::u32string codePoints = isString ? toCodePoints(container.asString()) : std::u32string();
    const auto size = static_cast<int64_t>(isString ? codePoints.size() : container.asList().size());
    const auto given = [](const Value &v) { return !v.isUndefined() && !v.isNone(); };
    // A missing or none step means 1; a step of zero would never advance.
    const int64_t step = given(stepValue) ? toInteger(stepValue, "a slice step") : 1;
    if (step == 0)
        fail("a slice step cannot be zero");
    // Python's slice.indices().
    const auto clamp = [&](const Value &v, int64_t fallback) {
        if (!given(v))
            return fallback;
        int64_t index = toInteger(v, "a slice bound");
        // A negative bound counts from the end and is clamped to −1 for a backward step, so the
        // stop can pass index 0, or to 0 for a forward one. Large bounds are clamped to the last
        // index or to the size. With size 5 and step −1, start 10 becomes 4 and stop −10 becomes
        // −1, which gives all five items reversed.
        if (index < 0)
            index = std::max<int64_t>(index + size, step < 0 ? -1 : 0);
        else
            index = std::min(index, step < 0 ? size - 1 : size);
        return index;
    };
    // Defaults follow the direction: from the last item to before the first for a negative step,
    // from 0 to size otherwise.
    const int64_t start = clamp(startValue, step < 0 ? size - 1 : 0);
    const int64_t stop = clamp(stopValue, step < 0 ? -1 : size);
    std::u32string text;
    List list;
    // stepsOf and stepAt yield only indexes between the clamped start and stop, so every index
    // read lies within the container.
    for (uint64_t k = 0, count = stepsOf(start, stop, step); k < count; ++k) {
        const int64_t i = stepAt(start, step, k);
        if (isString)
            text += codePoints[static_cast<size_t>(i)];
        else
            list.push_back(container.asList()[static_cast<size_t>(i)]);
    }
    return isString ? Value(toUtf8(text)) : Value(std::move(list));
}

Value binaryOperator(const std::string &op, const Value &left, const Value &right)
{
    // ~ joins the str of both sides, whatever their types.
    if (op == "~")
        return concatenated(left.str(), right.str());
    if (op == "==")
        return left == right;
    if (op == "!=")
        return !(left == right);
    if (op == "<")
        return lessThan(left, right);
    if (op == ">")
        return lessThan(right, left);
    if (op == "<=")
        return !lessThan(right, left);
    if (op == ">=")
        return !lessThan(left, right);
    // For a string on the right this is a substring test. For a dict it is key membership, and a
    // non-string left side is never a key. Anything else is iterated and compared item by item.
    if (op == "in" || op == "not in") {
        bool found = false;
        if (right.isString()) {
            if (!left.isString())
                fail("'in <string>' needs a string on the left, not a " + left.typeName());
            found = right.asString().find(left.asString()) != std::string::npos;
        } else if (right.isDict()) {
            found = left.isString() && !right.member(left.asString()).isUndefined();
        } else {
            const List items = iterate(right);
            found = std::find(items.begin(), items.end(), left) != items.end();
        }
        return op == "in" ? found : !found;
    }
    // ==, != and 'in' above accept undefined operands. The arithmetic operators below reject them
    // with an error that names the variable.
    for (const Value *operand : {&left, &right})
        if (operand->isUndefined())
            fail("'" + operand->undefinedName() + "' is undefined");
    const bool numbers = (left.isNumber() || left.isBool()) && (right.isNumber() || right.isBool());
    // Booleans act as 0 and 1. A float on either side makes the result a float.
    const bool integers = numbers && !left.isFloat() && !right.isFloat();
    const auto integer = [](const Value &v) { return v.isBool() ? static_cast<int64_t>(v.asBool()) : v.asInt(); };
    if (op == "+") {
        if (integers)
            return exactly('+', integer(left), integer(right));
        if (numbers)
            return left.asNumber() + right.asNumber();
        if (left.isString() && right.isString())
            return concatenated(left.asString(), right.asString());
        if (left.isList() && right.isList()) {
            requireListItems(left.asList().size() + right.asList().size());
            List joined = left.asList();
            joined.insert(joined.end(), right.asList().begin(), right.asList().end());
            return joined;
        }
    } else if (op == "-" && numbers) {
        return integers ? Value(exactly('-', integer(left), integer(right))) : Value(left.asNumber() - right.asNumber());
    } else if (op == "*") {
        if (integers)
            return exactly('*', integer(left), integer(right));
        if (numbers)
            return left.asNumber() * right.asNumber();
        // Repetition works with the sequence on either side, so 3 * "ab" and "ab" * 3 both give
        // "ababab". A count of zero or less gives an empty result. The size is checked before any
        // copying.
        const Value *sequence = left.isString() || left.isList() ? &left : &right;
        const Value *copies = sequence == &left ? &right : &left;
        if ((sequence->isString() || sequence->isList()) && (copies->isInt() || copies->isBool())) {
            const int64_t count = integer(*copies);
            if (sequence->isString()) {
                const std::string &text = sequence->asString();
                requireTextBytes(repeatedSize(text.size(), count));
                std::string out;
                // An empty sequence stops the loop at once, so a huge count of "" costs nothing.
                for (int64_t i = 0; !text.empty() && i < count; ++i)
                    out += text;
                return out;
            }
            const List &items = sequence->asList();
            requireListItems(repeatedSize(items.size(), count));
            List out;
            for (int64_t i = 0; !items.empty() && i < count; ++i)
                out.insert(out.end(), items.begin(), items.end());
            return out;
        }
    } else if (op == "/" && numbers) {
        if (right.asNumber() == 0)
            fail("division by zero");
        return left.asNumber() / right.asNumber();
    } else if ((op == "//" || op == "%") && numbers) {
        if (right.asNumber() == 0)
            fail("division by zero");
        if (integers) {
            const int64_t a = integer(left), b = integer(right);
            if (b == -1) // a / -1 overflows for the smallest a
                return op == "//" ? Value(exactly('-', 0, a)) : Value(0);
            int64_t quotient = a / b;
            // C++ division truncates toward zero, but Python floors. −7 // 2 is therefore
            // corrected from −3 to −4, and −7 % 2 becomes −7 − (−4 × 2) = 1, which takes the
            // divisor's sign.
            if ((a % b != 0) && ((a < 0) != (b < 0)))
                --quotient;
            return op == "//" ? Value(quotient) : Value(a - quotient * b);
        }
        // Floats follow the same flooring rule: −7.0 // 2 is −4.0 and −7.0 % 2 is 1.0.
        const double quotient = std::floor(left.asNumber() / right.asNumber());
        return op == "//" ? Value(quotient) : Value(left.asNumber() - quotient * right.asNumber());
    } else if (op == "**" && numbers) {
        // A negative integer exponent goes to std::pow and gives a float, so 2 ** −1 is 0.5.
        if (integers && integer(right) >= 0)
            return power(integer(left), integer(right));
        return std::pow(left.asNumber(), right.asNumber());
    }
    if (op == "%" && left.isString())
        fail("string formatting with '%' is not supported");
    fail("unsupported operand types for " + op + ": " + left.typeName() + " and " + right.typeName());
}

std::optional<Value> method(const Value &receiver, const std::string &name)
{
    if (receiver.isString()) {
        // The string is captured by value, so the bound method keeps its own copy of the text
        // after the receiver value is gone.
        if (const StringMethod call = lookUp(stringMethods(), name))
            return Value(Function([text = receiver.asString(), call](Arguments &arguments) { return call(text, arguments); }));
    } else if (receiver.isDict()) {
        if (const DictMethod call = lookUp(dictMethods(), name))
            return Value(Function([receiver, call](Arguments &arguments) { return call(receiver, arguments); }));
    }
    // Other receiver kinds, and names missing from the tables, give nullopt rather than an error.
    return std::nullopt;
}

Value applyFilter(const std::string &name, const Value &input, Arguments &arguments)
{
    const Filter filter = lookUp(filters(), name);
    if (!filter)
        fail("the filter '" + name + "' is not supported");
    return filter(input, arguments);
}

bool applyTest(const std::string &name, const Value &input, Arguments &arguments)
{
    const Test test = lookUp(tests(), name);
    if (!test)
        fail("the test '" + name + "' is not supported");
    // The test receives only its first argument, given by position or as "value"; further
    // arguments are not passed on.
    return test(input, argument(arguments, 0, "value"));
}

Dict globalFunctions()
{
    Dict functions;
    functions.emplace_back("range", Value(Function([](Arguments &arguments) {
                               const auto &p = arguments.positional;
                               if (p.empty() || p.size() > 3)
                                   fail("range takes one to three integers");
                               // With one argument, that argument is the stop, so range(3) gives
                               // 0, 1, 2.
                               const int64_t start = p.size() == 1 ? 0 : toInteger(p[0], "range's start");
                               const int64_t stop = toInteger(p.size() == 1 ? p[0] : p[1], "range's stop");
                               const int64_t step = p.size() == 3 ? toInteger(p[2], "range's step") : 1;
                               if (step == 0)
                                   fail("range's step cannot be zero");
                               const uint64_t count = stepsOf(start, stop, step);
                               // The count is checked against the list limit before reserving, so
                               // range(10**18) fails instead of allocating.
                               requireListItems(count);
                               List out;
                               out.reserve(count);
                               for (uint64_t i = 0; i < count; ++i)
                                   out.emplace_back(stepAt(start, step, i));
                               return Value(std::move(out));
                           })));
    const auto makeDict = [](Arguments &arguments) {
        Dict attributes;
        // The entries of positional dicts are appended in order. Named values then overwrite an
        // entry with the same key or are appended, so dict(d, x=1) keeps d's order and puts x last
        // unless d already holds x.
        for (const Value &given : arguments.positional) {
            if (!given.isDict())
                fail("namespace() and dict() take a dict or named values");
            attributes.insert(attributes.end(), given.asDict().begin(), given.asDict().end());
        }
        for (const auto &named : arguments.named) {
            const auto existing = std::find_if(attributes.begin(), attributes.end(),
                                               [&](const auto &e) { return e.first == named.first; });
            if (existing != attributes.end())
                existing->second = named.second;
            else
                attributes.push_back(named);
        }
        return attributes;
    };
    functions.emplace_back("namespace", Value(Function([makeDict](Arguments &arguments) {
                               // The attributes are held through a shared pointer, so copies of
                               // this namespace value share one attribute dict.
                               return Value(Value::Namespace{std::make_shared<Dict>(makeDict(arguments))});
                           })));
    functions.emplace_back("dict", Value(Function([makeDict](Arguments &arguments) { return Value(makeDict(arguments)); })));
    functions.emplace_back("raise_exception", Value(Function([](Arguments &arguments) -> Value {
                               // The error is thrown directly, without fail's "chat template: "
                               // prefix; its text is the message argument's str.
                               throw Error("chat template raised an error: " + argument(arguments, 0, "message").str());
                           })));
    return functions;
}

} // namespace llm::jinja
