#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace llm {

class RegexPattern;

// The pre_tokenizer of tokenizer.json for byte-level BPE: regex Splits (PCRE2
// with UTF and UCP) and the ByteLevel step, alone or in a Sequence. Cuts
// normalized text into the pieces that BPE encodes one by one.
class PreTokenizer {
public:
    // `where` names the field in error messages.
    static PreTokenizer fromJson(const nlohmann::json &preTokenizer, const std::string &where);
    ~PreTokenizer();
    PreTokenizer(PreTokenizer &&) noexcept;
    PreTokenizer &operator=(PreTokenizer &&) noexcept;

    // Text must be valid UTF-8. Pieces are raw bytes (before byte-level mapping).
    std::vector<std::string> split(std::string_view text) const;

    bool hasByteLevel() const { return hasByteLevel_; }

private:
    enum class Behavior { removed, isolated, mergedWithPrevious, mergedWithNext, contiguous };
    struct Step {
        std::shared_ptr<const RegexPattern> pattern; // null: the prefix space of ByteLevel
        Behavior behavior = Behavior::isolated;
        bool invert = false;
    };

    PreTokenizer() = default;
    static void applyStep(const Step &step, std::vector<std::string> &pieces);
    void addSteps(const nlohmann::json &preTokenizer, const std::string &where);

    std::vector<Step> steps_;
    bool hasByteLevel_ = false;
};

} // namespace llm
