#include "engine/random/Random.h"

namespace engine {

void Random::Seed(std::uint64_t seed) {
    state = 0;
    increment = (seed << 1u) | 1u;
    NextU32();
    state += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
    draws = 0;
}

std::uint32_t Random::NextU32() {
    ++draws;
    std::uint64_t old = state;
    state = old * 6364136223846793005ULL + increment;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() {
    // 24 bits over 2^24 - 1 steps: both ends reachable, every step exact in a float.
    return static_cast<float>(NextU32() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) { return min + (max - min) * Value(); }

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps the draw unbiased for spans that do not divide 2^32.
    std::uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    std::uint32_t r;
    do r = NextU32();
    while (r >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + r % span);
}

}  // namespace engine
