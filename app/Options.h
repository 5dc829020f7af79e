#pragma once
// The command line of the `sushiya` program.

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
    bool headless = false;
    std::optional<double> seconds;
    bool autoplay = false;
    std::optional<int> untilLevel;
    std::optional<int> levelEnds;
    std::string prefs;
    bool fresh = false;
    std::uint64_t seed = 1;
    std::string stateJson;
    bool stateJsonEach = false;
    std::string record;
    std::string replay;
    std::string screenshot;
    int frames = 0;
    int windowWidth = 0, windowHeight = 0;  ///< --window-size WxH; 0: fit the display
    std::string content;
    bool checkContent = false;
    bool quiet = false;
};

/// Parses argv. On a bad argument or --help, returns an exit code to leave with
/// (0 for --help, 2 for an error) after printing the message.
std::optional<int> ParseOptions(int argc, char** argv, Options& out);

}  // namespace app
