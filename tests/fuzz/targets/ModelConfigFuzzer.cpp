#include "MemoryFile.h"

#include "llm/Error.h"
#include "llm/ModelConfig.h"

#include <cstdlib>

// Any config.json either gives a configuration whose sizes are positive or
// is an llm::Error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    try {
        const llm::ModelConfig config = llm::ModelConfig::fromFile(file.path());
        if (config.hiddenSize <= 0 || config.layers <= 0 || config.attentionHeads <= 0 || config.keyValueHeads <= 0
            || config.headDim <= 0 || config.vocabSize <= 0)
            std::abort();
    } catch (const llm::Error &) {
    }
    return 0;
}
