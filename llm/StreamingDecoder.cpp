/*
 * Decodes one token id at a time into pending_ and returns only whole UTF-8 sequences, keeping an
 * unfinished trailing sequence in pending_ until later tokens complete it; finish flushes what
 * remains.
 */
#include "llm/StreamingDecoder.h"

#include "llm/Tokenizer.h"
#include "llm/Utf8.h"

namespace llm {

namespace {

// U+FFFD, the replacement character, as UTF-8 bytes.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

} // namespace

StreamingDecoder::StreamingDecoder(const Tokenizer &tokenizer) : tokenizer_(tokenizer) {}

std::string StreamingDecoder::push(int32_t id)
{
    const int32_t ids[] = {id};
    pending_ += tokenizer_.decode(ids);
    std::string complete;
    size_t at = 0;
    while (at < pending_.size()) {
        const auto sequence = utf8::sequenceAt(std::string_view(pending_).substr(at));
        if (sequence.kind == utf8::Sequence::incomplete)
            break; // wait for the next token
        if (sequence.kind == utf8::Sequence::invalid)
            complete += replacementCharacter;
        else
            complete.append(pending_, at, sequence.length);
        at += sequence.length;
    }
    // Drops only the bytes already emitted; an incomplete tail stays for the next push.
    pending_.erase(0, at);
    return complete;
}

std::string StreamingDecoder::finish()
{
    std::string rest = pending_.empty() ? std::string() : std::string(replacementCharacter);
    pending_.clear();
    return rest;
}

} // namespace llm
