// A tokenizer.json the runtime cannot use is an error that names the field.
#include "ByteTokenizerJson.h"
#include "llm/Error.h"
#include "llm/Tokenizer.h"
#include "tests/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Returns the error message, or "(loaded)" when parsing succeeds. The second argument shows up as
// the "tokenizer.json: " prefix in messages.
std::string loadError(const std::string &text)
{
    try {
        llm::Tokenizer::fromJsonText(text, "tokenizer.json");
    } catch (const llm::Error &error) {
        return error.what();
    }
    return "(loaded)";
}

} // namespace

TEST(TokenizerFile, ByteTokenizerFixtureLoads)
{
    // The undamaged fixture must parse, so every failure below comes from its damage alone.
    EXPECT_EQ(loadError(byteTokenizerJson().dump()), "(loaded)");
}

TEST(TokenizerFile, DamagedJsonIsAnError)
{
    const std::string full = byteTokenizerJson().dump();
    // Empty text, text that is not JSON, the fixture cut in half, a JSON array, and an object with
    // a trailing comma.
    const std::string cases[] = {"", "not json", full.substr(0, full.size() / 2), "[1, 2]", "{\"model\": {\"vocab\": {\"a\": 1,}}}"};
    for (const auto &text : cases) {
        const auto error = loadError(text);
        EXPECT_TRUE(error.find("not valid JSON") != std::string::npos || error.find("not a JSON object") != std::string::npos)
            << text.substr(0, 40) << " → " << error;
        // rfind with position 0 only matches at the start, so this checks the message begins with
        // the file name.
        EXPECT_EQ(error.rfind("tokenizer.json: ", 0), 0u) << error;
    }
}

namespace {

// A named change to the fixture and a piece of the message it must cause.
struct DamageCase {
    const char *name;
    std::function<void(nlohmann::json &)> damage;
    const char *message;
};

// gtest calls this to print a parameter, so failures show the case name instead of raw bytes.
void PrintTo(const DamageCase &c, std::ostream *out) { *out << c.name; }

class TokenizerFileDamage : public testing::TestWithParam<DamageCase> {};

} // namespace

// Each case changes its own fresh copy of the fixture, so cases cannot affect one another.
TEST_P(TokenizerFileDamage, UnusableContentNamesTheField)
{
    const DamageCase &c = GetParam();
    auto json = byteTokenizerJson();
    c.damage(json);
    const auto error = loadError(json.dump());
    // The file name only needs to appear somewhere here, unlike the prefix check above.
    EXPECT_NE(error.find(std::string("tokenizer.json: ")), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// Test names come from caseName applied to each case's name. The pushed merges and added tokens
// are reported at index 0, so the fixture holds none before the push.
INSTANTIATE_TEST_SUITE_P(
    Cases, TokenizerFileDamage,
    testing::ValuesIn(std::vector<DamageCase>{
        {"no model", [](auto &j) { j.erase("model"); }, "model is missing"},
        {"unknown model type", [](auto &j) { j["model"]["type"] = "Unigram"; }, "model.type \"Unigram\" is not supported"},
        {"no vocab", [](auto &j) { j["model"].erase("vocab"); }, "model.vocab is missing"},
        {"no merges", [](auto &j) { j["model"].erase("merges"); }, "model.merges is missing"},
        {"id not a number", [](auto &j) { j["model"]["vocab"]["a"] = "one"; }, "model.vocab[\"a\"] is not a token id"},
        {"negative id", [](auto &j) { j["model"]["vocab"]["a"] = -3; }, "model.vocab[\"a\"] is not a token id"},
        {"id far beyond the entries", [](auto &j) { j["model"]["vocab"]["a"] = 214444443; }, "model.vocab[\"a\"] has id 214444443, far beyond"},
        {"byte token missing", [](auto &j) { j["model"]["vocab"].erase("a"); }, "model.vocab lacks the token of byte 97"},
        {"token outside the byte alphabet", [](auto &j) { j["model"]["vocab"]["a b"] = 400; }, "not written in the byte-level alphabet"},
        {"merge of unknown tokens", [](auto &j) { j["model"]["merges"].push_back("a zz"); }, "model.merges[0] names a token that is not in the vocabulary"},
        {"merge not a pair", [](auto &j) { j["model"]["merges"].push_back("abc"); }, "model.merges[0] \"abc\" is not two tokens"},
        {"merge of three", [](auto &j) { j["model"]["merges"].push_back({"a", "b", "c"}); }, "model.merges[0] is not a pair of strings"},
        {"byte fallback", [](auto &j) { j["model"]["byte_fallback"] = true; }, "model.byte_fallback is not supported"},
        {"unknown normalizer", [](auto &j) { j["normalizer"] = {{"type", "Lowercase"}}; }, "normalizer: normalizer type \"Lowercase\" is not supported"},
        {"unknown pre-tokenizer", [](auto &j) { j["pre_tokenizer"] = {{"type", "Whitespace"}}; }, "pre_tokenizer: pre-tokenizer type \"Whitespace\" is not supported"},
        {"no byte level", [](auto &j) { j["pre_tokenizer"] = nullptr; }, "pre_tokenizer has no ByteLevel step"},
        {"bad split pattern",
         [](auto &j) {
             // The pattern has an unclosed parenthesis, and index 0 in the message is the Split
             // step.
             j["pre_tokenizer"] = {{"type", "Sequence"},
                                   {"pretokenizers", {{{"type", "Split"}, {"pattern", {{"Regex", "(\\p{L}"}}}, {"behavior", "Isolated"}},
                                                      {{"type", "ByteLevel"}}}}};
         },
         "pre_tokenizer.pretokenizers[0].pattern: cannot compile the pattern"},
        {"unknown split behavior",
         [](auto &j) {
             j["pre_tokenizer"] = {{"type", "Sequence"},
                                   {"pretokenizers", {{{"type", "Split"}, {"pattern", {{"Regex", "a"}}}, {"behavior", "Shuffled"}},
                                                      {{"type", "ByteLevel"}}}}};
         },
         "pre_tokenizer.pretokenizers[0].behavior \"Shuffled\" is not supported"},
        {"unknown decoder", [](auto &j) { j["decoder"] = {{"type", "WordPiece"}}; }, "decoder.type \"WordPiece\" is not supported"},
        {"added token without content", [](auto &j) { j["added_tokens"].push_back({{"id", 300}}); }, "added_tokens[0].content is missing"},
        {"added token without id", [](auto &j) { j["added_tokens"].push_back({{"content", "<x>"}}); }, "added_tokens[0].id is missing"},
    }),
    [](const testing::TestParamInfo<DamageCase> &info) { return caseName(info.param.name); });

// The error must name the path that could not be opened.
TEST(TokenizerFile, MissingFileIsAnError)
{
    try {
        llm::Tokenizer::fromFile("/nonexistent/tokenizer.json");
        FAIL() << "loaded a missing file";
    } catch (const llm::Error &error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/tokenizer.json"), std::string::npos);
    }
}
