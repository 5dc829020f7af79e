/*
 * Splits marked-up UI text into styled runs, and decodes UTF-8. ParseRichText works in two passes:
 * Tokenize cuts the source into text and tag tokens and pairs the tags up, then a walk over the
 * tokens tracks the open sizes, colours and bold and italic depths and appends text in the style
 * they give. Tokens hold byte offsets into the source, while runs own copies of their text.
 * StripRichText reuses the parser and keeps only the text.
 */
#include "engine/ui/RichText.h"

#include <array>
#include <charconv>

namespace engine {

namespace {

enum class TagKind : std::uint8_t { Size, Color, Bold, Italic };
// Sizes the per-kind stacks in Tokenize, which are indexed by TagKind, so it must grow with that
// enum.
constexpr int kTagKinds = 4;

struct Token {
    enum class Type : std::uint8_t { Text, Open, Close } type = Type::Text;
    TagKind kind = TagKind::Size;
    std::size_t begin = 0, end = 0;  ///< source bytes
    int size = 0;
    glm::vec4 color{1.0f};
    // Set when Tokenize finds the tag's partner; a tag left unmatched is written out as text.
    bool matched = false;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseHexColor(std::string_view v, glm::vec4& out) {
    if ((v.size() != 7 && v.size() != 9) || v[0] != '#') return false;
    float c[4] = {1, 1, 1, 1};
    // Lengths 7 and 9 give three or four rounds. "#ff4040" reads ff, 40, 40 as 1.0, 0.251, 0.251,
    // and alpha keeps its initial 1.
    for (std::size_t i = 0; i * 2 + 1 < v.size(); ++i) {
        int hi = HexDigit(v[1 + i * 2]), lo = HexDigit(v[2 + i * 2]);
        if (hi < 0 || lo < 0) return false;
        c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool ParseNamedColor(std::string_view v, glm::vec4& out) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> names{{
        {"aqua", "#00ffff"},  {"black", "#000000"},     {"blue", "#0000ff"},    {"brown", "#a52a2a"},
        {"cyan", "#00ffff"},  {"darkblue", "#0000a0"},  {"fuchsia", "#ff00ff"}, {"green", "#008000"},
        {"grey", "#808080"},  {"lightblue", "#add8e6"}, {"lime", "#00ff00"},    {"magenta", "#ff00ff"},
        {"maroon", "#800000"}, {"navy", "#000080"},     {"olive", "#808000"},   {"orange", "#ffa500"},
        {"purple", "#800080"}, {"red", "#ff0000"},      {"silver", "#c0c0c0"},  {"teal", "#008080"},
        {"white", "#ffffff"}, {"yellow", "#ffff00"},
    }};
    for (const auto& [name, hex] : names)
        if (name == v) return ParseHexColor(hex, out);
    return false;
}

std::string_view Unquote(std::string_view v) {
    // The length check keeps a lone quote, which is both front and back, from counting as a pair.
    if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
        return v.substr(1, v.size() - 2);
    return v;
}

// Reads the tag whose body (between '<' and '>') is `body`; false when it is not markup.
bool ReadTag(std::string_view body, Token& t) {
    auto simple = [&](std::string_view name, TagKind kind) {
        if (body == name) {
            t.type = Token::Type::Open;
        } else if (body.size() == name.size() + 1 && body[0] == '/' && body.substr(1) == name) {
            t.type = Token::Type::Close;
        } else {
            return false;
        }
        t.kind = kind;
        return true;
    };
    if (simple("b", TagKind::Bold) || simple("i", TagKind::Italic)) return true;
    if (body == "/size" || body == "/color") {
        t.type = Token::Type::Close;
        t.kind = body == "/size" ? TagKind::Size : TagKind::Color;
        return true;
    }
    if (body.starts_with("size=")) {
        std::string_view v = Unquote(body.substr(5));
        int size = 0;
        auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), size);
        // The whole value must be a number from 1 to 10000: from_chars reads 44 out of "44px" but
        // stops before the end, so the tag is refused. Overflow shows in ec.
        if (ec != std::errc() || ptr != v.data() + v.size() || size <= 0 || size > 10000) return false;
        t.type = Token::Type::Open;
        t.kind = TagKind::Size;
        t.size = size;
        return true;
    }
    if (body.starts_with("color=")) {
        std::string_view v = Unquote(body.substr(6));
        if (!ParseHexColor(v, t.color) && !ParseNamedColor(v, t.color)) return false;
        t.type = Token::Type::Open;
        t.kind = TagKind::Color;
        return true;
    }
    return false;
}

void Tokenize(std::string_view text, std::vector<Token>& tokens) {
    std::size_t textStart = 0;
    auto flushText = [&](std::size_t upTo) {
        if (upTo > textStart) tokens.push_back({Token::Type::Text, TagKind::Size, textStart, upTo, 0, {}, false});
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        std::size_t close = text.find('>', i + 1);
        // With no '>' left, no later '<' can form a tag either, so the rest is text.
        if (close == std::string_view::npos) break;
        Token tag;
        // The scan resumes at the next byte, not after the '>'. In "a < <b>x</b>" the first body,
        // " <b", is refused, yet the "<b>" inside it is still found.
        if (!ReadTag(text.substr(i + 1, close - i - 1), tag)) continue;  // the '<' stays text
        flushText(i);
        tag.begin = i;
        tag.end = close + 1;
        tokens.push_back(tag);
        textStart = close + 1;
        i = close;
    }
    flushText(text.size());

    // An opening tag counts only with a closing one of its kind after it, and the other way round.
    std::array<std::vector<std::size_t>, kTagKinds> open;
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        Token& t = tokens[k];
        // One stack per kind lets different kinds overlap: "<b><i>x</b></i>" pairs both. Within a
        // kind a closing tag takes the nearest open one, so in "<b><b>x</b>" the first "<b>" stays
        // unmatched.
        auto& stack = open[static_cast<int>(t.kind)];
        if (t.type == Token::Type::Open) {
            stack.push_back(k);
        } else if (t.type == Token::Type::Close && !stack.empty()) {
            tokens[stack.back()].matched = true;
            t.matched = true;
            stack.pop_back();
        }
    }
}

}  // namespace

