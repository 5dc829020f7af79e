// Rich-text markup: which tags become styled runs, and which stay in the text
// as written because they are malformed or do not pair up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/RichText.h"

namespace {

using engine::TextRun;
using engine::TextStyle;

// Serves as the style handed to ParseRichText, and it matches the defaults of Styled, so an
// expected run written with text alone is one that no tag has changed. Change the two together, or
// plain runs stop matching.
TextStyle Base() {
    TextStyle s;
    s.fontSize = 30;
    s.color = {1, 1, 1, 1};
    return s;
}

// Builds an expected run by brace initialisation, so the order of size, colour, bold and italic
// here has to follow the field order of TextStyle.
TextRun Styled(std::string text, int size = 30, glm::vec4 color = {1, 1, 1, 1}, bool bold = false, bool italic = false) {
    return {std::move(text), {size, color, bold, italic}};
}

// Nested tags restore the enclosing style, not the base: in "<size=20>a<size=8>b</size>c</size>"
// the c goes back to 20, not to 30. Eight colour digits carry alpha, so 80 hex is 128 and gives
// 128/255, about 0.502, while six digits leave alpha at 1. A tag pair around nothing yields no run
// at all.
TEST(RichText, SplitsMarkupIntoStyledRuns) {
    const glm::vec4 white{1, 1, 1, 1}, red{1, 0, 0, 1}, green{0, 1, 0, 1};
    struct Case {
        const char* input;
        std::vector<TextRun> runs;
    } cases[] = {
        {"200", {Styled("200")}},
        {"", {}},
        {"<size=44>Max</size>", {Styled("Max", 44)}},
        {"a<size=10>b</size>c", {Styled("a"), Styled("b", 10), Styled("c")}},
        {"<color=#ff0000>-5</color>", {Styled("-5", 30, red)}},
        {"<color=#00ff0080>x</color>", {Styled("x", 30, {0, 1, 0, 128.0f / 255.0f})}},
        {"<color=red>x</color>", {Styled("x", 30, red)}},
        {"<color=\"#00ff00\">x</color>", {Styled("x", 30, green)}},
        {"<b><i>x</i></b>y", {Styled("x", 30, white, true, true), Styled("y")}},
        {"<size=20><color=#00ff00>a</color>b</size>", {Styled("a", 20, green), Styled("b", 20)}},
        {"<size=20>a<size=8>b</size>c</size>", {Styled("a", 20), Styled("b", 8), Styled("c", 20)}},
        {"<size=44></size>", {}},
        {"Chef <size=44>1</size> Upgrade", {Styled("Chef "), Styled("1", 44), Styled(" Upgrade")}},
        // Not markup: kept as written.
        {"</size>x", {Styled("</size>x")}},
        {"<size=44>Max", {Styled("<size=44>Max")}},
        {"<size=big>x</size>", {Styled("<size=big>x</size>")}},
        {"<size=0>x</size>", {Styled("<size=0>x</size>")}},
        {"<SIZE=44>x</SIZE>", {Styled("<SIZE=44>x</SIZE>")}},
        {"<color=#12>x</color>", {Styled("<color=#12>x</color>")}},
        {"1 < 2 > 0", {Styled("1 < 2 > 0")}},
        {"<<b>x</b>", {Styled("<"), Styled("x", 30, white, true)}},
        {"<b>x</i></b>", {Styled("x</i>", 30, white, true)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<TextRun> runs;
        engine::ParseRichText(c.input, Base(), runs);
        // Has to be an ASSERT, because the loop below indexes both vectors with the same i and
        // would read past the end of the shorter one.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
            EXPECT_EQ(runs[i].style.fontSize, c.runs[i].style.fontSize) << "run " << i;
            EXPECT_EQ(runs[i].style.bold, c.runs[i].style.bold) << "run " << i;
            EXPECT_EQ(runs[i].style.italic, c.runs[i].style.italic) << "run " << i;
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(runs[i].style.color[k], c.runs[i].style.color[k]) << "run " << i;
        }
    }
}

TEST(RichText, StripLeavesWhatAReaderSees) {
    EXPECT_EQ(engine::StripRichText("<size=44>Max</size>"), "Max");
    EXPECT_EQ(engine::StripRichText("$<color=red>1.5K</color>"), "$1.5K");
    EXPECT_EQ(engine::StripRichText("<b>unclosed"), "<b>unclosed");
}

// NextCodePoint reads at the index it is given and moves that index past what it used. A broken
// sequence gives U+FFFD and uses one byte, so for the cut-short E9 B1 the index stops at 1 and the
// next call would start at B1.
TEST(RichText, DecodesUtf8AndReplacesBrokenBytes) {
    struct Case {
        std::string bytes;
        char32_t code;
        std::size_t consumed;
    } cases[] = {
        {"A", U'A', 1},
        {"\xE9\xB1\xBC", U'\u9C7C', 3},         // 鱼
        {"\xF0\x9F\x8D\xA3", U'\U0001F363', 4},  // sushi
        {"\xFF", 0xFFFD, 1},
        {"\xC0\xAF", 0xFFFD, 1},      // overlong '/'
        {"\xE9\xB1", 0xFFFD, 1},      // cut short
        {"\xED\xA0\x80", 0xFFFD, 1},  // a surrogate
    };
    for (const Case& c : cases) {
        std::size_t index = 0;
        EXPECT_EQ(engine::NextCodePoint(c.bytes, index), c.code);
        EXPECT_EQ(index, c.consumed);
    }
}

}  // namespace
