#include "llm/ChatTemplate.h"
#include "llm/Error.h"

#include <fuzzer/FuzzedDataProvider.h>

// Any template text with any messages either renders or is an llm::Error:
// no crash, no endless recursion, no unbounded output.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string system = input.ConsumeRandomLengthString(64);
    const std::string user = input.ConsumeRandomLengthString(64);
    const bool generationPrompt = input.ConsumeBool();
    const std::string source = input.ConsumeRemainingBytesAsString();
    try {
        const llm::ChatTemplate chat(source, {{"eos_token", llm::jinja::Value(std::string("<|im_end|>"))}});
        chat.render({{"system", system}, {"user", user}, {"assistant", user}}, generationPrompt);
    } catch (const llm::Error &) {
    }
    return 0;
}