void ParseRichText(std::string_view text, const TextStyle& base, std::vector<TextRun>& out) {
    // Cleared before the source is read, so `text` must not point into the runs of `out`.
    out.clear();
    std::vector<Token> tokens;
    Tokenize(text, tokens);

    // A closing size or colour tag brings back the enclosing value, which needs a stack; bold and
    // italic need only a depth.
    std::vector<int> sizes;
    std::vector<glm::vec4> colors;
    int bold = 0, italic = 0;
    auto current = [&] {
        TextStyle s = base;
        if (!sizes.empty()) s.fontSize = sizes.back();
        if (!colors.empty()) s.color = colors.back();
        s.bold = base.bold || bold > 0;
        s.italic = base.italic || italic > 0;
        return s;
    };
    auto append = [&](std::string_view piece) {
        if (piece.empty()) return;
        TextStyle s = current();
        // Merging also joins an unpaired tag to its surroundings: "a<b>c" gives three tokens but
        // one run.
        if (!out.empty() && out.back().style == s)
            out.back().text.append(piece);
        else
            out.push_back({std::string(piece), s});
    };
    for (const Token& t : tokens) {
        if (t.type == Token::Type::Text || !t.matched) {
            append(text.substr(t.begin, t.end - t.begin));
            continue;
        }
        bool opening = t.type == Token::Type::Open;
        switch (t.kind) {
            case TagKind::Size:
                // The pop never meets an empty stack: a closing tag is matched only with an
                // earlier opening one of its kind, which was pushed here.
                if (opening) sizes.push_back(t.size);
                else sizes.pop_back();
                break;
            case TagKind::Color:
                if (opening) colors.push_back(t.color);
                else colors.pop_back();
                break;
            case TagKind::Bold: bold += opening ? 1 : -1; break;
            case TagKind::Italic: italic += opening ? 1 : -1; break;
        }
    }
}

std::string StripRichText(std::string_view text) {
    std::vector<TextRun> runs;
    ParseRichText(text, TextStyle{}, runs);
    std::string plain;
    for (const TextRun& r : runs) plain += r.text;
    return plain;
}

// `index` must be below text.size(), as the lead byte is read without a check.
char32_t NextCodePoint(std::string_view text, std::size_t& index) {
    constexpr char32_t kReplacement = 0xFFFD;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(index);
    // The lead byte's high bits give the length: 0 means one byte, 110 two, 1110 three, 11110
    // four. Length 0 marks a continuation byte or an invalid lead.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || index + length > text.size()) {
        ++index;
        return length == 1 ? lead : kReplacement;
    }
    if (length == 1) {
        ++index;
        return lead;
    }
    // The mask keeps the lead's payload bits, 0x0F for three bytes. E2 82 AC gives 0x2, then 0x82,
    // then 0x20AC, the euro sign.
    char32_t cp = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(index + k);
        if ((b & 0xC0) != 0x80) {
            // Only the lead is skipped, so the byte that broke the sequence is decoded afresh: C3
            // 41 gives U+FFFD, then 'A'.
            ++index;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point for each length, indexed by length. A lower result is an overlong form,
    // such as C0 80 for U+0000, and is refused like surrogates and values above 0x10FFFF.
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++index;
        return kReplacement;
    }
    index += length;
    return cp;
}

}  // namespace engine
