#pragma once

#include <functional>
#include <string_view>

namespace llm {

// Where the runtime's few log lines go (which kernel it chose, load time).
// Default: nowhere.
void setLogHandler(std::function<void(std::string_view)> handler);
void logLine(std::string_view line);

} // namespace llm
