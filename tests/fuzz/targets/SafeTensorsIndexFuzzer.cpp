#include "llm/Error.h"
#include "llm/SafeTensors.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

// A model folder with two small weight files; the input is its index.
const std::filesystem::path &folder()
{
    static const std::filesystem::path path = [] {
        const std::filesystem::path made = std::filesystem::temp_directory_path()
            / ("velmora-index-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        for (const char *name : {"a.safetensors", "b.safetensors"}) {
            const std::string header = R"({"x":{"dtype":"U8","shape":[4],"data_offsets":[0,4]}})";
            const uint64_t length = header.size();
            std::ofstream out(made / name, std::ios::binary);
            out.write(reinterpret_cast<const char *>(&length), sizeof length);
            out << header << "abcd";
        }
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return made;
    }();
    return path;
}

} // namespace

// Any index either opens the listed files or is an llm::Error; it never
// reaches a file outside the folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        std::ofstream index(folder() / "model.safetensors.index.json", std::ios::binary | std::ios::trunc);
        index.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    }
    try {
        const llm::SafeTensors tensors = llm::SafeTensors::openDirectory(folder());
        for (const auto &[name, tensor] : tensors.tensors()) {
            if (tensor.file.parent_path() != folder())
                std::abort();
        }
    } catch (const llm::Error &) {
    }
    return 0;
}
