#pragma once
// Enumerations in scene files are written by name ("Radial360", "MiddleCenter"),
// never by number: a number says nothing to a level designer and silently
// changes meaning when a member is added. This helper gives a FieldTraits
// specialisation a name table and a clear error that lists the allowed names.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "engine/scene/FieldTraits.h"

namespace engine {

/// Parses the member named by the JSON string `j` from `names`; fails with the list of names.
template <class E, std::size_t N>
void ParseEnumField(const Json& j, E& out, FieldContext& ctx,
                    const std::array<std::pair<std::string_view, E>, N>& names) {
    std::string allowed;
    for (const auto& [name, value] : names) {
        if (!allowed.empty()) allowed += ", ";
        allowed += name;
    }
    if (!j.is_string()) ctx.Fail("expected one of " + allowed);
    const std::string given = j.get<std::string>();
    for (const auto& [name, value] : names)
        if (name == given) {
            out = value;
            return;
        }
    ctx.Fail("'" + given + "' is not one of " + allowed);
}

}  // namespace engine
