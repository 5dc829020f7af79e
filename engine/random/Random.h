#pragma once
// The run's one random source. Seeded once per run, so the same seed, content
// and input replay the same game. PCG32: small, fast, and the same sequence on
// every platform (the standard distributions are not).

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);

    /// Uniform float in the closed range [min, max].
    float Range(float min, float max);
    /// Uniform int in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    /// Uniform float in [0, 1].
    float Value();
    /// Next raw 32-bit draw.
    std::uint32_t NextU32();

    /// Draws made so far (for reports and replays).
    std::uint64_t DrawCount() const { return draws; }

private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
    std::uint64_t draws = 0;
};

}  // namespace engine
