/*
 * Splits a chat template into tokens: text runs between tags and, inside each "{{ }}" or "{% %}"
 * tag, names, numbers, strings and symbols framed by begin and end tokens, with one end token
 * last. Comments "{# #}" yield no tokens. Whitespace control works as in Jinja: a '-' beside a
 * delimiter strips whitespace on that side, and a block or comment tag drops one newline right
 * after it and, unless marked '+', the spaces and tabs before it on its own line. Each token
 * carries its line, and errors throw Error naming the current line.
 */
#include "llm/jinja/Lexer.h"

#include "llm/Error.h"

#include <algorithm>
#include <cctype>
#include <utf8proc.h>

namespace llm::jinja {

namespace {

// The six ASCII whitespace characters, independent of locale; used for '-' stripping and between
// tokens inside tags.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Holds a view of the source, the tokens so far and the current line; run() moves the tokens out,
// so each Lexer runs once and the source must outlive it.
class Lexer {
public:
    explicit Lexer(std::string_view source) : source_(source) {}

    // Alternates text runs and tags; what a tag's end decides (stripNext for a closing '-',
    // trimNewline for block and comment tags) is applied to the start of the next text run and
    // then cleared.
    std::vector<Token> run()
    {
        size_t at = 0;
        bool stripNext = false, trimNewline = false;
        while (at < source_.size()) {
            const size_t tag = findTag(at);
            std::string text(source_.substr(at, tag - at));
            // A closing '-' on the previous tag strips all leading whitespace; otherwise, after a
            // block or comment tag, only one leading newline goes, so "{% if x %}\nhi" leaves
            // "hi".
            if (stripNext) {
                size_t first = 0;
                while (first < text.size() && isSpace(text[first]))
                    ++first;
                text.erase(0, first);
            } else if (trimNewline && !text.empty() && text[0] == '\n') {
                text.erase(0, 1);
            }
            stripNext = trimNewline = false;
            // No tag remains, so the rest is the final text run.
            if (tag == source_.size()) {
                emitText(std::move(text));
                break;
            }
            // kind is '{', '%' or '#', since findTag only stops where one follows; the modifier
            // may be past the end.
            const char kind = source_[tag + 1];
            const char modifier = tag + 2 < source_.size() ? source_[tag + 2] : '\0';
            // "{{-", "{%-" or "{#-" strips all trailing whitespace of the preceding text.
            if (modifier == '-') {
                while (!text.empty() && isSpace(text.back()))
                    text.pop_back();
            } else if (kind != '{' && modifier != '+') {
                // Decided on the source as written, before any stripping above.
                const std::string_view original = source_.substr(at, tag - at);
                // For block and comment tags without '+', if the text from the last newline up to
                // the tag is only spaces and tabs and begins a line, it is cut: original "a\n  "
                // has lineStart 2, so two characters go, leaving "a\n". The min guards the case
                // where leading stripping already shortened the text.
                const size_t newline = original.find_last_of('\n');
                const size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
                const bool blankLineStart = original.find_first_not_of(" \t", lineStart) == std::string_view::npos &&
                                            (newline != std::string_view::npos || startsLine(at));
                if (blankLineStart)
                    text.erase(text.size() - std::min(text.size(), original.size() - lineStart));
            }
            emitText(std::move(text));
            // Lines are counted on the source as written, so the text token keeps its starting
            // line and line_ becomes the tag's line.
            line_ += countLines(at, tag);
            // Step past the two-character opener and any '-' or '+' modifier.
            at = tag + 2 + ((modifier == '-' || modifier == '+') ? 1 : 0);
            bool stripAfter = false;
            if (kind == '#') {
                // A comment is skipped whole; "-#}" strips the next text, and close > at stops
                // "{#-#}" from reading its opening '-' as a closing one.
                const size_t close = source_.find("#}", at);
                if (close == std::string_view::npos)
                    throw Error("chat template: unclosed comment (line " + std::to_string(line_) + ")");
                stripAfter = close > at && source_[close - 1] == '-';
                line_ += countLines(at, close);
                at = close + 2;
            } else {
                // The begin token comes first; lexTag then adds the tag's contents and its end
                // token.
                tokens_.push_back({kind == '{' ? Token::Kind::variableBegin : Token::Kind::blockBegin, "", line_});
                at = lexTag(at, kind == '{' ? '}' : '%', stripAfter);
            }
            stripNext = stripAfter;
            // Variables never trim the following newline; block and comment tags do.
            trimNewline = kind != '{';
        }
        tokens_.push_back({Token::Kind::end, "", line_});
        return std::move(tokens_);
    }

private:
    size_t findTag(size_t from) const
    {
        // A '{' opens a tag only when followed by '{', '%' or '#'; a lone '{' stays text. Returns
        // the source size when there is no tag.
        for (size_t at = source_.find('{', from); at != std::string_view::npos; at = source_.find('{', at + 1))
            if (at + 1 < source_.size() && (source_[at + 1] == '{' || source_[at + 1] == '%' || source_[at + 1] == '#'))
                return at;
        return source_.size();
    }

