#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

// A template and the variables it is rendered with.
struct RenderCase {
    std::string name;
    std::string source;
    nlohmann::ordered_json variables;
    bool fails = false; // the template is meant to end in an error
};

// How Jinja2 (Debian's python3-jinja2, run through /usr/bin/python3) renders
// each case in the chat-template environment; nullopt where it fails.
std::vector<std::optional<std::string>> jinjaRenderings(const std::vector<RenderCase> &cases);
