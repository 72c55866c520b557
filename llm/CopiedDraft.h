#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace llm {

// Guesses the next tokens of an answer that copies a source, as a correction
// copies the text it corrects: what followed, in the source, the longest run
// of the answer's last tokens found there. The model checks every guess, so a
// wrong one costs time, never a token.
class CopiedDraft {
public:
    static constexpr int longestMatch = 4; // tokens of the answer's end looked up

    explicit CopiedDraft(std::span<const int32_t> source) : source_(source), copiedFrom_(source.size()) {}

    // At most `limit` tokens expected after `answer`; none when its last
    // token is nowhere in the source or nothing follows it there.
    std::span<const int32_t> after(std::span<const int32_t> answer, int limit);
    // How many of the last guesses the model agreed with. Each guess makes a
    // step dearer, so guesses grow longer while they are right and shrink to
    // one when the first is wrong (an answer that stopped copying).
    void checked(int guessed, int agreed);

private:
    // Where in the source a run of `length` tokens equal to the answer's end
    // ends, short of the source's end: the first at or after the place the
    // last guess came from (copying goes on from there), else the last one.
    // The source's size when there is none.
    size_t matchEnd(std::span<const int32_t> answer, size_t length) const;

    std::span<const int32_t> source_;
    size_t copiedFrom_; // where the last guess began in the source
    int length_ = 4;    // of the next guess at most
};

} // namespace llm
