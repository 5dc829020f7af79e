/*
 * Turns input events into text lines and back, one event per line. The writer emits a single line
 * per call and leaves the header to its caller. The reader goes through a stream line by line,
 * splits each into words and checks it against the accepted forms before storing it. The first bad
 * line throws with the source name and line number, so a caller gets either the whole list or
 * nothing.
 */
#include "engine/input/InputRecording.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>

namespace engine {

namespace {

std::string FormatFloat(float v) {
    char buffer[32];
    // The longest result of this format, such as -1.17549435e-38, takes 15 characters, so the
    // buffer cannot cut a value short.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(v));
    return buffer;
}

// Returns views into the caller's text, so they are valid only while that line stays unchanged. A
// carriage return counts as a blank, so files with Windows line ends split the same way.
std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

}  // namespace

void WriteInputEvent(std::ostream& out, const InputEvent& e) {
    out << e.frame;
    switch (e.kind) {
        case InputEvent::Kind::Stick: out << ' ' << FormatFloat(e.value.x) << ' ' << FormatFloat(e.value.y); break;
        case InputEvent::Kind::Release: out << " release"; break;
        case InputEvent::Kind::Click:
            out << " click " << FormatFloat(e.value.x) << ' ' << FormatFloat(e.value.y);
            break;
    }
    out << '\n';
}

std::vector<InputEvent> ReadInputRecording(std::istream& in, const std::string& sourceName) {
    std::vector<InputEvent> events;
    std::string line;
    int lineNumber = 0;
    std::uint64_t lastFrame = 0;
    auto fail = [&](const std::string& message) -> void {
        throw InputRecordingError(sourceName + ":" + std::to_string(lineNumber) + ": " + message);
    };
    auto number = [&](std::string_view word, const char* what) {
        // strtof reads exactly what the writer's %.9g wrote, with no locale surprises for these forms.
        std::string text(word);
        char* end = nullptr;
        float v = std::strtof(text.c_str(), &end);
        // Requiring the end pointer to reach the end of the text rejects leftovers such as 1.5x;
        // strtof also accepts nan and inf, which the finite test turns away.
        if (end != text.c_str() + text.size() || !std::isfinite(v))
            fail(std::string("the ") + what + " '" + text + "' is not a finite number");
        return v;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        auto words = SplitWords(line);
        if (words.empty() || words[0].front() == '#') continue;
        InputEvent e;
        auto [ptr, ec] = std::from_chars(words[0].data(), words[0].data() + words[0].size(), e.frame);
        // from_chars stops at the first non-digit without an error, so 12x yields 12 with ptr on
        // the x; the second test catches that.
        if (ec != std::errc() || ptr != words[0].data() + words[0].size())
            fail("expected a frame number first, found '" + std::string(words[0]) + "'");
        // Equal frames pass, since one frame can hold a stick change and several clicks.
        if (e.frame < lastFrame)
            fail("frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(lastFrame));
        const char* kForms = "expected 'FRAME X Y', 'FRAME release' or 'FRAME click X Y'";
        if (words.size() < 2) fail(kForms);
        if (words[1] == "release") {
            if (words.size() != 2) fail("a release is 'FRAME release', with nothing after it");
            e.kind = InputEvent::Kind::Release;
        } else if (words[1] == "click") {
            if (words.size() != 4) fail("a click is 'FRAME click X Y'");
            e.kind = InputEvent::Kind::Click;
            e.value = {number(words[2], "click x"), number(words[3], "click y")};
        } else {
            if (words.size() != 3) fail(kForms);
            e.kind = InputEvent::Kind::Stick;
            e.value = {number(words[1], "stick x"), number(words[2], "stick y")};
            float length = std::sqrt(e.value.x * e.value.x + e.value.y * e.value.y);
            // The small margin lets rounding in unit-length directions through. 0.6 0.8 has length
            // 1 and passes; 1 1 has length about 1.41 and is refused.
            if (length > 1.0001f) {
                char shown[32];
                std::snprintf(shown, sizeof shown, "%.3g", static_cast<double>(length));
                fail(std::string("the stick deflection is ") + shown + " long; at most 1 is possible");
            }
        }
        lastFrame = e.frame;
        events.push_back(e);
    }
    return events;
}

std::vector<InputEvent> ReadInputRecordingFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw InputRecordingError(file.string() + ": cannot open the input recording");
    return ReadInputRecording(in, file.string());
}

}  // namespace engine
