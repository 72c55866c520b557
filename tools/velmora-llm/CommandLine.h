#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The arguments after a subcommand: "--name value" options and positionals.
class CommandLine {
public:
    // Thrown for arguments the subcommand cannot use; main prints the usage.
    class UsageError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // `flags` are the options that take no value.
    CommandLine(int argc, char **argv, const std::vector<std::string> &flags = {});

    std::string required(const std::string &option) const;
    std::optional<std::string> optional(const std::string &option) const;
    bool flag(const std::string &option) const;
    // Exactly `count` positionals, or a UsageError naming what is expected.
    const std::vector<std::string> &positionals(size_t count, const std::string &what) const;

private:
    std::map<std::string, std::string> options_;
    std::vector<std::string> positionals_;
};
