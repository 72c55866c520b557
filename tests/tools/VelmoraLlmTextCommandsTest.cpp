// velmora-llm tokenize / detokenize as scripts call them.
#include "../llm/Qwen3TestData.h"
#include "llm/Tokenizer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <memory>
#include <sys/wait.h>

namespace {

struct ToolRun {
    int exitCode;
    std::string output; // standard output, then standard error
};

// Wraps the argument in single quotes for the shell and turns each embedded quote into '\''
// (close, escaped quote, reopen), so "it's" becomes 'it'\''s'.
std::string quoted(const std::string &argument)
{
    std::string out = "'";
    for (const char c : argument)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs the tool at the path VELMORA_LLM_TOOL through the shell and returns its exit code with
// everything it printed.
ToolRun velmoraLlm(const std::vector<std::string> &arguments)
{
    std::string command = VELMORA_LLM_TOOL;
    for (const auto &argument : arguments)
        command += " " + quoted(argument);
    // Sends standard error into the same pipe, so the usage and error messages can be searched for
    // in output.
    command += " 2>&1";
    FILE *pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (const size_t read = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    const int status = pclose(pipe);
    // -1 stands for a tool that did not exit normally, for example one killed by a signal.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

} // namespace

TEST(VelmoraLlmTextCommands, TokenizeAndDetokenize)
{
    const std::string model = qwen3ModelFiles().string();
    // Mixes special tokens, Cyrillic, single quotes that test the shell quoting, and an emoji of
    // four UTF-8 bytes.
    const std::string text = "<|im_start|>user\nПривет, 'world' 😀<|im_end|>";
    const ToolRun tokenized = velmoraLlm({"tokenize", "--model", model, text});
    ASSERT_EQ(tokenized.exitCode, 0) << tokenized.output;
    // tokenize prints the ids as one JSON array.
    const auto ids = nlohmann::json::parse(tokenized.output).get<std::vector<int32_t>>();
    EXPECT_EQ(ids.front(), 151644); // the special token, not its characters
    EXPECT_EQ(ids, llm::Tokenizer::fromFile(qwen3ModelFiles() / "tokenizer.json").encode(text));

    std::string commaList;
    for (const auto id : ids)
        commaList += (commaList.empty() ? "" : ",") + std::to_string(id);
    // detokenize accepts a bare comma list, a JSON dump and a bracketed comma list. Each must
    // print back exactly the text, with nothing added after it.
    for (const std::string &form : {commaList, nlohmann::json(ids).dump(), "[" + commaList + "]"}) {
        const ToolRun detokenized = velmoraLlm({"detokenize", "--model", model, form});
        EXPECT_EQ(detokenized.exitCode, 0) << detokenized.output;
        EXPECT_EQ(detokenized.output, text) << form;
    }
}

TEST(VelmoraLlmTextCommands, BadArgumentsAndMissingFiles)
{
    const std::string model = qwen3ModelFiles().string();
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        const char *message;
    };
    // Usage mistakes exit with 2 and a missing model file exits with 1; message only has to appear
    // somewhere in the output.
    const Case cases[] = {
        {{}, 2, "usage:"},
        {{"tokenise", "--model", model, "x"}, 2, "usage:"},
        {{"tokenize", "x"}, 2, "--model is required"},
        {{"tokenize", "--model", model}, 2, "expected one TEXT"},
        {{"tokenize", "--model"}, 2, "--model needs a value"},
        {{"detokenize", "--model", model, "1,two,3"}, 2, "IDS must be token ids"},
        {{"tokenize", "--model", "/nonexistent", "x"}, 1, "/nonexistent/tokenizer.json"},
    };
    for (const auto &c : cases) {
        const ToolRun run = velmoraLlm(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}
