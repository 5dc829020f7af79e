#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace app {

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"sushiya: a sushi restaurant arcade-idle game"};
    cli.add_flag("--headless", o.headless, "no window, fixed 1/120 s frames");
    cli.add_option("--seconds", o.seconds, "stop after S simulated seconds")->check(CLI::NonNegativeNumber);
    cli.add_flag("--autoplay", o.autoplay, "the built-in player drives the joystick");
    cli.add_option("--until-level", o.untilLevel, "stop when level N has started")->check(CLI::Range(1, 5));
    cli.add_option("--level-ends", o.levelEnds, "stop after N level ends")->check(CLI::PositiveNumber);
    cli.add_option("--prefs", o.prefs, "the store file (default $XDG_DATA_HOME/sushiya/prefs.sqlite3)");
    cli.add_flag("--new", o.fresh, "start from an empty store (the old file is kept beside it)");
    cli.add_option("--seed", o.seed, "the run's random seed");
    cli.add_option("--state-json", o.stateJson, "at exit, write the visible game state as JSON");
    cli.add_flag("--state-json-each", o.stateJsonEach, "also write the state at every level start");
    cli.add_option("--record", o.record, "record joystick input with frame numbers");
    cli.add_option("--replay", o.replay, "replay recorded joystick input")->check(CLI::ExistingFile);
    cli.add_option("--screenshot", o.screenshot, "window mode: save a PNG after --frames N and exit");
    cli.add_option("--frames", o.frames, "frames before the screenshot")->check(CLI::NonNegativeNumber);
    std::string windowSize;
    cli.add_option("--window-size", windowSize, "window size in points, WxH (default: the last one, else fit the screen)");
    cli.add_option("--content", o.content, "another content folder")->check(CLI::ExistingDirectory);
    cli.add_flag("--check-content", o.checkContent, "load every scene and template and report problems");
    cli.add_flag("--quiet", o.quiet, "no progress lines");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::printf("%s", cli.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "sushiya: %s\n(run sushiya --help for the options)\n", e.what());
        return 2;
    }
    if (!windowSize.empty() &&
        (std::sscanf(windowSize.c_str(), "%dx%d", &o.windowWidth, &o.windowHeight) != 2 || o.windowWidth < 1 ||
         o.windowHeight < 1 || windowSize.find_first_not_of("0123456789x") != std::string::npos)) {
        std::fprintf(stderr, "sushiya: --window-size wants WIDTHxHEIGHT in points (e.g. 1280x720), got '%s'\n",
                     windowSize.c_str());
        return 2;
    }
    if (!o.record.empty() && !o.replay.empty()) {
        std::fprintf(stderr, "sushiya: --record and --replay cannot be used together\n");
        return 2;
    }
    if (!o.screenshot.empty() && o.headless) {
        std::fprintf(stderr, "sushiya: --screenshot needs the window; drop --headless\n");
        return 2;
    }
    return std::nullopt;
}

}  // namespace app
