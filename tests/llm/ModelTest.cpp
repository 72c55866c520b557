// The text side of generation on a small random model with the real Qwen3
// tokenizer and chat template (written by make-synthetic-model).
#include "ReferenceModel.h"

#include "llm/Error.h"
#include "llm/Model.h"
#include "llm/Utf8.h"
#include "tests/FifoWithoutWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

namespace {

// Generating the model once per suite keeps the tests fast. Each test loads its own llm::Model
// from the shared directory or from a copy of it.
class ModelTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Allocated here and deleted in TearDownTestSuite, so every test in the suite sees the
        // same files.
        directory = new TemporaryDirectory;
        // Single quotes let a directory path with spaces through the shell. The tool's output is
        // discarded.
        const std::string command = std::string("'" VELMORA_MAKE_SYNTHETIC_MODEL "' '") + directory->path().string() +
                                    "' --layers 2 --hidden 128 --intermediate 256 --heads 4 --kv-heads 2 "
                                    "--head-dim 32 >/dev/null";
        // Only a zero exit status counts. A failure is reported by SetUp in every test rather than
        // stopping the suite here.
        written = std::system(command.c_str()) == 0;
    }
    void SetUp() override { ASSERT_TRUE(written) << "make-synthetic-model failed; it needs VELMORA_TEST_DATA"; }
    static void TearDownTestSuite() { delete directory; }

    static inline TemporaryDirectory *directory = nullptr;
    static inline bool written = false;
    // Passed as the cancellation flag wherever a run must go to completion; it is never set.
    const std::atomic<bool> noStop{false};
};

TEST_F(ModelTest, GeneratesFromTheRenderedChatAndStreamsCompleteText)
{
    auto model = llm::Model::load(directory->path(), {.threads = 2, .kernel = {}});
    // Both ids, in this order, come from the model's configuration files.
    EXPECT_EQ(model->endOfSequenceIds(), (std::vector<int32_t>{151645, 151643}));

    const auto prompt = model->promptTokens("You translate.", "Grüße, 世界!");
    const auto imStart = model->tokenizer().tokenId("<|im_start|>");
    ASSERT_TRUE(imStart.has_value());
    EXPECT_EQ(prompt.front(), *imStart);
    // Decoding the prompt reproduces the chat template: system and user turns each closed by
    // <|im_end|>, then an open assistant turn.
    EXPECT_EQ(model->tokenizer().decode(prompt),
              "<|im_start|>system\nYou translate.<|im_end|>\n<|im_start|>user\nGrüße, 世界!<|im_end|>\n"
              "<|im_start|>assistant\n");

    std::vector<std::string> chunks;
    // 12 is the token limit, so a run stops at 12 tokens or earlier at an end-of-sequence id.
    const auto record = model->generate("You translate.", "Grüße, 世界!", 12,
                                        [&](std::string_view text) { chunks.emplace_back(text); }, noStop);
    EXPECT_EQ(record.promptTokens, int(prompt.size()));
    EXPECT_GT(record.generatedTokens, 0);
    EXPECT_LE(record.generatedTokens, 12);
    std::string text;
    // Each chunk must be non-empty and valid UTF-8 on its own, so a multibyte character is never
    // split across two callbacks.
    for (const auto &chunk : chunks) {
        EXPECT_FALSE(chunk.empty());
        EXPECT_EQ(llm::utf8::firstInvalidByte(chunk), std::string_view::npos) << chunk;
        text += chunk;
    }

    // The same generation on ids gives the same tokens, and their text.
    std::vector<int32_t> ids;
    std::string streamed;
    // The same prompt and limit must yield the same tokens, so the token path's streamed text
    // equals the chat path's.
    model->generateTokens(prompt, 12, [&](int32_t id) { ids.push_back(id); },
                          [&](std::string_view chunk) { streamed += chunk; }, noStop);
    EXPECT_EQ(streamed, text);
    const std::string decoded = model->tokenizer().decode(ids);
    // Text is compared with the decoded ids only when that decoding is valid UTF-8, the same
    // condition every streamed chunk meets.
    if (llm::utf8::firstInvalidByte(decoded) == std::string::npos) {
        EXPECT_EQ(text, decoded);
    }
    // Logits cover the whole vocabulary of 151936 entries.
    EXPECT_EQ(model->logits(prompt).size(), 151936u);

    // With the flag already set before the call, the run produces no tokens and no text and
    // reports cancelled.
    const std::atomic<bool> stop{true};
    chunks.clear();
    const auto cancelled = model->generate("s", "u", 12, [&](std::string_view t) { chunks.emplace_back(t); }, stop);
    EXPECT_EQ(cancelled.stopReason, llm::StopReason::cancelled);
    EXPECT_EQ(cancelled.generatedTokens, 0);
    EXPECT_TRUE(chunks.empty());
}

