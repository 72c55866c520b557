/*
 * Builds a list of splitting steps from the pre_tokenizer JSON and runs them over text. addSteps
 * walks the JSON recursively, so a Sequence flattens into the single steps_ list. A Split compiles
 * its pattern, and ByteLevel becomes an optional prefix-space step plus the fixed byte-level
 * regex. split starts from the whole text as one piece and passes the piece list through applyStep
 * once per step, in order, so each step cuts again every piece the previous step left.
 */
#include "llm/PreTokenizer.h"

#include "llm/Error.h"
#include "llm/RegexPattern.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace llm {

namespace {

// The split of ByteLevel with use_regex: the classic byte-level BPE pattern.
constexpr std::string_view byteLevelPattern =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

// Makes a String pattern match itself literally as a regex: each ASCII byte that is not a letter
// or digit gets a backslash, so "a.b" becomes "a\.b". Bytes from 0x80 up, which belong to
// multi-byte UTF-8 characters, are copied unchanged.
std::string escapedLiteral(const std::string &literal)
{
    std::string pattern;
    for (const char c : literal) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !std::isalnum(byte))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Returns object[name], or throws llm::Error with the message "<where>.<name> is missing".
const nlohmann::json &requireField(const nlohmann::json &object, const char *name, const std::string &where)
{
    if (!object.contains(name))
        throw Error(where + "." + name + " is missing");
    return object[name];
}

} // namespace

PreTokenizer::~PreTokenizer() = default;
PreTokenizer::PreTokenizer(PreTokenizer &&) noexcept = default;
PreTokenizer &PreTokenizer::operator=(PreTokenizer &&) noexcept = default;

PreTokenizer PreTokenizer::fromJson(const nlohmann::json &preTokenizer, const std::string &where)
{
    PreTokenizer result;
    result.addSteps(preTokenizer, where);
    return result;
}

void PreTokenizer::addSteps(const nlohmann::json &preTokenizer, const std::string &where)
{
    // A null entry adds no step; if the whole pre_tokenizer is null, split returns non-empty text
    // as one piece.
    if (preTokenizer.is_null())
        return;
    if (!preTokenizer.is_object() || !preTokenizer.contains("type") || !preTokenizer["type"].is_string())
        throw Error(where + " has no \"type\"");
    const auto type = preTokenizer["type"].get<std::string>();
    // A Sequence adds its members' steps in array order, recursing, so nested Sequences flatten
    // and each member's errors name its index.
    if (type == "Sequence") {
        const auto &steps = requireField(preTokenizer, "pretokenizers", where);
        if (!steps.is_array())
            throw Error(where + ".pretokenizers is not an array");
        for (size_t i = 0; i < steps.size(); ++i)
            addSteps(steps[i], where + ".pretokenizers[" + std::to_string(i) + "]");
    } else if (type == "Split") {
        const auto &pattern = requireField(preTokenizer, "pattern", where);
        std::string source;
        if (pattern.is_object() && pattern.contains("Regex") && pattern["Regex"].is_string())
            source = pattern["Regex"].get<std::string>();
        else if (pattern.is_object() && pattern.contains("String") && pattern["String"].is_string())
            source = escapedLiteral(pattern["String"].get<std::string>());
        else
            throw Error(where + ".pattern has neither \"Regex\" nor \"String\"");
        const auto &behaviorField = requireField(preTokenizer, "behavior", where);
        // A behavior that is not a string becomes empty and so reaches the unsupported-behavior
        // error below.
        const std::string behavior = behaviorField.is_string() ? behaviorField.get<std::string>() : std::string();
        Step step;
        step.pattern = std::make_shared<const RegexPattern>(source, where + ".pattern");
        // With invert, the matches become the kept text and the gaps between them become the
        // delimiters (see applyStep).
        step.invert = preTokenizer.value("invert", false);
        if (behavior == "Removed")
            step.behavior = Behavior::removed;
        else if (behavior == "Isolated")
            step.behavior = Behavior::isolated;
        else if (behavior == "MergedWithPrevious")
            step.behavior = Behavior::mergedWithPrevious;
        else if (behavior == "MergedWithNext")
            step.behavior = Behavior::mergedWithNext;
        else if (behavior == "Contiguous")
            step.behavior = Behavior::contiguous;
        else
            throw Error(where + ".behavior \"" + behavior + "\" is not supported");
        steps_.push_back(std::move(step));
    } else if (type == "ByteLevel") {
        hasByteLevel_ = true;
        // add_prefix_space becomes a step with a null pattern. It goes before the regex step so
        // the added space ends up with the first word.
        if (preTokenizer.value("add_prefix_space", false))
            steps_.push_back(Step{});
        if (preTokenizer.value("use_regex", true)) {
            Step step;
            step.pattern = std::make_shared<const RegexPattern>(byteLevelPattern, where + " (use_regex)");
            steps_.push_back(std::move(step));
        }
    } else {
        throw Error(where + ": pre-tokenizer type \"" + type + "\" is not supported");
    }
}

