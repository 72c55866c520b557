/*
 * Wraps a PCRE2 pattern using 8-bit code units. The constructor compiles the pattern in UTF and
 * UCP mode and tries JIT compilation. findAll walks the text and collects the non-empty matches.
 * Match data is created per call, and each thread matches through its own match context with a
 * larger JIT stack. A shared pattern therefore keeps no state between findAll calls.
 */
#include "llm/RegexPattern.h"

#include "llm/Error.h"

// This must come before pcre2.h, because it selects the 8-bit variants behind the generic pcre2_
// names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace llm {

namespace {

std::string errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    // The message is written zero-terminated into the buffer, and is cut short if it is longer
    // than the buffer.
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return reinterpret_cast<const char *>(buffer);
}

struct MatchDataDeleter {
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};
struct JitStackDeleter {
    void operator()(pcre2_jit_stack *stack) const { pcre2_jit_stack_free(stack); }
};
struct MatchContextDeleter {
    void operator()(pcre2_match_context *context) const { pcre2_match_context_free(context); }
};

// The default JIT stack (32 KiB) is too small for long runs of letters or
// spaces; one larger stack per thread serves every pattern.
pcre2_match_context *threadMatchContext()
{
    // The stack starts at 32 KiB and may grow to 8 MiB; if creation fails it stays null, and the
    // context keeps PCRE2's default stack.
    thread_local std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack(pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr));
    // This runs once per thread, after `stack` (declared first) is initialized, so the assignment
    // sees the stack created on that thread.
    thread_local std::unique_ptr<pcre2_match_context, MatchContextDeleter> context = [] {
        std::unique_ptr<pcre2_match_context, MatchContextDeleter> made(pcre2_match_context_create(nullptr));
        if (made && stack)
            pcre2_jit_stack_assign(made.get(), nullptr, stack.get());
        return made;
    }();
    return context.get();
}

} // namespace

RegexPattern::RegexPattern(std::string_view pattern, const std::string &where)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // PCRE2_UTF treats pattern and subject as UTF-8; PCRE2_UCP makes \w, \d, \s and similar
    // classes follow Unicode properties.
    auto *code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF | PCRE2_UCP,
                               &errorCode, &errorOffset, nullptr);
    if (!code)
        throw Error(where + ": cannot compile the pattern at offset " + std::to_string(errorOffset) + ": " +
                    errorText(errorCode));
    // Without JIT (some platforms refuse executable memory) the interpreter
    // gives the same matches, only slower.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    code_ = code;
}

RegexPattern::~RegexPattern()
{
    pcre2_code_free(static_cast<pcre2_code *>(code_));
}

std::vector<std::pair<size_t, size_t>> RegexPattern::findAll(std::string_view text) const
{
    auto *code = static_cast<pcre2_code *>(code_);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code, nullptr));
    std::vector<std::pair<size_t, size_t>> matches;
    const auto *subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    size_t start = 0;
    // The condition uses <= so that an empty match at the very end of the text is still tried.
    while (start <= text.size()) {
        // PCRE2_NO_UTF_CHECK skips revalidating the subject on every call; the header's
        // requirement of valid UTF-8 is what allows this.
        const int result = pcre2_match(code, subject, text.size(), start, PCRE2_NO_UTF_CHECK, data.get(), threadMatchContext());
        if (result == PCRE2_ERROR_NOMATCH)
            break;
        if (result < 0)
            throw Error("cannot split text with the tokenizer's pattern: " + errorText(result));
        const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(data.get());
        const size_t begin = offsets[0], end = offsets[1];
        if (end > begin) {
            matches.emplace_back(begin, end);
            start = end;
        } else {
            // An empty match: move on by one character.
            start = end + 1;
            while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
                ++start;
        }
    }
    return matches;
}

} // namespace llm
