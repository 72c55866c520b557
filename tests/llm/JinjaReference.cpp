/*
 * Renders each case with the Python Jinja2 reference, writing the cases to a temporary file and
 * reading one JSON result per case back from the script's output. A result with a "text" entry
 * becomes that string, and any other result becomes nullopt.
 */
#include "JinjaReference.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <unistd.h>

std::vector<std::optional<std::string>> jinjaRenderings(const std::vector<RenderCase> &cases)
{
    nlohmann::ordered_json input = nlohmann::ordered_json::array();
    for (const auto &c : cases)
        input.push_back({{"template", c.source}, {"variables", c.variables}});
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's input.
    const auto path = std::filesystem::temp_directory_path() / ("velmora-jinja-" + std::to_string(getpid()) + ".json");
    // The temporary stream is flushed and closed at the end of this statement, so the script reads
    // the whole array.
    std::ofstream(path) << input.dump();
    const std::string command = "/usr/bin/python3 " VELMORA_LLM_TEST_SOURCES "/render_chat_template.py " + path.string();
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        throw std::runtime_error("cannot run " + command);
    std::string output;
    char buffer[4096];
    while (const size_t read = fread(buffer, 1, sizeof buffer, pipe.get()))
        output.append(buffer, read);
    // Releasing hands the handle to pclose here, so the deleter does not close it a second time;
    // the exit status it returns decides failure.
    const int status = pclose(pipe.release());
    // The input file is removed before the status check, so it is also removed when the script
    // fails.
    std::filesystem::remove(path);
    if (status != 0)
        throw std::runtime_error(command + " failed; is python3-jinja2 installed?");
    std::vector<std::optional<std::string>> results;
    // Results are matched to cases by position only.
    for (const auto &result : nlohmann::json::parse(output))
        results.push_back(result.contains("text") ? std::optional<std::string>(result["text"].get<std::string>()) : std::nullopt);
    return results;
}
