#pragma once

#include <string>
#include <vector>

// What the end-to-end tests keep of one run of a built program.
namespace e2etest {

// How long one run may take before the test kills it.
inline constexpr int kRunTimeoutMs = 60000;

// The exit code (-1 when the program did not end normally or was killed) and both outputs.
struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The lines of a text without their line feeds; text after the last line feed is left out.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

}  // namespace e2etest
