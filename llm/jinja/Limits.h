#pragma once

#include "llm/Error.h"

#include <cstddef>
#include <string>

namespace llm::jinja {

// What one rendering may build and do. The Qwen3 template makes the prompt of
// a 10 KB selection with about 64 000 units of work, far below these; a
// damaged template ends with an error instead of exhausting the memory, the
// stack or the time of a request.
inline constexpr size_t maximumTextBytes = size_t(1) << 20; // a string, the output
inline constexpr size_t maximumListItems = size_t(1) << 18; // a list, a dict
// Parentheses, blocks, chains like `a + b + c`, values in values: each level
// is a level of recursion when parsing, rendering or freeing.
inline constexpr int maximumNesting = 256;
// Rendering nests statements, expressions and macro calls in each other.
inline constexpr int maximumRenderNesting = 1024;
// Each statement run, loop pass and expression evaluated costs
// evaluationWork, and an expression one more per byte or item of its value.
inline constexpr size_t maximumRenderWork = size_t(1) << 22;
inline constexpr size_t evaluationWork = 64;

inline void requireTextBytes(size_t bytes)
{
    if (bytes > maximumTextBytes)
        throw Error("chat template: a text would be longer than " + std::to_string(maximumTextBytes) + " bytes");
}

inline void requireListItems(size_t items)
{
    if (items > maximumListItems)
        throw Error("chat template: a list would have more than " + std::to_string(maximumListItems) + " items");
}

} // namespace llm::jinja
