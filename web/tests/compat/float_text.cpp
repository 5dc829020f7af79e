// Prints floats the way the game writes them (std::to_chars, fixed, shortest), and a few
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

}  // namespace

int main() {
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
