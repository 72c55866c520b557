#include "MemoryFile.h"

#include "llm/Error.h"
#include "llm/SafeTensors.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Any file either opens as safetensors or is an llm::Error; every tensor it
// hands out fits in the file and its last bytes can be copied out.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const MemoryFile file(data, size);
    try {
        const llm::SafeTensors tensors = llm::SafeTensors::openFile(file.path());
        for (const auto &[name, tensor] : tensors.tensors()) {
            if (tensor.bytes.size() > size)
                std::abort();
            std::vector<std::byte> tail(std::min<size_t>(tensor.bytes.size(), 64));
            tensors.read(tensor, tensor.bytes.size() - tail.size(), tail);
        }
    } catch (const llm::Error &) {
    }
    return 0;
}
