#include "llm/Error.h"
#include "llm/Tokenizer.h"

#include <cstdlib>
#include <string>
#include <string_view>

// Any tokenizer.json either loads or is an llm::Error; a loaded tokenizer
// encodes text into ids it can decode. Besides a fixed text it encodes the
// file itself, which holds its own tokens and added tokens.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view json(reinterpret_cast<const char *>(data), size);
    try {
        const llm::Tokenizer tokenizer = llm::Tokenizer::fromJsonText(json, "fuzz");
        for (const std::string_view text : {std::string_view("Hello, мир! 123  \n<|im_end|>"), json})
            tokenizer.decode(tokenizer.encode(text));
    } catch (const llm::Error &) {
    }
    return 0;
}
