// The command line: every bad value is refused with exit 2 and a message that
// names the option and gives the range in plain figures; output that cannot be
// written is reported and the run ends non-zero; input that is not a recording
// is refused before it can fill memory.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/Options.h"
#include "tests/support/TempFiles.h"

namespace {

namespace fs = std::filesystem;

struct Parsed {
    std::optional<int> exitCode;
    std::string err;
    app::Options options;
};

Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "sushiya");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    Parsed p;
    testing::internal::CaptureStderr();
    p.exitCode = app::ParseOptions(static_cast<int>(argv.size()), argv.data(), p.options);
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

struct BadArgument {
    std::vector<std::string> args;
    std::string gist;  // must appear in the message
};

TEST(CommandLine, BadValuesAreRefusedWithTheOptionAndAReadableRange) {
    const BadArgument cases[] = {
        {{"--seconds", "nan"}, "--seconds: 'nan' is not a number of seconds from 0 to 1000000000"},
        {{"--seconds", "inf"}, "from 0 to 1000000000"},
        {{"--seconds", "1e300"}, "'1e300' is not a number of seconds from 0 to 1000000000"},
        {{"--seconds", "-1"}, "'-1' is not a number of seconds"},
        {{"--seconds", "1000000001"}, "from 0 to 1000000000"},
        {{"--seconds", "3s"}, "'3s' is not a number"},
        {{"--seed", "99999999999999999999"}, "--seed: '99999999999999999999' is not a whole number from 0 to "
                                            "18446744073709551615"},
        {{"--seed", "-1"}, "--seed: '-1' is not a whole number"},
        {{"--seed", "1.5"}, "--seed: '1.5'"},
        {{"--until-level", "6"}, "--until-level: '6' is not a level from 1 to 5"},
        {{"--until-level", "0"}, "from 1 to 5"},
        {{"--level-ends", "0"}, "--level-ends: '0' is not a whole number from 1 to 1000000"},
        {{"--level-ends", "4294967297"}, "from 1 to 1000000"},
        {{"--frames", "-3"}, "--frames: '-3' is not a whole number from 0 to 100000000"},
        {{"--prefs", ""}, "--prefs: the file name is empty"},
        {{"--state-json", ""}, "--state-json: the file name is empty"},
        {{"--record", ""}, "--record: the file name is empty"},
        {{"--record", "a", "--replay", "/dev/null"}, "cannot be used together"},
    };
    for (const BadArgument& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += "'" + a + "' ";
        SCOPED_TRACE(shown);
        Parsed p = Parse(c.args);
        EXPECT_EQ(p.exitCode, 2);
        EXPECT_NE(p.err.find(c.gist), std::string::npos) << p.err;
        // No figure in the message looks like 1.797693e+308 or a run of zeros after a point.
        EXPECT_EQ(p.err.find("e+"), std::string::npos) << p.err;
        EXPECT_EQ(p.err.find(".000000"), std::string::npos) << p.err;
    }
}

TEST(CommandLine, GoodValuesReachTheOptionsExactly) {
    Parsed p = Parse({"--seconds", "2.5", "--seed", "18446744073709551615", "--until-level", "5", "--level-ends", "3",
                      "--frames", "0"});
    ASSERT_FALSE(p.exitCode) << p.err;
    EXPECT_EQ(p.options.seconds, 2.5);
    EXPECT_EQ(p.options.seed, 18446744073709551615u);
    EXPECT_EQ(p.options.untilLevel, 5);
    EXPECT_EQ(p.options.levelEnds, 3);
    EXPECT_EQ(p.options.frames, 0);
    Parsed none = Parse({});
    ASSERT_FALSE(none.exitCode) << none.err;
    EXPECT_FALSE(none.options.seconds);
    EXPECT_EQ(none.options.seed, 1u);
}

struct RunResult {
    int exitCode = -1;
    std::string err;
};

RunResult RunProgram(const std::string& args, const fs::path& dir) {
    fs::path err = dir / "err.txt";
    // `timeout` ends a run that would not stop by itself (a replay read without end).
    std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout 120 '" + std::string(SUSHIYA_BINARY) +
                          "' --headless --quiet --prefs '" + (dir / "prefs.sqlite3").string() + "' " + args +
                          " > /dev/null 2> '" + err.string() + "'";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, test_support::ReadBytes(err)};
}

struct IoCase {
    const char* name;
    std::string args;
    int exitCode;
    std::string gist;
    const char* needs;  // a device the case needs, skipped without it
    bool storeLinkedToNull = false;
};

TEST(CommandLine, FilesThatCannotBeReadOrWrittenEndTheRunWithAMessage) {
    test_support::TempFolder dir("cli");
    const std::string missing = (dir.path / "no" / "such" / "folder" / "x").string();
    const IoCase cases[] = {
        {"replay from an endless device", "--seconds 1 --replay /dev/zero", 2,
         "/dev/zero:1: a line longer than 4096 bytes; this is not an input recording", "/dev/zero"},
        {"recording to a full device", "--seconds 1 --record /dev/full", 2,
         "--record: cannot write '/dev/full': No space left on device", "/dev/full"},
        {"state to a full device", "--seconds 1 --state-json /dev/full", 1,
         "--state-json: writing '/dev/full' failed: No space left on device", "/dev/full"},
        {"state into a missing folder", "--seconds 1 --state-json '" + missing + "'", 2,
         "--state-json: cannot write '" + missing + "'", nullptr},
        {"recording into a missing folder", "--seconds 1 --record '" + missing + "'", 2, "--record: cannot write",
         nullptr},
        {"a store linked to /dev/null", "--seconds 1", 2, "is a character device", "/dev/null", true},
    };
    for (const IoCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs && !fs::exists(c.needs)) {
            std::printf("%s: skipped, no %s here\n", c.name, c.needs);
            continue;
        }
        fs::remove_all(dir.path / "prefs.sqlite3");
        if (c.storeLinkedToNull) fs::create_symlink("/dev/null", dir.path / "prefs.sqlite3");
        RunResult run = RunProgram(c.args, dir.path);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.gist), std::string::npos) << run.err;
    }
}

// A disk that fills while recording: the failure is reported when it happens and the
// run ends with 1, though the game itself went on (the store makes room and saves).
TEST(CommandLine, ARecordingCutShortByAFullDiskEndsTheRunWithOne) {
    test_support::TempFolder dir("cli");
    fs::path record = dir.path / "run.rec";
    // No file may grow past 40 KiB: room for the store and its journal's index, while the
    // built-in player's input of two minutes takes about 55 KiB.
    std::string command = "ulimit -f 40 && trap '' XFSZ && ASAN_OPTIONS=detect_leaks=0 '" +
                          std::string(SUSHIYA_BINARY) + "' --headless --quiet --autoplay --seconds 120 --prefs '" +
                          (dir.path / "prefs.sqlite3").string() + "' --record '" + record.string() + "' 2> '" +
                          (dir.path / "err.txt").string() + "'";
    int status = std::system(("bash -c \"" + command + "\"").c_str());
    std::string err = test_support::ReadBytes(dir.path / "err.txt");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    EXPECT_NE(err.find("--record: writing '" + record.string() + "' failed"), std::string::npos) << err;
    EXPECT_NE(err.find("the recording is incomplete"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot save"), std::string::npos) << "the store should have found room:\n" << err;
}

}  // namespace