    // Whether `at` (where a text run starts) is at the start of a line.
    bool startsLine(size_t at) const { return at == 0 || source_[at - 1] == '\n'; }

    int countLines(size_t from, size_t to) const
    {
        int lines = 0;
        for (size_t i = from; i < to; ++i)
            lines += source_[i] == '\n';
        return lines;
    }

    void emitText(std::string text)
    {
        // Empty runs, such as between adjacent tags, make no token.
        if (!text.empty())
            tokens_.push_back({Token::Kind::text, std::move(text), line_});
    }

    [[noreturn]] void fail(const std::string &what) const
    {
        throw Error("chat template: " + what + " (line " + std::to_string(line_) + ")");
    }

    // Tokens of a tag up to its closing "}}" or "%}"; returns the offset after it.
    size_t lexTag(size_t at, char closer, bool &stripAfter)
    {
        // In "{{ {'a': 1}}}" the first '}' closes the dict at depth 1 and only the remaining "}}"
        // ends the tag.
        int depth = 0; // open brackets, inside which "}}" is not the end
        while (true) {
            // Newlines skipped here advance line_, so every token gets its own line.
            while (at < source_.size() && isSpace(source_[at])) {
                line_ += source_[at] == '\n';
                ++at;
            }
            if (at >= source_.size())
                fail("unclosed tag");
            const std::string_view rest = source_.substr(at);
            if (depth == 0) {
                // Checked before the plain closer, so a '-' right before "}}" or "%}" is always a
                // strip marker, never a minus sign.
                if (rest.size() >= 3 && rest[0] == '-' && rest[1] == closer && rest[2] == '}') {
                    stripAfter = true;
                    tokens_.push_back({closer == '}' ? Token::Kind::variableEnd : Token::Kind::blockEnd, "", line_});
                    return at + 3;
                }
                if (rest.size() >= 2 && rest[0] == closer && rest[1] == '}') {
                    tokens_.push_back({closer == '}' ? Token::Kind::variableEnd : Token::Kind::blockEnd, "", line_});
                    return at + 2;
                }
            }
            const char c = rest[0];
            // Identifiers of ASCII letters, digits and '_'; keywords such as `if` come out as
            // plain names.
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t end = 1;
                while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
                    ++end;
                tokens_.push_back({Token::Kind::name, std::string(rest.substr(0, end)), line_});
                at += end;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                at += lexNumber(rest);
            } else if (c == '\'' || c == '"') {
                at += lexString(rest);
            } else {
                // Two-character operators come first so "**" is not read as two "*" symbols.
                static const char *const symbols[] = {"**", "//", "==", "!=", "<=", ">=", "+", "-", "*", "/", "%", "~", "<",
                                                      ">", "=", "(", ")", "[", "]", "{", "}", ",", ".", ":", "|"};
                const char *match = nullptr;
                for (const char *symbol : symbols)
                    if (rest.substr(0, std::char_traits<char>::length(symbol)) == symbol) {
                        match = symbol;
                        break;
                    }
                if (!match)
                    fail(std::string("unexpected character '") + c + "'");
                const std::string symbol(match);
                // A closer at depth zero leaves depth at zero instead of going negative.
                if (symbol == "(" || symbol == "[" || symbol == "{")
                    ++depth;
                else if ((symbol == ")" || symbol == "]" || symbol == "}") && depth > 0)
                    --depth;
                tokens_.push_back({Token::Kind::symbol, symbol, line_});
                at += symbol.size();
            }
        }
    }

