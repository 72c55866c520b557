// What tokenizer.json can say beyond the Qwen3 file, on one-token-per-byte
// tokenizers where the ids show exactly how text was cut and merged.
#include "ByteTokenizerJson.h"
#include "llm/Tokenizer.h"

#include <gtest/gtest.h>

namespace {

// Serializes the edited JSON and parses it back through fromJsonText, so every case goes through
// the text entry point; the second argument only labels the source.
llm::Tokenizer load(const nlohmann::json &json)
{
    return llm::Tokenizer::fromJsonText(json.dump(), "test tokenizer.json");
}

// Gives the ids of text that no merge touched, since here each byte's id equals its value; the
// unsigned cast keeps bytes above 127 positive, so 0xC3 becomes 195 and not -61.
std::vector<int32_t> bytes(std::string_view text)
{
    std::vector<int32_t> ids;
    for (const char byte : text)
        ids.push_back(static_cast<unsigned char>(byte));
    return ids;
}

// Joins expected id runs in order, so an added token's id can sit between the ids of plain bytes.
std::vector<int32_t> concat(std::initializer_list<std::vector<int32_t>> parts)
{
    std::vector<int32_t> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST(TokenizerRules, LowerRankedMergesApplyFirst)
{
    // Each merge table is tried in both forms, "b c" strings and two-element arrays, and both must
    // give the same ids.
    for (const bool pairForm : {false, true}) {
        auto json = byteTokenizerJson();
        // bc is added first and so ranks lower. In "abc" both "ab" and "bc" could merge, and the
        // lower rank wins, giving 'a' then bc; "ab" on its own shows that the ab merge works.
        const int bc = addMerge(json, "b", "c");
        const int ab = addMerge(json, "a", "b");
        if (pairForm) // newer files write merges as pairs
            for (auto &merge : json["model"]["merges"]) {
                const std::string text = merge;
                // Splits at the first space, so "b c" becomes ["b", "c"].
                merge = nlohmann::json::array({text.substr(0, text.find(' ')), text.substr(text.find(' ') + 1)});
            }
        EXPECT_EQ(load(json).encode("abc"), (std::vector<int32_t>{'a', bc})) << pairForm;
        EXPECT_EQ(load(json).encode("ab"), (std::vector<int32_t>{ab})) << pairForm;
    }
}

TEST(TokenizerRules, SplitBehaviorsDecideWhereMergesMayReach)
{
    struct Case {
        const char *behavior;
        bool invert;
        const char *text;
        std::vector<std::string> pieces; // what each piece merges to
    };
    // Merges only join bytes inside one piece, so each expected list shows where Split cut. "a-"
    // means the dash stayed with the piece before it. With invert true the pattern marks what is
    // kept, so Removed drops "a" and "b" and only "-" is left.
    const Case cases[] = {
        {"Isolated", false, "a-b", {"a", "-", "b"}},
        {"Removed", false, "a-b", {"a", "b"}},
        {"MergedWithPrevious", false, "a-b", {"a-", "b"}},
        {"MergedWithNext", false, "a-b", {"a", "-b"}},
        {"Contiguous", false, "a--b", {"a", "--", "b"}},
        {"Isolated", false, "a--b", {"a", "-", "-", "b"}},
        {"Removed", true, "a-b", {"-"}},
    };
    for (const auto &c : cases) {
        auto json = byteTokenizerJson();
        // Maps each expected piece to the id it must merge to; single bytes map to their own byte
        // value.
        std::map<std::string, int> merged{{"a", 'a'}, {"b", 'b'}, {"-", '-'}};
        merged["a-"] = addMerge(json, "a", "-");
        merged["-b"] = addMerge(json, "-", "b");
        merged["--"] = addMerge(json, "-", "-");
        // ByteLevel runs with use_regex false and adds no cuts of its own, so only Split decides
        // the pieces.
        json["pre_tokenizer"] = {{"type", "Sequence"},
                                 {"pretokenizers",
                                  {{{"type", "Split"}, {"pattern", {{"String", "-"}}}, {"behavior", c.behavior}, {"invert", c.invert}},
                                   {{"type", "ByteLevel"}, {"use_regex", false}}}}};
        std::vector<int32_t> expected;
        for (const auto &piece : c.pieces)
            expected.push_back(merged.at(piece));
        EXPECT_EQ(load(json).encode(c.text), expected) << c.behavior << " invert=" << c.invert << " " << c.text;
    }
}

TEST(TokenizerRules, ByteLevelPrefixSpaceAndOwnSplit)
{
    auto json = byteTokenizerJson();
    const int spaceA = addMerge(json, " ", "a");
    const int aSpace = addMerge(json, "a", " ");
    // The classic split keeps a space with the word after it.
    EXPECT_EQ(load(json).encode("a b"), (std::vector<int32_t>{'a', ' ', 'b'}));
    // Without the regex split "a b" is one piece, so "a " merges into aSpace and 'b' stays a byte.
    json["pre_tokenizer"]["use_regex"] = false;
    EXPECT_EQ(load(json).encode("a b"), (std::vector<int32_t>{aSpace, 'b'}));
    json["pre_tokenizer"]["use_regex"] = true;
    // add_prefix_space turns "a" into " a", which merges into spaceA.
    json["pre_tokenizer"]["add_prefix_space"] = true;
    EXPECT_EQ(load(json).encode("a"), (std::vector<int32_t>{spaceA}));
}

TEST(TokenizerRules, AddedTokenOptions)
{
    struct Case {
        const char *name;
        nlohmann::json options;
        const char *text;
        std::vector<int32_t> ids;
    };
    // The id that "<x>" has in every case.
    constexpr int32_t x = 300;
    // In "leftmost longest" the longer "<x>" wins over "<x" (301) at each position, and the last
    // '>' is left as a byte. lstrip also swallows the tab, and rstrip the newline. single_word
    // leaves a token glued to letters as plain bytes.
    const Case cases[] = {
        {"plain", {}, "a <x> b", concat({bytes("a "), {x}, bytes(" b")})},
        {"leftmost longest", {}, "<x><x>>", {x, x, '>'}},
        {"lstrip swallows whitespace before", {{"lstrip", true}}, "a \t<x> b", concat({bytes("a"), {x}, bytes(" b")})},
        {"rstrip swallows whitespace after", {{"rstrip", true}}, "a <x> \n b", concat({bytes("a "), {x}, bytes("b")})},
        {"single word inside a word", {{"single_word", true}}, "a<x>b", bytes("a<x>b")},
        {"single word alone", {{"single_word", true}}, "a <x> b", concat({bytes("a "), {x}, bytes(" b")})},
    };
    for (const auto &c : cases) {
        auto json = byteTokenizerJson();
        nlohmann::json token = {{"id", x}, {"content", "<x>"}, {"special", true}, {"normalized", false}};
        // Cases with no options hold null and leave the token as it is; update adds or overwrites
        // only the keys given.
        if (!c.options.is_null())
            token.update(c.options);
        json["added_tokens"].push_back(token);
        // "<x" is a prefix of "<x>" and gives the matcher a shorter choice; no case expects its
        // id.
        json["added_tokens"].push_back({{"id", x + 1}, {"content", "<x"}, {"special", true}});
        EXPECT_EQ(load(json).encode(c.text), c.ids) << c.name;
    }
}

TEST(TokenizerRules, NormalizedAddedTokensMatchAfterNormalization)
{
    auto json = byteTokenizerJson();
    // normalized true matches the content after normalization, so both spellings of the input
    // below give 300.
    json["added_tokens"].push_back({{"id", 300}, {"content", "e\u0301!"}, {"special", false}, {"normalized", true}});
    json["added_tokens"].push_back({{"id", 301}, {"content", "o\u0308"}, {"special", true}, {"normalized", false}});
    const auto tokenizer = load(json);
    EXPECT_EQ(tokenizer.encode("\u00e9!"), (std::vector<int32_t>{300}));
    EXPECT_EQ(tokenizer.encode("e\u0301!"), (std::vector<int32_t>{300}));
    // Matched in the raw text, so only the decomposed form is the token.
    EXPECT_EQ(tokenizer.encode("o\u0308"), (std::vector<int32_t>{301}));
    // The precomposed letter is not the token's raw content, so it encodes as its own bytes.
    EXPECT_EQ(tokenizer.encode("\u00f6"), bytes("\u00f6"));
}
