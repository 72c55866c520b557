#pragma once

#include <filesystem>
#include <string>

namespace llm {

// The whole content of a model file. Opens without blocking and refuses
// anything but a regular file (or a symbolic link to one): a FIFO in the
// model folder would otherwise block the load for ever. Throws Error naming
// the file.
std::string readRegularFile(const std::filesystem::path &path);

// A read-only descriptor of the regular file at `path`; throws Error the same way.
int openRegularFile(const std::filesystem::path &path);

} // namespace llm
