/*
 * Reads and writes the money as decimal text in the preference store, with the arithmetic a
 * purchase or an income needs. Amount passes the stored text to Parse and, when that fails,
 * reports the problem and counts 0. Saturated and Covers only compute; a new amount reaches the
 * store through Store.
 */
#include "game/core/Wallet.h"

#include <charconv>
#include <limits>

#include "engine/prefs/PreferenceStore.h"
#include "game/core/Problems.h"
#include "game/core/SaveKeys.h"
#include "game/core/StoredValue.h"

namespace game {

std::optional<std::int64_t> Wallet::Parse(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // std::from_chars accepts a minus sign but no plus, so the plus is dropped here: " +250" reads
    // as 250.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both checks are needed: "12.5" parses as 12 without an error but stops at the point, while
    // 9223372036854775808 is out of range.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::int64_t Wallet::Amount() const {
    const std::string text = prefs->GetString(keys::kMoney);
    if (std::optional<std::int64_t> value = Parse(text)) return *value;
    const std::string_view kind = StoredKind(*prefs, keys::kMoney);
    if (kind == "int" || kind == "float") {
        // Stored as a number, not as its text: the next income writes text over it.
        const std::string number = kind == "int" ? std::to_string(prefs->GetInt(keys::kMoney))
                                                 : std::to_string(prefs->GetFloat(keys::kMoney));
        ReportOnce("the saved wallet \"Money\" is stored as " + std::string(kind) + " " + number +
                       ", not as the text of a whole number; reading it as 0",
                   "its \"Money\" is stored as " + std::string(kind) + " " + number + " and the game counts it as 0");
        return 0;
    }
    ReportOnce("the saved wallet \"Money\" = \"" + text + "\" is not a whole 64-bit number; reading it as 0",
               "its \"Money\" = \"" + text + "\" is not a whole number and the game counts it as 0");
    return 0;
}

bool Wallet::HasAny() const { return prefs->GetString(keys::kMoney) != "0"; }

std::int64_t Wallet::Saturated(std::int64_t amount, std::int64_t change) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(amount, change, &sum)) return sum;
    // A sum overflows only when both numbers have the same sign, so the sign of the change tells
    // which end was passed.
    return change > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

bool Wallet::Covers(std::int64_t amount, std::int64_t price) {
    std::int64_t after = 0;
    return !__builtin_sub_overflow(amount, price, &after) && after >= 0;
}

void Wallet::Store(std::int64_t amount) { prefs->SetString(keys::kMoney, Text(amount)); }

void Wallet::ReportOnce(const std::string& message, const std::string& keepWhy) const {
    // The whole message is the key, so a different unreadable value is reported and copied again,
    // while repeated reads of the same one stay quiet.
    if (!reported.insert(message).second) return;
    // The next income writes over the text: keep the file as it was, once.
    prefs->KeepCopy(keepWhy);
    ReportProblem(message);
}

}  // namespace game
