/*
 * Joins a tokenizer, chat template and token generator into a model that turns a system and user
 * message into streamed text. load builds the three parts, the tokenizer on another thread.
 * generate renders and encodes the prompt, then generateTokens drives the generator and feeds each
 * id through a StreamingDecoder, so onText receives only whole text.
 */
#include "llm/Model.h"

#include "llm/Error.h"
#include "llm/LoadStopped.h"
#include "llm/StreamingDecoder.h"

#include <future>

namespace llm {

Model::Model(Tokenizer tokenizer, ChatTemplate chatTemplate, std::unique_ptr<TokenGenerator> generator)
    : tokenizer_(std::move(tokenizer)), chatTemplate_(std::move(chatTemplate)), generator_(std::move(generator)),
      endOfSequenceIds_(generator_->endOfSequenceIds())
{
}

std::unique_ptr<Model> Model::load(const std::filesystem::path &directory, const LoadOptions &options)
{
    // A stop requested before loading begins is honoured before any file is read.
    throwIfStopped(options.stop);
    // The tokenizer takes a fifth of a second to build; it does so while the
    // weights are read.
    auto tokenizer = std::async(std::launch::async, [&] { return Tokenizer::fromFile(directory / "tokenizer.json"); });
    auto chatTemplate = ChatTemplate::fromModelDirectory(directory);
    auto generator = TokenGenerator::load(directory, options);
    // get() rethrows here any error the tokenizer raised.
    std::unique_ptr<Model> model(new Model(tokenizer.get(), std::move(chatTemplate), std::move(generator)));
    // Falls back to eos_token only when the generator gave no ids. A token the tokenizer cannot
    // map leaves the list empty.
    if (model->endOfSequenceIds_.empty())
        if (const auto eos = model->chatTemplate_.specialToken("eos_token"))
            if (const auto id = model->tokenizer_.tokenId(*eos))
                model->endOfSequenceIds_.push_back(*id);
    return model;
}

std::vector<int32_t> Model::promptTokens(std::string_view system, std::string_view user) const
{
    return tokenizer_.encode(chatTemplate_.render(system, user));
}

CompletionRecord Model::generate(std::string_view system, std::string_view user, int maxTokens,
                                 const std::function<void(std::string_view)> &onText, const std::atomic<bool> &stop)
{
    const std::vector<int32_t> prompt = promptTokens(system, user);
    // The prompt doubles as the draft source, so stretches the answer copies from it can be
    // guessed.
    return generateTokens(prompt, maxTokens, [](int32_t) {}, onText, stop, prompt);
}

CompletionRecord Model::generateTokens(std::span<const int32_t> prompt, int maxTokens,
                                       const std::function<void(int32_t)> &onToken,
                                       const std::function<void(std::string_view)> &onText,
                                       const std::atomic<bool> &stop, std::span<const int32_t> draftSource)
{
    StreamingDecoder decoder(tokenizer_);
    const CompletionRecord record = generator_->generate(prompt, maxTokens, endOfSequenceIds_, [&](int32_t id) {
        onToken(id);
        if (const std::string text = decoder.push(id); !text.empty())
            onText(text);
    }, stop, draftSource);
    // An unfinished character at the very end still reaches the caller.
    if (const std::string rest = decoder.finish(); !rest.empty())
        onText(rest);
    return record;
}

} // namespace llm