void PreTokenizer::applyStep(const Step &step, std::vector<std::string> &pieces)
{
    // Prefix-space step: a space is put before any piece that does not already start with one, so
    // "hello" becomes " hello".
    if (!step.pattern) {
        for (auto &piece : pieces)
            if (piece.empty() || piece.front() != ' ')
                piece.insert(piece.begin(), ' ');
        return;
    }
    std::vector<std::string> result;
    result.reserve(pieces.size());
    // Runs cover the whole piece: the text before, between and after matches alternates with the
    // matches, and invert swaps which side is the delimiter. Pattern "-" on "a-b" gives runs a, -,
    // b with only "-" a delimiter.
    for (const auto &piece : pieces) {
        // The piece as alternating runs: [begin, end) and whether it is a delimiter.
        struct Run {
            size_t begin, end;
            bool delimiter;
        };
        std::vector<Run> runs;
        size_t at = 0;
        for (const auto &[begin, end] : step.pattern->findAll(piece)) {
            if (begin > at)
                runs.push_back({at, begin, step.invert});
            runs.push_back({begin, end, !step.invert});
            at = end;
        }
        if (at < piece.size())
            runs.push_back({at, piece.size(), step.invert});

        // For "a-b": Isolated gives a | - | b, Removed gives a | b, MergedWithPrevious gives a- |
        // b, MergedWithNext gives a | -b. Contiguous joins adjacent delimiter runs, so "a--b"
        // gives a | -- | b. This flag is reset for each piece, so merging never crosses pieces.
        bool mergeIntoNext = false;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run &run = runs[i];
            const std::string_view text = std::string_view(piece).substr(run.begin, run.end - run.begin);
            // The i > 0 test keeps a delimiter that opens a piece from joining the previous
            // piece's last output.
            const bool appendToLast =
                mergeIntoNext ||
                (run.delimiter && i > 0 &&
                 ((step.behavior == Behavior::mergedWithPrevious) ||
                  (step.behavior == Behavior::contiguous && runs[i - 1].delimiter)));
            mergeIntoNext = false;
            if (run.delimiter && step.behavior == Behavior::removed)
                continue;
            if (appendToLast)
                result.back() += text;
            else
                result.emplace_back(text);
            if (run.delimiter && step.behavior == Behavior::mergedWithNext)
                mergeIntoNext = true;
        }
    }
    pieces = std::move(result);
}

std::vector<std::string> PreTokenizer::split(std::string_view text) const
{
    std::vector<std::string> pieces;
    // Empty text yields no pieces, so split returns an empty list whatever the steps are.
    if (!text.empty())
        pieces.emplace_back(text);
    for (const auto &step : steps_)
        applyStep(step, pieces);
    return pieces;
}

} // namespace llm
