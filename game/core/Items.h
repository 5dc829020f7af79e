#pragma once
// The item vocabulary: every food object is known by one name, the member
// name of the enumerations below ("三文鱼", "寿司_A"). Designers pick a member
// on a component; from then on the game works with the name string only, and
// the template of an item lives at "Food/" + name.
//
// The enumerations keep the game's declaration order (their numeric values
// are what designers stored on components; they are never saved nor
// compared). FoodBoxType has its own order and no "土豆": never convert
// between enumerations by value, always through the name.
//
// Scene files set an enumeration field by member name ("itemType": "紫菜"),
// never by number (a number says nothing to a designer); names match exactly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/scene/FieldTraits.h"

namespace game {

/// Kind of an ingredient box.
enum class FoodBoxType : std::int32_t { 三文鱼, 紫菜, 米饭, 鱼片, 鱿鱼, 红萝卜, 葱, 盘子 };

/// Kind of a carryable item object.
enum class ItemType : std::int32_t { 三文鱼, 鱼片, 土豆, 紫菜, 米饭, 鱿鱼, 红萝卜, 葱, 盘子 };

/// Input kinds of the station an unlock pad builds (same members and order as ItemType).
enum class TypeNeed : std::int32_t { 三文鱼, 鱼片, 土豆, 紫菜, 米饭, 鱿鱼, 红萝卜, 葱, 盘子 };

/// Products a station can make, one per unlockable recipe step.
enum class TypeOut : std::int32_t {
    鱼片,
    土豆,
    米饭,
    寿司_0,
    寿司_A,
    寿司_B,
    寿司_C,
    寿司_D,
    寿司_E,
    寿司_F,
    鱿鱼寿司,
    鱿鱼拼盘
};

/// Kind of work a station does; kept as its name, no rule branches on it.
enum class CookType : std::int32_t { 切 };

/// Member names of an item enumeration, in declaration order.
template <class E>
struct EnumNames;

template <>
struct EnumNames<FoodBoxType> {
    static constexpr const char* typeName = "FoodBox.Type";
    static constexpr std::array<std::string_view, 8> names{"三文鱼", "紫菜", "米饭", "鱼片",
                                                           "鱿鱼",   "红萝卜", "葱", "盘子"};
};
template <>
struct EnumNames<ItemType> {
    static constexpr const char* typeName = "Item.Type";
    static constexpr std::array<std::string_view, 9> names{"三文鱼", "鱼片",   "土豆", "紫菜", "米饭",
                                                           "鱿鱼",   "红萝卜", "葱",   "盘子"};
};
template <>
struct EnumNames<TypeNeed> {
    static constexpr const char* typeName = "UnlockManager.TypeNeed";
    static constexpr std::array<std::string_view, 9> names = EnumNames<ItemType>::names;
};
template <>
struct EnumNames<TypeOut> {
    static constexpr const char* typeName = "UnlockManager.TypeOut";
    static constexpr std::array<std::string_view, 12> names{"鱼片",   "土豆",   "米饭",   "寿司_0",
                                                            "寿司_A", "寿司_B", "寿司_C", "寿司_D",
                                                            "寿司_E", "寿司_F", "鱿鱼寿司", "鱿鱼拼盘"};
};
template <>
struct EnumNames<CookType> {
    static constexpr const char* typeName = "UnlockManager.CookType";
    static constexpr std::array<std::string_view, 1> names{"切"};
};

template <class E>
concept ItemEnum = requires { EnumNames<E>::names; };

/// The item name of a value: its member name; "" for a value outside the enumeration.
template <ItemEnum E>
std::string_view NameOf(E value) {
    auto i = static_cast<std::int64_t>(value);
    const auto& names = EnumNames<E>::names;
    return i >= 0 && i < static_cast<std::int64_t>(names.size()) ? names[static_cast<std::size_t>(i)]
                                                                  : std::string_view();
}

/// The member with exactly this name (case-sensitive), or nullopt.
template <ItemEnum E>
std::optional<E> FromName(std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

/// Every member name, comma separated (for error messages).
template <ItemEnum E>
std::string MemberList() {
    std::string out;
    for (std::string_view n : EnumNames<E>::names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

}  // namespace game

namespace engine {

/// Scene-file form of the item enumerations: the member name.
template <game::ItemEnum E>
struct FieldTraits<E> {
    static const char* Name() { return game::EnumNames<E>::typeName; }
    static void Parse(const Json& j, E& out, FieldContext& ctx) {
        if (!j.is_string())
            ctx.Fail(std::string("expected a member name of ") + Name() + " (members: " + game::MemberList<E>() + ")");
        const std::string given = j.get<std::string>();
        auto parsed = game::FromName<E>(given);
        if (!parsed)
            ctx.Fail("'" + given + "' is not a member of " + Name() + " (members: " + game::MemberList<E>() + ")");
        out = *parsed;
    }
};

}  // namespace engine
