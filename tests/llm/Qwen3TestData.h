#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

// The real Qwen3 tokenizer files from the npm package that scripts/fetch-test-data
// puts in $VELMORA_TEST_DATA (scripts/test sets it).
inline std::filesystem::path qwen3ModelFiles()
{
    const char *root = std::getenv("VELMORA_TEST_DATA");
    if (!root || !*root)
        throw std::runtime_error("VELMORA_TEST_DATA is not set; run the tests through scripts/test");
    return std::filesystem::path(root) / "tokenizer-qwen3" / "package" / "models";
}

// Fixtures committed beside the tests.
inline std::filesystem::path testFixture(const char *name)
{
    return std::filesystem::path(VELMORA_LLM_TEST_FIXTURES) / name;
}
