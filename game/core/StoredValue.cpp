/*
 * Checks numbers read from the preference store against a range and repairs those outside it. A
 * value in range returns at once and leaves the store untouched. Otherwise Refuse has the store
 * copy its file and reports the problem, and only then is the key overwritten, so the copy still
 * holds the refused value. Integers move to the nearest bound, floats to the caller's fallback.
 */
#include "game/core/StoredValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "game/core/Problems.h"

namespace game {

namespace {

std::string FloatText(float v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "infinity" : "-infinity";
    char text[64];
    // Gives the shortest text that reads back as the same float, without a terminating zero, hence
    // the string built from both ends.
    auto [end, error] = std::to_chars(text, text + sizeof text, v);
    (void)error;  // 64 characters hold every float
    return std::string(text, end);
}

template <class T>
std::string Range(T lo, T hi) {
    return std::to_string(lo) + ".." + std::to_string(hi);
}

// Keeps the file as it was, says what was wrong, writes the repair.
void Refuse(engine::PreferenceStore& prefs, std::string_view key, const std::string& given, const std::string& range,
            const std::string& used, std::string_view why) {
    const std::string what =
        "the save's \"" + std::string(key) + "\" = " + given + " is outside " + std::string(why) + ": " + range;
    const std::string kept = prefs.KeepCopy(what);
    // An empty path only drops the last clause; the repair goes ahead without a copy.
    ReportProblem(what + "; using " + used + (kept.empty() ? std::string() : "; the file as it was is kept at " + kept));
}

}  // namespace

std::string_view StoredKind(const engine::PreferenceStore& prefs, std::string_view key) {
    if (!prefs.HasKey(key)) return "nothing";
    // Probes by non-zero answer: a stored text "0" is still "string", because it is not empty.
    if (prefs.GetInt(key) != 0) return "int";
    if (prefs.GetFloat(key) != 0.0f) return "float";
    if (!prefs.GetString(key).empty()) return "string";
    return "";
}

std::int32_t BoundStored(engine::PreferenceStore& prefs, std::string_view key, std::int32_t value, std::int32_t lo,
                         std::int32_t hi, std::string_view why) {
    // std::clamp needs lo <= hi. An empty list's 0..-1 becomes 0..0, so a stored 3 is used as 0.
    hi = std::max(lo, hi);
    if (value >= lo && value <= hi) return value;
    const std::int32_t used = std::clamp(value, lo, hi);
    Refuse(prefs, key, std::to_string(value), Range(lo, hi), std::to_string(used), why);
    prefs.SetInt(key, used);
    return used;
}

std::int32_t ReadBounded(engine::PreferenceStore& prefs, std::string_view key, std::int32_t lo, std::int32_t hi,
                         std::string_view why) {
    return BoundStored(prefs, key, prefs.GetInt(key), lo, hi, why);
}

float ReadBounded(engine::PreferenceStore& prefs, std::string_view key, float lo, float hi, float fallback,
                  std::string_view why) {
    const float value = prefs.GetFloat(key);
    // Bounds are not reordered here: with lo above hi every value is refused. The fallback itself
    // is not checked.
    if (std::isfinite(value) && value >= lo && value <= hi) return value;
    Refuse(prefs, key, FloatText(value), FloatText(lo) + ".." + FloatText(hi), FloatText(fallback), why);
    prefs.SetFloat(key, fallback);
    return fallback;
}

std::int64_t BoundStored(engine::PreferenceStore& prefs, std::string_view key, std::int64_t value, std::int64_t lo,
                         std::int64_t hi, std::string_view why) {
    hi = std::max(lo, hi);
    if (value >= lo && value <= hi) return value;
    const std::int64_t used = std::clamp(value, lo, hi);
    Refuse(prefs, key, std::to_string(value), Range(lo, hi), std::to_string(used), why);
    // Written back as decimal text, unlike the 32-bit overload, so the key's reader must parse a
    // string.
    prefs.SetString(key, std::to_string(used));
    return used;
}

}  // namespace game
