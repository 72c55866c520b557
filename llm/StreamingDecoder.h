#pragma once

#include <cstdint>
#include <string>

namespace llm {

class Tokenizer;

// Turns generated ids into text as they arrive, emitting only complete UTF-8:
// an unfinished character is held back until its last byte arrives. Bytes that
// can never form a character become U+FFFD, so the output is always valid.
class StreamingDecoder {
public:
    explicit StreamingDecoder(const Tokenizer &tokenizer);

    std::string push(int32_t id);
    // Whatever is still held back (an unfinished character ends as U+FFFD).
    std::string finish();

private:
    const Tokenizer &tokenizer_;
    std::string pending_;
};

} // namespace llm
