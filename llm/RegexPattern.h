#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace llm {

// A PCRE2 pattern compiled for UTF-8 with Unicode properties (\p{L}, \s, …
// as Unicode defines them), JIT-compiled when the platform allows.
class RegexPattern {
public:
    // `where` names the pattern's origin in error messages.
    RegexPattern(std::string_view pattern, const std::string &where);
    ~RegexPattern();
    RegexPattern(const RegexPattern &) = delete;
    RegexPattern &operator=(const RegexPattern &) = delete;

    // Every non-overlapping match, left to right, as [begin, end) byte offsets.
    // Text must be valid UTF-8.
    std::vector<std::pair<size_t, size_t>> findAll(std::string_view text) const;

private:
    void *code_ = nullptr; // pcre2_code_8
};

} // namespace llm
