#pragma once
// The item vocabulary. Inside the game every food object is known by one
// enumeration, ItemKind: ingredients and products alike, compared by value.
// Names ("三文鱼", "寿司_A") appear only where content and the store are
// touched: scene files pick a kind by its member name, the template of an
// item lives at "Food/" + name, and the state dump and the view print names.
//
// Designers pick from four lists, one per kind of field: the boxes
// (FoodBoxType, no "土豆"), the carryable items (ItemType), the inputs of a
// station (TypeNeed) and its products (TypeOut). Each list is a field type
// that holds an ItemKind and accepts only its own members when a scene file
// is read; its member order is the designers' and means nothing to the rules.
//
// Scene files set these fields by member name ("itemType": "紫菜"), never by
// number (a number says nothing to a designer); names match exactly.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/scene/FieldTraits.h"

namespace game {

/// Every kind of food object: the raw ingredients and what the stations make.
enum class ItemKind : std::uint8_t {
    三文鱼,
    鱼片,
    土豆,
    紫菜,
    米饭,
    鱿鱼,
    红萝卜,
    葱,
    盘子,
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

/// Member names of ItemKind, in its order.
inline constexpr std::array<std::string_view, 18> kItemNames{
    "三文鱼", "鱼片",   "土豆",   "紫菜",   "米饭",   "鱿鱼",   "红萝卜", "葱",      "盘子",
    "寿司_0", "寿司_A", "寿司_B", "寿司_C", "寿司_D", "寿司_E", "寿司_F", "鱿鱼寿司", "鱿鱼拼盘"};

/// The name of a kind: its member name; "" for a value outside the enumeration.
constexpr std::string_view NameOf(ItemKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < kItemNames.size() ? kItemNames[i] : std::string_view();
}

/// The kind with exactly this name (case-sensitive), or nullopt.
constexpr std::optional<ItemKind> ItemFromName(std::string_view name) {
    for (std::size_t i = 0; i < kItemNames.size(); ++i)
        if (kItemNames[i] == name) return static_cast<ItemKind>(i);
    return std::nullopt;
}

/// A kind picked from one designers' list `List` (see the lists below). Converts to and
/// from ItemKind freely; only reading a scene file checks that the kind is on the list.
template <class List>
struct ItemOf {
    ItemKind kind = List::members[0];

    constexpr ItemOf() = default;
    constexpr ItemOf(ItemKind k) : kind(k) {}
    constexpr operator ItemKind() const { return kind; }
};

/// The designers' lists, each with the type name scene-file messages use.
struct BoxItems {
    static constexpr const char* typeName = "FoodBox.Type";
    static constexpr std::array<ItemKind, 8> members{ItemKind::三文鱼, ItemKind::紫菜, ItemKind::米饭,
                                                     ItemKind::鱼片,   ItemKind::鱿鱼, ItemKind::红萝卜,
                                                     ItemKind::葱,     ItemKind::盘子};
};
struct CarriedItems {
    static constexpr const char* typeName = "Item.Type";
    static constexpr std::array<ItemKind, 9> members{ItemKind::三文鱼, ItemKind::鱼片, ItemKind::土豆,
                                                     ItemKind::紫菜,   ItemKind::米饭, ItemKind::鱿鱼,
                                                     ItemKind::红萝卜, ItemKind::葱,   ItemKind::盘子};
};
struct StationInputs {
    static constexpr const char* typeName = "UnlockManager.TypeNeed";
    static constexpr std::array<ItemKind, 9> members = CarriedItems::members;
};
struct StationProducts {
    static constexpr const char* typeName = "UnlockManager.TypeOut";
    static constexpr std::array<ItemKind, 12> members{
        ItemKind::鱼片,   ItemKind::土豆,   ItemKind::米饭,   ItemKind::寿司_0, ItemKind::寿司_A,   ItemKind::寿司_B,
        ItemKind::寿司_C, ItemKind::寿司_D, ItemKind::寿司_E, ItemKind::寿司_F, ItemKind::鱿鱼寿司, ItemKind::鱿鱼拼盘};
};

/// Kind of an ingredient box.
using FoodBoxType = ItemOf<BoxItems>;
/// Kind of a carryable item object.
using ItemType = ItemOf<CarriedItems>;
/// Input kinds of the station an unlock pad builds.
using TypeNeed = ItemOf<StationInputs>;
/// Products a station can make, one per unlockable recipe step.
using TypeOut = ItemOf<StationProducts>;

/// Kind of work a station does; kept as its name, no rule branches on it. Not an item.
enum class CookType : std::int32_t { 切 };

/// Member names of a designers' list (or of CookType), in the list's order.
template <class E>
struct EnumNames;

template <class List>
struct EnumNames<ItemOf<List>> {
    static constexpr const char* typeName = List::typeName;
    static constexpr std::array<std::string_view, List::members.size()> names = [] {
        std::array<std::string_view, List::members.size()> out{};
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = NameOf(List::members[i]);
        return out;
    }();
};
template <>
struct EnumNames<CookType> {
    static constexpr const char* typeName = "UnlockManager.CookType";
    static constexpr std::array<std::string_view, 1> names{"切"};
};

template <class E>
concept ItemEnum = requires { EnumNames<E>::names; };

/// The name of a listed kind; "" for a value outside ItemKind (or CookType).
template <ItemEnum E>
std::string_view NameOf(E value) {
    if constexpr (std::is_same_v<E, CookType>) {
        const auto i = static_cast<std::int64_t>(value);
        const auto& names = EnumNames<E>::names;
        return i >= 0 && i < static_cast<std::int64_t>(names.size()) ? names[static_cast<std::size_t>(i)]
                                                                      : std::string_view();
    } else {
        return NameOf(static_cast<ItemKind>(value));
    }
}

/// The member of list E with exactly this name (case-sensitive), or nullopt when the
/// name is no member of that list.
template <ItemEnum E>
std::optional<E> FromName(std::string_view name) {
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) {
            if constexpr (std::is_same_v<E, CookType>)
                return static_cast<E>(i);
            else
                return E(*ItemFromName(name));
        }
    return std::nullopt;
}

/// Every member name of list E, comma separated (for error messages).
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

/// Scene-file form of the designers' lists: the member name.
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
