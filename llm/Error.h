#pragma once

#include <stdexcept>
#include <string>

namespace llm {

// Every failure of the runtime: a damaged or unsupported model file, a template
// it cannot render, text it cannot encode. The message names the file or field.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The model computed a value that is not a finite number: its weights are
// probably damaged.
class NonFiniteValue : public Error {
public:
    using Error::Error;
};

} // namespace llm
