#pragma once
// The player's money as a 64-bit integer over the store's "Money" key, which
// holds its decimal text. Nothing is cached: every call reads or writes the
// store, so the store stays the one source of truth and a purchase made by
// one component is seen by the next read of any other. Parse() is the one
// place where an amount's text is read (the paid amounts of pads use it too).
//
// A stored text that is not a whole 64-bit number reads as 0; so does a wallet
// stored as a number rather than as text. Either is said once, after the store
// has kept a copy of its file, since the next income writes over it.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {
class PreferenceStore;
}  // namespace engine

namespace game {

class Wallet {
public:
    explicit Wallet(engine::PreferenceStore& prefs) : prefs(&prefs) {}

    /// A whole decimal 64-bit number as a save editor may leave it: blanks around,
    /// an optional sign; nullopt for anything else (an empty text included).
    static std::optional<std::int64_t> Parse(std::string_view text);
    /// Decimal text of an amount, as stored.
    static std::string Text(std::int64_t amount) { return std::to_string(amount); }

    /// The money now (0 when the store holds no number).
    std::int64_t Amount() const;
    /// Whether the stored text is anything but exactly "0".
    bool HasAny() const;
    /// `amount` + `change`, kept within the 64-bit range.
    static std::int64_t Saturated(std::int64_t amount, std::int64_t change);
    /// Whether `price` can be taken from `amount` without going below 0.
    static bool Covers(std::int64_t amount, std::int64_t price);
    /// Stores `amount` as the wallet.
    void Store(std::int64_t amount);

private:
    void ReportOnce(const std::string& message, const std::string& keepWhy) const;
    engine::PreferenceStore* prefs;
    mutable std::set<std::string, std::less<>> reported;
};

}  // namespace game
