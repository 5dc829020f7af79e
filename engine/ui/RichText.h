#pragma once
// Rich text: the markup a UI text may carry, split into runs of one style
// that the text layout (and a front-end) can draw.
//
//   "<size=44>Max</size>"          "Max" at size 44
//   "<color=#ff4040>-5</color>"    also #rrggbbaa and names (red, green, white, ...)
//   "<b>bold</b>", "<i>italic</i>"
//
// Tags nest. A tag is markup only when it is well formed and pairs up with a
// tag of its kind (an opening one with a later closing one); anything else,
// "<size=big>" or a stray "</color>", stays in the text as written, so a typo
// in content shows on screen instead of swallowing the rest of the label.

#include <cstdint>
#include <glm/vec4.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextStyle {
    int fontSize = 14;                ///< canvas units
    glm::vec4 color{1, 1, 1, 1};      ///< linear RGBA 0..1
    bool bold = false;
    bool italic = false;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextRun {
    std::string text;  ///< UTF-8, may contain line breaks
    TextStyle style;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

/// Replaces `out` with the runs of `text`, starting from `base`; adjacent runs
/// of equal style are merged and empty runs dropped.
void ParseRichText(std::string_view text, const TextStyle& base, std::vector<TextRun>& out);

/// The text a reader sees: the runs' text joined, markup removed.
std::string StripRichText(std::string_view text);

/// Decodes the UTF-8 code point at `index` and moves `index` past it; a
/// malformed sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(std::string_view text, std::size_t& index);

}  // namespace engine
