/*
 * Turns the command line into an Options struct, or into an exit code that ends the program. CLI11
 * splits the arguments and checks that named input paths exist, while numbers arrive as plain text
 * and go through the small parsers at the top, which give nothing for text they cannot take in
 * full. Range checks, empty file names and options that exclude each other come after the parse,
 * in that order. Options is filled along the way, so after an error it may be half set and should
 * not be used.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace app {

namespace {

// The longest run --seconds takes: about 31 years of simulated time, far past any
// session, and small enough that its frame count (120 a second) is exact.
constexpr double kMaxSeconds = 1e9;
// The help text and the error range for --until-level both show this limit; the help spells it out
// as a literal 5, so change the two together.
constexpr int kLastLevel = 5;
constexpr int kMaxLevelEnds = 1'000'000;
constexpr int kMaxFrames = 100'000'000;

// Returns the exit code so that a caller can report and leave in one statement, as in return
// Bad(...).
int Bad(const std::string& message) {
    std::fprintf(stderr, "sushiya: %s\n(run sushiya --help for the options)\n", message.c_str());
    return 2;
}

// The whole text as one number, or nothing; from_chars takes no sign on unsigned
// types, no spaces and no locale, so "-1" or " 3" never pass as something else.
template <class T>
std::optional<T> Whole(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 with ptr on the
    // x, and comparing with end refuses it. A value too large for T sets ec instead.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Like Whole, but for decimals: "1e3" gives 1000. from_chars also accepts "inf" and "nan" as
// doubles, hence the isfinite test.
std::optional<double> Real(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An empty result means success here, the reverse of Whole and Real: a value is the exit code to
// return, with the message already printed. out is written only on success.
std::optional<int> WholeInRange(const std::string& option, const std::string& text, int low, int high,
                                const char* what, int& out) {
    std::optional<long long> value = Whole<long long>(text);
    if (!value || *value < low || *value > high)
        return Bad(option + ": '" + text + "' is not " + what + " from " + std::to_string(low) + " to " +
                   std::to_string(high));
    // The cast cannot lose anything, because the value already lies between two ints.
    out = static_cast<int>(*value);
    return std::nullopt;
}

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"sushiya: a sushi restaurant arcade-idle game"};
    // Numbers are read as text and checked here, so every bad one gets a message with
    // the range in plain figures (no NaN, no 1.8e308, no silent wrap of "-1").
    std::string seconds, untilLevel, levelEnds, seed, frames;
    cli.add_flag("--headless", o.headless, "no window, fixed 1/120 s frames");
    // The option pointers are kept so that count() can later tell an option given with an empty
    // value from one not given at all; the text alone is empty in both cases.
    auto* secondsOption =
        cli.add_option("--seconds", seconds, "stop after S simulated seconds (0 to 1000000000)")->type_name("S");
    cli.add_flag("--autoplay", o.autoplay, "the built-in player drives the joystick");
    auto* untilOption = cli.add_option("--until-level", untilLevel, "stop when level N (1 to 5) has started")
                            ->type_name("N");
    auto* endsOption = cli.add_option("--level-ends", levelEnds, "stop after N level ends")->type_name("N");
    auto* prefsOption =
        cli.add_option("--prefs", o.prefs, "the store file (default $XDG_DATA_HOME/sushiya/prefs.sqlite3)");
    cli.add_flag("--new", o.fresh, "start from an empty store (the old file is kept beside it)");
    auto* seedOption = cli.add_option("--seed", seed, "the run's random seed (0 to 18446744073709551615)")
                           ->type_name("N");
    auto* stateOption = cli.add_option("--state-json", o.stateJson, "at exit, write the visible game state as JSON");
    cli.add_flag("--state-json-each", o.stateJsonEach, "also write the state at every level start");
    auto* recordOption = cli.add_option("--record", o.record, "record joystick input with frame numbers");
    auto* replayOption =
        cli.add_option("--replay", o.replay, "replay recorded joystick input")->check(CLI::ExistingFile);
    auto* shotOption =
        cli.add_option("--screenshot", o.screenshot, "window mode: save a PNG after --frames N and exit");
    auto* framesOption = cli.add_option("--frames", frames, "frames before the screenshot")->type_name("N");
    auto* contentOption =
        cli.add_option("--content", o.content, "another content folder")->check(CLI::ExistingDirectory);
    std::string windowSize;
    cli.add_option("--window-size", windowSize,
                   "window size in points, WxH (default: the last one, else fit the screen)");
    cli.add_flag("--check-content", o.checkContent, "load every scene and template and report problems");
    cli.add_flag("--quiet", o.quiet, "no progress lines");
    // CallForHelp derives from ParseError, so its handler has to stand first; otherwise --help
    // would be reported as an error and end with 2 instead of 0.
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        std::printf("%s", cli.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        return Bad(e.what());
    }
    if (!windowSize.empty() &&
        (std::sscanf(windowSize.c_str(), "%dx%d", &o.windowWidth, &o.windowHeight) != 2 || o.windowWidth < 1 ||
         o.windowHeight < 1 || windowSize.find_first_not_of("0123456789x") != std::string::npos))
        return Bad("--window-size wants WIDTHxHEIGHT in points (e.g. 1280x720), got '" + windowSize + "'");

    // An empty name would otherwise mean "the default": `--prefs ""` would play on the real save.
    const std::pair<const CLI::Option*, const std::string*> paths[] = {
        {prefsOption, &o.prefs},   {stateOption, &o.stateJson}, {recordOption, &o.record},
        {replayOption, &o.replay}, {shotOption, &o.screenshot}, {contentOption, &o.content}};
    // An empty string is also the default of these fields, so only one that was really given on
    // the command line counts as a mistake.
    for (const auto& [option, value] : paths) {
        if (option->count() > 0 && value->empty()) return Bad(option->get_name() + ": the file name is empty");
    }

    if (secondsOption->count() > 0) {
        std::optional<double> value = Real(seconds);
        // The limit goes through long long for the message because to_string on a double would
        // print 1000000000.000000.
        if (!value || *value < 0.0 || *value > kMaxSeconds)
            return Bad("--seconds: '" + seconds + "' is not a number of seconds from 0 to " +
                       std::to_string(static_cast<long long>(kMaxSeconds)));
        o.seconds = *value;
    }
    if (seedOption->count() > 0) {
        // Parsed as an unsigned 64-bit number so that the full range works; 18446744073709551616,
        // one past the largest, overflows and is refused.
        std::optional<std::uint64_t> value = Whole<std::uint64_t>(seed);
        if (!value)
            return Bad("--seed: '" + seed + "' is not a whole number from 0 to " +
                       std::to_string(std::numeric_limits<std::uint64_t>::max()));
        o.seed = *value;
    }
    // Scratch space for the three checks below. Each field of Options is assigned only after its
    // check passes, so a limit that was not given stays empty and the run loop does not apply it.
    int number = 0;
    if (untilOption->count() > 0) {
        // The condition asks whether rc holds an exit code, not whether that code is nonzero. For
        // "7" it holds 2 and parsing ends here; for "3" it is empty and number is 3.
        if (auto rc = WholeInRange("--until-level", untilLevel, 1, kLastLevel, "a level", number)) return rc;
        o.untilLevel = number;
    }
    if (endsOption->count() > 0) {
        if (auto rc = WholeInRange("--level-ends", levelEnds, 1, kMaxLevelEnds, "a whole number", number)) return rc;
        o.levelEnds = number;
    }
    // Zero is accepted here, unlike for the two options above, which start at 1.
    if (framesOption->count() > 0) {
        if (auto rc = WholeInRange("--frames", frames, 0, kMaxFrames, "a whole number", number)) return rc;
        o.frames = number;
    }

    // Conflicts between options are looked at last, once each value has passed its own check.
    if (!o.record.empty() && !o.replay.empty()) return Bad("--record and --replay cannot be used together");
    if (!o.screenshot.empty() && o.headless) return Bad("--screenshot needs the window; drop --headless");
    return std::nullopt;
}

}  // namespace app
