#pragma once
// Recorded input: what the joystick and the UI got, keyed by frame number, so
// a run can be replayed exactly (same seed, same content, same input: the
// same game, frame by frame). One line per change, plain text:
//
//   # sushiya input recording 1
//   120 0.70710677 0.70710677     the stick is held at this deflection from frame 120
//   300 release                   the stick is let go in frame 300
//   410 click 540 880             a click at these screen pixels in frame 410
//
// Frame numbers count the run's frames from 1 and never go down; deflections
// are at most 1 long; blank lines and lines starting with '#' are ignored.
// Values are written with nine significant digits, which reads back as the
// very same float.

#include <cstdint>
#include <filesystem>
#include <glm/vec2.hpp>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

struct InputEvent {
    enum class Kind { Stick, Release, Click };
    std::uint64_t frame = 0;  ///< the frame whose input stage sees it
    Kind kind = Kind::Stick;
    glm::vec2 value{0.0f};    ///< stick deflection, or click point in pixels
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

/// A recording that cannot be read: says which file and line, and what is wrong.
class InputRecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The first line of every recording written here.
inline constexpr const char* kInputRecordingHeader = "# sushiya input recording 1";

/// Writes one event as one line.
void WriteInputEvent(std::ostream& out, const InputEvent& event);
/// Reads a whole recording; `sourceName` names it in errors ("run.rec:3: ...").
std::vector<InputEvent> ReadInputRecording(std::istream& in, const std::string& sourceName);
/// Reads a recording file (throws InputRecordingError, also when it cannot be opened).
std::vector<InputEvent> ReadInputRecordingFile(const std::filesystem::path& file);

}  // namespace engine