TEST_F(ModelTest, EndOfSequenceFallsBackToTheTokenizerConfig)
{
    TemporaryDirectory copy;
    // The copy is edited so that no generation_config.json and no eos_token_id remain. The
    // end-of-sequence id must then come from the tokenizer, as the single id of <|im_end|>.
    std::filesystem::copy(directory->path(), copy.path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(copy.path() / "generation_config.json");
    auto config = nlohmann::json::parse(std::ifstream(copy.path() / "config.json"));
    config.erase("eos_token_id");
    std::ofstream(copy.path() / "config.json") << config.dump();
    auto model = llm::Model::load(copy.path(), {.threads = 1, .kernel = {}});
    EXPECT_EQ(model->endOfSequenceIds(), std::vector<int32_t>{*model->tokenizer().tokenId("<|im_end|>")});

    std::filesystem::remove(copy.path() / "tokenizer.json");
    // With tokenizer.json gone, even a load with default options must fail with llm::Error.
    EXPECT_THROW(llm::Model::load(copy.path()), llm::Error);
}

TEST_F(ModelTest, RequestsOfSeveralKindsInAnyOrderAnswerAsFreshRuns)
{
    // Translations into two languages, a JSON payload and a repeat: requests
    // share their template and instructions to varying depths.
    const std::pair<std::string, std::string> requests[] = {
        {"Translate to Russian. Output only the translation.", "That doesn't ring a bell."},
        {"Translate to Russian. Output only the translation.", "Could you give me a hand?"},
        {"Translate to English. Output only the translation.", "Спасибо за помощь."},
        {"Give a short English synonym.", R"({"context":"the bank of the river","selected_text":"bank"})"},
        {"Translate to Russian. Output only the translation.", "Could you give me a hand?"},
    };
    // With prefix reuse off, each request runs from scratch; these runs give the expected ids and
    // must report no reused tokens.
    auto fresh = llm::Model::load(directory->path(), {.threads = 2, .kernel = {}, .reusePromptPrefix = false});
    std::vector<std::vector<int32_t>> expected;
    for (const auto &[system, user] : requests) {
        expected.emplace_back();
        const auto record = fresh->generateTokens(fresh->promptTokens(system, user), 6,
                                                  [&](int32_t id) { expected.back().push_back(id); },
                                                  [](std::string_view) {}, noStop);
        EXPECT_EQ(record.reusedPromptTokens, 0);
    }

    // Request 4 repeats request 1, and the orders put them adjacent, reversed or apart, so the
    // reused depth varies.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {1, 4, 0, 3, 2}};
    for (const auto &order : orders) {
        // A new model for each order starts with nothing cached, so earlier orders cannot help
        // later ones.
        auto model = llm::Model::load(directory->path(), {.threads = 2, .kernel = {}});
        int reused = 0;
        for (const int index : order) {
            SCOPED_TRACE("request " + std::to_string(index));
            const auto &[system, user] = requests[index];
            std::vector<int32_t> ids;
            const auto record = model->generateTokens(model->promptTokens(system, user), 6,
                                                      [&](int32_t id) { ids.push_back(id); },
                                                      [](std::string_view) {}, noStop);
            EXPECT_EQ(ids, expected[index]);
            reused += record.reusedPromptTokens;
        }
        // The shared template and instructions must let some prompt tokens be reused while the
        // output stays exactly as a fresh run's.
        EXPECT_GT(reused, 0);
    }
}

// A FIFO nobody writes to would block a plain open for ever.
TEST_F(ModelTest, AFifoInPlaceOfAModelFileIsAnErrorNotAHang)
{
    // Each file of the model directory is replaced in turn, in a fresh copy, by a FIFO that has no
    // writer.
    for (const auto &entry : std::filesystem::directory_iterator(directory->path())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        TemporaryDirectory copy;
        std::filesystem::copy(directory->path(), copy.path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(copy.path() / name);
        const FifoWithoutWriter fifo((copy.path() / name).string());
        ASSERT_TRUE(fifo.created());
        try {
            llm::Model::load(copy.path(), {.threads = 1, .kernel = {}});
            ADD_FAILURE() << "loaded";
        } catch (const llm::Error &error) {
            // The error must name the file that was replaced by the FIFO.
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
        // Besides failing, the load must not have blocked while opening the FIFO.
        EXPECT_FALSE(fifo.readerWasStuck()) << "the load waited for a writer";
    }
}

} // namespace
