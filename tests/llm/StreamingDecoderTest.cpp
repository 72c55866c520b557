#include "ByteTokenizerJson.h"
#include "llm/Tokenizer.h"

#include <gtest/gtest.h>

namespace {

// Ids are bytes here, so every character can be split at every byte.
const llm::Tokenizer &byteTokenizer()
{
    static const llm::Tokenizer tokenizer = llm::Tokenizer::fromJsonText(byteTokenizerJson().dump(), "bytes");
    return tokenizer;
}

std::vector<std::string> streamBytes(std::string_view bytes)
{
    llm::StreamingDecoder decoder(byteTokenizer());
    std::vector<std::string> chunks;
    for (const char byte : bytes)
        chunks.push_back(decoder.push(static_cast<unsigned char>(byte)));
    chunks.push_back(decoder.finish());
    return chunks;
}

using Chunks = std::vector<std::string>;

} // namespace

TEST(StreamingDecoder, HoldsBackSplitCharactersUntilComplete)
{
    EXPECT_EQ(streamBytes("a\u00e9\u20ac\U0001F600b"),
              (Chunks{"a", "", "\u00e9", "", "", "\u20ac", "", "", "", "\U0001F600", "b", ""}));
}

TEST(StreamingDecoder, ReplacesBytesThatCanNeverFormACharacter)
{
    const std::string fffd = "\xEF\xBF\xBD";
    // A stray continuation byte, a truncated sequence followed by ASCII (one
    // replacement for the whole truncated part), and a surrogate's bytes.
    EXPECT_EQ(streamBytes("\x80x"), (Chunks{fffd, "x", ""}));
    EXPECT_EQ(streamBytes("\xE2\x82x"), (Chunks{"", "", fffd + "x", ""}));
    EXPECT_EQ(streamBytes("\xED\xA0\x80"), (Chunks{"", fffd + fffd, fffd, ""}));
    // The text ends inside a character.
    EXPECT_EQ(streamBytes("ok\xF0\x9F\x98"), (Chunks{"o", "k", "", "", "", fffd}));
}
