/*
 * Guesses by trying the answer's last 4, 3, 2, then 1 tokens against the source. The guess length
 * adapts: checked() reports how many tokens of a guess the model kept, and that sets the cap the
 * next after() call uses.
 */
#include "llm/CopiedDraft.h"

#include <algorithm>

namespace llm {

std::span<const int32_t> CopiedDraft::after(std::span<const int32_t> answer, int limit)
{
    // The caller's limit is capped by the adapted length; for example, limit 10 with length_ 4
    // yields at most 4 tokens.
    limit = std::min(limit, length_);
    if (limit <= 0)
        return {};
    // Longer runs are tried first, since they place the answer in the source more surely than one
    // token. An answer shorter than longestMatch starts at its own length.
    for (size_t length = std::min<size_t>(longestMatch, answer.size()); length > 0; --length) {
        const size_t end = matchEnd(answer, length);
        // An end equal to the source's size means no run of this length matched with anything
        // after it.
        if (end < source_.size()) {
            copiedFrom_ = end;
            return source_.subspan(end, std::min(source_.size() - end, size_t(limit)));
        }
    }
    return {};
}

void CopiedDraft::checked(int guessed, int agreed)
{
    if (guessed == 0)
        return;
    constexpr int longest = 64;
    length_ = agreed == guessed ? std::min(2 * length_, longest) : std::max(agreed, 1);
}

size_t CopiedDraft::matchEnd(std::span<const int32_t> answer, size_t length) const
{
    const std::span<const int32_t> run = answer.last(length);
    size_t last = source_.size();
    for (size_t end = length; end < source_.size(); ++end) {
        if (!std::equal(run.begin(), run.end(), source_.begin() + (end - length)))
            continue;
        if (end >= copiedFrom_)
            return end;
        last = end;
    }
    return last;
}

} // namespace llm
