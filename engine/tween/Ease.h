#pragma once
// Easing curves: how a tween's progress (0 at its start, 1 at its end) maps to
// the share of the way from its start value to its end value.
//
// These are the usual named curves of tween libraries (Robert Penner's set).
// Every curve starts at 0 and ends at exactly 1; the Back and Elastic curves
// overshoot on the way, so values between may leave 0..1. A tween that names
// no curve uses OutQuad: fast at first, settling gently, which is what most of
// this game's small moves and pops want.

#include <cstdint>
#include <string_view>

namespace engine {

/// A named easing curve.
enum class Ease : std::uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

/// The curve of tweens that name none.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased share of the way at progress `t`; t is clamped to 0..1, so the result
/// is exactly 0 at t ≤ 0 and exactly 1 at t ≥ 1.
float EaseValue(Ease ease, float t);

/// The curve's name as written above ("OutQuad"), for messages and tools.
std::string_view EaseName(Ease ease);

/// The curve with that name, or false when there is none.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace engine
