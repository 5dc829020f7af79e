// Prints floats the way the game writes them (std::to_chars, fixed, shortest), how it
// reads numbers given on the command line (std::from_chars of a double), and a few
// std::bit_cast results. scripts/test-web.sh builds it with g++ (libstdc++) and with
// Emscripten (libc++ plus engine/platform/web/compat) and requires the same output: the
// state dumps of the two builds show money with these.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void Print(float value) {
    char text[128];
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    std::printf("%.*s\n", static_cast<int>(result.ptr - text), text);
}

void Read(const char* text) {
    double value = -1.0;
    const char* end = text + std::strlen(text);
    auto result = std::from_chars(text, end, value);
    std::printf("'%s': %s, %d of %d read, %.17g\n", text, result.ec == std::errc() ? "ok" : "error",
                static_cast<int>(result.ptr - text), static_cast<int>(end - text), value);
}

}  // namespace

int main() {
    // Numbers as a player types them after --seconds, good and bad.
    const char* texts[] = {"60", "0.5", "1e9", "1e300", "1e999", "-3", "+3", " 3", "3 ", "abc", "", "-",
                           ".5", "5.", "1e", "1e+2", "0x10", "nan", "inf", "-inf", "12abc", "2.5e-3"};
    for (const char* text : texts) Read(text);
    // Whole numbers past 2^24 (written exactly), tiny and huge values, halves, money-like values.
    const float cases[] = {0.0f, -0.0f, 1.0f, 0.1f, 0.5f, 2.5e-3f, 3.25f, -42.5f, 100.0f, 120.0f, 1000.5f,
                           999999.9f, 8388607.5f, 16777217.0f, 123456789.0f, 1e20f, 3.4028235e38f, 1e-10f,
                           1e-45f, 0.000123f};
    for (float value : cases) Print(value);
    // A sweep over bit patterns of finite floats between 1e-9 and 1e12.
    std::uint32_t state = 12345;
    int printed = 0;
    while (printed < 3000) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t bits = state & 0x7f7fffffu;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (value < 1e-9f || value > 1e12f) continue;
        Print(value);
        ++printed;
    }
    std::printf("%08x %016llx\n", std::bit_cast<std::uint32_t>(1.5f),
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(-2.0)));
    return 0;
}