    // A fraction counts only when '.' is followed by a digit, so in "1.x" the '.' is left as a
    // symbol; 'e' counts only when digits follow. "1_000" gives integer "1000", "2.5e-3" gives
    // number "2.5e-3".
    size_t lexNumber(std::string_view rest)
    {
        size_t end = 0;
        while (end < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
            ++end;
        bool isFloat = false;
        if (end + 1 < rest.size() && rest[end] == '.' && std::isdigit(static_cast<unsigned char>(rest[end + 1]))) {
            isFloat = true;
            ++end;
            while (end < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '_'))
                ++end;
        }
        if (end < rest.size() && (rest[end] == 'e' || rest[end] == 'E')) {
            size_t exponent = end + 1;
            if (exponent < rest.size() && (rest[exponent] == '+' || rest[exponent] == '-'))
                ++exponent;
            if (exponent < rest.size() && std::isdigit(static_cast<unsigned char>(rest[exponent]))) {
                isFloat = true;
                end = exponent;
                while (end < rest.size() && std::isdigit(static_cast<unsigned char>(rest[end])))
                    ++end;
            }
        }
        // Underscores are dropped so the text is a plain numeral.
        std::string text;
        for (const char c : rest.substr(0, end))
            if (c != '_')
                text += c;
        tokens_.push_back({isFloat ? Token::Kind::number : Token::Kind::integer, text, line_});
        return end;
    }

    // Returns the length consumed, both quotes included; the token holds the decoded value and
    // line_ as it stands after newlines inside the string.
    size_t lexString(std::string_view rest)
    {
        const char quote = rest[0];
        std::string value;
        size_t at = 1;
        while (true) {
            if (at >= rest.size())
                fail("unclosed string");
            const char c = rest[at];
            if (c == quote)
                break;
            if (c != '\\') {
                line_ += c == '\n';
                value += c;
                ++at;
                continue;
            }
            if (at + 1 >= rest.size())
                fail("unclosed string");
            const char escaped = rest[at + 1];
            at += 2;
            switch (escaped) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '0': value += '\0'; break;
            case 'a': value += '\a'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'v': value += '\v'; break;
            case '\\': value += '\\'; break;
            case '\'': value += '\''; break;
            case '"': value += '"'; break;
            // A backslash before a newline continues the string and adds nothing.
            case '\n': break;
            case 'x':
            case 'u':
            case 'U': {
                const size_t digits = escaped == 'x' ? 2 : escaped == 'u' ? 4 : 8;
                if (at + digits > rest.size())
                    fail("bad escape in string");
                // Exactly `digits` hex digits naming a Unicode scalar value.
                utf8proc_int32_t codePoint = 0;
                for (const char digit : rest.substr(at, digits)) {
                    if (!std::isxdigit(static_cast<unsigned char>(digit)))
                        fail("bad escape in string");
                    codePoint = codePoint * 16 + (std::isdigit(static_cast<unsigned char>(digit)) ? digit - '0' : (digit | 0x20) - 'a' + 10);
                    // Checking after each digit keeps eight digits from overflowing the 32-bit
                    // value.
                    if (codePoint > 0x10FFFF)
                        fail("bad escape in string");
                }
                // Surrogate halves are not scalar values, so they are rejected.
                if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
                    fail("bad escape in string");
                utf8proc_uint8_t encoded[4];
                // utf8proc_encode_char writes one to four bytes and returns how many.
                const auto length = utf8proc_encode_char(codePoint, encoded);
                value.append(reinterpret_cast<const char *>(encoded), static_cast<size_t>(length));
                at += digits;
                break;
            }
            default: // Python keeps unknown escapes as they are
                value += '\\';
                value += escaped;
            }
        }
        tokens_.push_back({Token::Kind::string, std::move(value), line_});
        // Step past the closing quote.
        return at + 1;
    }

    std::string_view source_;
    std::vector<Token> tokens_;
    int line_ = 1;
};

} // namespace

// Only one trailing newline, "\r\n" or "\n", is dropped, as Jinja does by default; any before it
// stays text.
std::vector<Token> tokenize(std::string_view source)
{
    if (source.ends_with("\r\n"))
        source.remove_suffix(2);
    else if (source.ends_with("\n"))
        source.remove_suffix(1);
    return Lexer(source).run();
}

} // namespace llm::jinja
