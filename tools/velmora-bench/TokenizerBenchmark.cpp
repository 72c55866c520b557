/*
 * Google Benchmark cases for a tokenizer and chat template read from cached model files. They load
 * the tokenizer, encode about 100 KB of Russian or English prose, decode the Russian tokens, and
 * render one chat prompt. Each case first checks for tokenizer.json and skips with an error when
 * it is absent. The encode and decode cases share one tokenizer from qwen3Tokenizer, loaded once,
 * so its load cost stays outside their timed loops.
 */
#include "llm/ChatTemplate.h"
#include "llm/Tokenizer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

// The real Qwen3 tokenizer files that scripts/fetch-test-data caches.
std::filesystem::path qwen3Files()
{
    const char *data = std::getenv("VELMORA_TEST_DATA");
    const char *home = std::getenv("HOME");
    // VELMORA_TEST_DATA wins when set and non-empty. Otherwise the cache under HOME is used, or a
    // relative .cache path when HOME is unset.
    const std::filesystem::path root = data && *data ? std::filesystem::path(data)
                                                     : std::filesystem::path(home ? home : "") / ".cache/velmora-test-data";
    return root / "tokenizer-qwen3/package/models";
}

bool haveQwen3Files(benchmark::State &state)
{
    if (std::filesystem::exists(qwen3Files() / "tokenizer.json"))
        return true;
    state.SkipWithError("no Qwen3 tokenizer: run scripts/fetch-test-data and set VELMORA_TEST_DATA");
    return false;
}

const llm::Tokenizer &qwen3Tokenizer()
{
    // Built on the first call and kept for the process. Every caller checks haveQwen3Files before
    // reaching it.
    static const llm::Tokenizer tokenizer = llm::Tokenizer::fromFile(qwen3Files() / "tokenizer.json");
    return tokenizer;
}

// About 100 KB of ordinary prose, the kind of text people select.
std::string longText(std::string_view paragraph)
{
    std::string text;
    // Appends the paragraph and a blank line until at least 100 KiB, so the text overshoots by up
    // to one paragraph. The limit counts bytes, so the Cyrillic text holds fewer characters.
    while (text.size() < 100 * 1024)
        text.append(paragraph).append("\n\n");
    return text;
}

constexpr std::string_view russianParagraph =
    "Вчера вечером мы долго гуляли по набережной, обсуждая планы на лето. Мария предложила поехать в горы, "
    "а Сергей настаивал на поездке к морю, потому что в прошлом году шли дожди. В конце концов решили "
    "бросить монетку, но она закатилась под скамейку, и спор начался заново. «Давайте хотя бы выберем даты», — "
    "сказала Анна, открывая календарь на телефоне. Оказалось, что свободны все только в первой половине июля, "
    "с третьего по семнадцатое число, и билеты на поезд уже дорожают.";

constexpr std::string_view englishParagraph =
    "Last night we walked along the embankment for a long time, discussing our plans for the summer. Maria "
    "suggested going to the mountains, while Sergei insisted on a trip to the sea, because it had rained all "
    "last year. In the end we decided to toss a coin, but it rolled under a bench and the argument started "
    "again. \"Let's at least pick the dates,\" said Anna, opening the calendar on her phone. It turned out that "
    "everyone was free only in the first half of July, from the 3rd to the 17th, and train tickets were "
    "already getting more expensive.";

void BM_LoadQwen3Tokenizer(benchmark::State &state)
{
    if (!haveQwen3Files(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(llm::Tokenizer::fromFile(qwen3Files() / "tokenizer.json"));
}

void encode(benchmark::State &state, std::string_view paragraph)
{
    if (!haveQwen3Files(state))
        return;
    const std::string text = longText(paragraph);
    // Summed over all iterations; kIsRate then divides it by the elapsed time.
    size_t tokens = 0;
    for (auto _ : state) {
        const auto ids = qwen3Tokenizer().encode(text);
        tokens += ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    // Counts bytes, not characters, so most Cyrillic letters count as two.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["tokens_per_second"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}

void BM_EncodeRussianText(benchmark::State &state) { encode(state, russianParagraph); }
void BM_EncodeEnglishText(benchmark::State &state) { encode(state, englishParagraph); }

void BM_DecodeRussianText(benchmark::State &state)
{
    if (!haveQwen3Files(state))
        return;
    // Encoded once outside the loop, so only decode is timed.
    const auto ids = qwen3Tokenizer().encode(longText(russianParagraph));
    for (auto _ : state)
        benchmark::DoNotOptimize(qwen3Tokenizer().decode(ids));
    state.counters["tokens_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * ids.size()), benchmark::Counter::kIsRate);
}

void BM_RenderQwen3ChatTemplate(benchmark::State &state)
{
    if (!haveQwen3Files(state))
        return;
    // Read once from the directory, so only render is timed.
    const auto chatTemplate = llm::ChatTemplate::fromModelDirectory(qwen3Files());
    const std::string user(russianParagraph);
    for (auto _ : state)
        benchmark::DoNotOptimize(chatTemplate.render("Translate the text into English.", user));
}

} // namespace

// Ten fixed loads; the other cases let the library choose their iteration counts.
BENCHMARK(BM_LoadQwen3Tokenizer)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_EncodeRussianText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeEnglishText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRussianText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderQwen3ChatTemplate)->Unit(benchmark::kMicrosecond);
