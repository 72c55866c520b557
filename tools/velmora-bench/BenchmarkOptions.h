#pragma once

#include <map>
#include <stdexcept>
#include <string>

// The "--name value" pairs of a whole-program benchmark over its defaults;
// only the names the defaults hold are options, and each takes a value.
inline std::map<std::string, std::string> benchmarkOptions(int argc, char **argv,
                                                           std::map<std::string, std::string> options)
{
    for (int i = 1; i < argc; i += 2) {
        if (!options.count(argv[i]))
            throw std::invalid_argument(std::string("unknown option ") + argv[i]);
        if (i + 1 == argc)
            throw std::invalid_argument(std::string("option ") + argv[i] + " takes a value");
        options[argv[i]] = argv[i + 1];
    }
    return options;
}
