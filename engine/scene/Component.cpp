/*
 * Forwards a component's requests to the scene that owns its object: timed calls and routines go
 * to the scene's scheduler with the component as their owner, and methods called by name are
 * looked up in its registered type. Scene and scheduler are reached through `owner` without a null
 * check, so the component must be attached first.
 */
#include "engine/scene/Component.h"

#include <cstdio>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Transform& Component::GetTransform() const { return owner->GetTransform(); }
Scene& Component::GetScene() const { return owner->GetScene(); }

// The view points into the type's own name, so it must not outlive that type.
std::string_view Component::TypeName() const { return type ? std::string_view(type->name) : std::string_view(); }

bool Component::IsActiveAndEnabled() const { return enabled && owner && owner->ActiveInHierarchy(); }

void Component::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    // Before Awake, or on an inactive object, only the flag changes and no hook runs.
    if (!owner || !owner->ActiveInHierarchy() || !awoken) return;
    if (on) {
        OnEnable();
        GetScene().OnComponentEnabled(*this);
    } else {
        OnDisable();
    }
}

void Component::Invoke(std::string_view method, double delaySeconds) {
    // The name is copied, so the caller's view may end before the delay does; the negative period
    // marks a single call.
    GetScene().GetScheduler().Schedule(*this, std::string(method), delaySeconds, -1.0);
}

void Component::InvokeRepeating(std::string_view method, double firstSeconds, double periodSeconds) {
    GetScene().GetScheduler().Schedule(*this, std::string(method), firstSeconds, periodSeconds);
}

void Component::CancelInvoke() { GetScene().GetScheduler().Cancel(*this); }
void Component::CancelInvoke(std::string_view method) { GetScene().GetScheduler().Cancel(*this, method); }
bool Component::IsInvoking(std::string_view method) const {
    return GetScene().GetScheduler().IsScheduled(*this, method);
}

bool Component::CallMethod(std::string_view method) {
    const auto* fn = type ? type->FindMethod(method) : nullptr;
    if (!fn) {
        // A string_view need not end in a zero byte, hence the explicit length.
        std::fprintf(stderr, "sushiya: %s has no method '%.*s' to call\n",
                     type ? type->name.c_str() : "an unregistered component", static_cast<int>(method.size()),
                     method.data());
        return false;
    }
    (*fn)(*this);
    return true;
}

bool Component::HasMethod(std::string_view method) const { return type && type->FindMethod(method); }

RoutineId Component::StartRoutine(Routine routine) { return GetScene().GetScheduler().Start(*this, std::move(routine)); }
void Component::StopRoutine(RoutineId id) { GetScene().GetScheduler().Stop(id); }
void Component::StopAllRoutines() { GetScene().GetScheduler().StopAll(*this); }

}  // namespace engine
