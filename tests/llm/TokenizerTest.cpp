// The real Qwen3 tokenizer against ids recorded from an independent
// implementation of the same tokenizer.json (tools/record-tokenizer-ids.mjs).
#include "Qwen3TestData.h"
#include "llm/Error.h"
#include "llm/Tokenizer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace {

const llm::Tokenizer &qwen3Tokenizer()
{
    // A function-local static: the file is loaded once, on the first call, and every test shares
    // it.
    static const llm::Tokenizer tokenizer = llm::Tokenizer::fromFile(qwen3ModelFiles() / "tokenizer.json");
    return tokenizer;
}

struct ReferenceCase {
    std::string name;
    std::string text;
    // Reference cases compare decode output with this field, because decoding gives back
    // normalized text and not the input.
    std::string nfc; // the text after the tokenizer's normalizer
    std::vector<int32_t> ids;
};

std::vector<ReferenceCase> referenceCases()
{
    // The fixture is read and parsed again on each call; each entry needs name, text, nfc and ids.
    std::ifstream file(testFixture("qwen3-token-ids.json"));
    const auto cases = nlohmann::json::parse(file);
    std::vector<ReferenceCase> result;
    for (const auto &entry : cases)
        result.push_back({entry["name"], entry["text"], entry["nfc"], entry["ids"].get<std::vector<int32_t>>()});
    return result;
}

} // namespace

TEST(Qwen3Tokenizer, EncodesLikeTheReferenceTokenizer)
{
    const auto cases = referenceCases();
    // Guards against an empty or short fixture, which would let the loop below pass without
    // checking anything.
    ASSERT_GT(cases.size(), 40u);
    for (const auto &reference : cases)
        EXPECT_EQ(qwen3Tokenizer().encode(reference.text), reference.ids) << reference.name;
}

TEST(Qwen3Tokenizer, DecodeGivesBackTheNormalizedText)
{
    // Encodes and then decodes each case; the result must equal the normalized form and not the
    // original text.
    for (const auto &reference : referenceCases())
        EXPECT_EQ(qwen3Tokenizer().decode(qwen3Tokenizer().encode(reference.text)), reference.nfc) << reference.name;
}

TEST(Qwen3Tokenizer, LongRunsWithoutBreaksRoundTrip)
{
    // A pattern engine with a small fixed stack, or a quadratic merge loop,
    // fails or stalls on these.
    std::string cyrillic;
    // 20000 copies of a two-byte letter, one long run with no break for the split pattern to use.
    for (int i = 0; i < 20000; ++i)
        cyrillic += "ж";
    const std::string cases[] = {std::string(100000, 'a'), std::string(100000, ' '), std::string(50000, '\n'),
                                 cyrillic, std::string(30000, '7')};
    for (const auto &text : cases) {
        const auto ids = qwen3Tokenizer().encode(text);
        // At most one id per byte: size below text.size() + 1 means size ≤ text.size().
        EXPECT_LT(ids.size(), text.size() + 1);
        // Only the first 8 bytes label a failure, so the report does not print 100000 characters.
        EXPECT_EQ(qwen3Tokenizer().decode(ids), text) << text.substr(0, 8);
    }
}

TEST(Qwen3Tokenizer, LooksUpTokensAndAddedTokens)
{
    const auto &tokenizer = qwen3Tokenizer();
    // Fixed ids of this tokenizer file; added tokens and ordinary vocabulary entries are both
    // found by tokenId.
    EXPECT_EQ(tokenizer.tokenId("<|im_start|>"), 151644);
    EXPECT_EQ(tokenizer.tokenId("<|im_end|>"), 151645);
    EXPECT_EQ(tokenizer.tokenId("<|endoftext|>"), 151643);
    EXPECT_EQ(tokenizer.tokenId("Hello"), 9707);
    EXPECT_EQ(tokenizer.tokenId("Ġthe"), 279);
    // Text that is no token gives nullopt, not some fallback id.
    EXPECT_EQ(tokenizer.tokenId("no such token"), std::nullopt);
    EXPECT_EQ(tokenizer.vocabularySize(), 151669u);
}

TEST(Qwen3Tokenizer, DecodesAddedTokensAndSkipsIdsWithoutToken)
{
    // The model's output layer is wider than the vocabulary (151936 rows); an
    // id beyond the last token must not break decoding.
    const int32_t ids[] = {151644, 9707, 151668, 151700, -1, 151645};
    // 151700 and -1 have no token and add nothing; the other ids decode in order, added tokens
    // included.
    EXPECT_EQ(qwen3Tokenizer().decode(ids), "<|im_start|>Hello</think><|im_end|>");
}

TEST(Qwen3Tokenizer, StreamsCharactersThatTokensCut)
{
    // Rare characters are several tokens of one or two bytes each.
    const std::string text = "Nice 👨‍👩‍👧‍👦 ㌀ 𝄞 ẞ and 🇩🇪!";
    const auto ids = qwen3Tokenizer().encode(text);
    // The decoder keeps bytes of a character that a token cut in half until a later token
    // completes it.
    llm::StreamingDecoder decoder(qwen3Tokenizer());
    std::string joined;
    int heldBack = 0;
    for (const auto id : ids) {
        const std::string chunk = decoder.push(id);
        const int32_t one[] = {id};
        // Counts pushes whose output differs from decoding that token alone; a count above zero
        // proves some bytes were held and given out later.
        heldBack += chunk != qwen3Tokenizer().decode(one);
        joined += chunk;
    }
    // finish gives out whatever is still held, so the joined text can equal the input.
    joined += decoder.finish();
    EXPECT_GT(heldBack, 0);
    EXPECT_EQ(joined, text);
}

TEST(Qwen3Tokenizer, RefusesTextThatIsNotUtf8)
{
    // Each text breaks UTF-8 in its own way. encode must throw llm::Error, and returning at all
    // fails the case.
    for (const std::string text : {"abc\xFF", "\xC3", "\xED\xA0\x80 surrogate", "\xC0\xAF overlong"}) {
        try {
            qwen3Tokenizer().encode(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const llm::Error &error) {
            // Only the phrase is checked, so other detail in the message may vary.
            EXPECT_NE(std::string(error.what()).find("not valid UTF-8"), std::string::npos) << error.what();
        }
    }
}
