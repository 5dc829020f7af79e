#pragma once
// Values read back from the store are bounded before they build anything.
// A save editor, a damaged disk or an old build may leave any number under a
// key; the game only ever writes what its level can reach (a shelf count up
// to the shelf's largest capacity, an index inside its list). A value outside
// that range is said once per read, naming the key, the value and where the
// bound comes from; the store first keeps a copy of its file as it was, then
// the nearest value in range is written back and used, so the game plays on
// and nothing the player saved is lost. Floats that are not finite are
// refused like out-of-range ones.

#include <cstdint>
#include <string_view>

namespace engine {
class PreferenceStore;
}  // namespace engine

namespace game {

/// How a key is stored, as the store's file names it: "int", "float", "string", or
/// "nothing" when missing. The store answers 0 or "" for another kind, so a zero of
/// one kind cannot be told from a zero of another: such a key answers "".
std::string_view StoredKind(const engine::PreferenceStore& prefs, std::string_view key);

/// `value`, read from `key`, kept within lo..hi. `why` names where the bound comes from,
/// read after "is outside" ("the output shelf's capacity (输出限制)").
std::int32_t BoundStored(engine::PreferenceStore& prefs, std::string_view key, std::int32_t value, std::int32_t lo,
                         std::int32_t hi, std::string_view why);

/// The int under `key` within lo..hi, as BoundStored.
std::int32_t ReadBounded(engine::PreferenceStore& prefs, std::string_view key, std::int32_t lo, std::int32_t hi,
                         std::string_view why);

/// The float under `key` if finite and within lo..hi; otherwise `fallback`, written back.
float ReadBounded(engine::PreferenceStore& prefs, std::string_view key, float lo, float hi, float fallback,
                  std::string_view why);

/// `value` (a 64-bit amount read from `key`) within lo..hi, as BoundStored.
std::int64_t BoundStored(engine::PreferenceStore& prefs, std::string_view key, std::int64_t value, std::int64_t lo,
                         std::int64_t hi, std::string_view why);

}  // namespace game
