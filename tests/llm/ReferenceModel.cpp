/*
 * Test helpers for model files: TemporaryDirectory makes a directory under the system temporary
 * path, named from two random_device numbers, and deletes it recursively when destroyed.
 * writeReferenceModel runs the Python fixture script through the shell, single-quoting the
 * directory and each argument, and throws if it exits nonzero.
 */
#include "ReferenceModel.h"

#include <cstdlib>
#include <random>
#include <stdexcept>

TemporaryDirectory::TemporaryDirectory()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("velmora-llm-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TemporaryDirectory::~TemporaryDirectory()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void writeReferenceModel(const std::filesystem::path &directory, const std::vector<std::string> &arguments)
{
    std::string command = "/usr/bin/python3 '" VELMORA_LLM_FIXTURE_SCRIPT "' '" + directory.string() + "'";
    for (const auto &argument : arguments)
        command += " '" + argument + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("fixture script failed: " + command);
}
