#pragma once
// Base of every behaviour attached to a scene object.
//
// The scene calls the hooks in the frame order of the design notes: Awake when
// the component is created on an active object (or when its object first
// becomes active), Start before its first frame, then FixedUpdate per physics
// step, Update and LateUpdate per frame, trigger callbacks after each physics
// step, OnDestroy when its object goes. Scheduled calls address methods by the
// names a type registers (see ComponentRegistry), as the game's content does.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/scene/Object.h"
#include "engine/time/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Collider;
struct ComponentType;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& GetObject() const { return *owner; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    /// Registered type name ("Station"), or "" for unregistered types.
    std::string_view TypeName() const;
    const ComponentType* Type() const { return type; }

    bool Enabled() const { return enabled; }
    /// Enabling calls OnEnable (and Start before the next frame if not started).
    void SetEnabled(bool on);
    /// Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;

    // --- hooks -----------------------------------------------------------
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { skippedHooks |= kUpdate; }
    virtual void LateUpdate() { skippedHooks |= kLateUpdate; }
    virtual void FixedUpdate() { skippedHooks |= kFixedUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    /// Trigger contacts: `other` is the collider of the other object; transient,
    /// do not keep it past the call (hold a Ref if needed).
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerStay(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }

    // --- scheduled calls by method name -----------------------------------
    /// Calls the registered method `method` once after `delaySeconds`.
    void Invoke(std::string_view method, double delaySeconds);
    /// Calls `method` after `firstSeconds`, then every `periodSeconds`.
    void InvokeRepeating(std::string_view method, double firstSeconds, double periodSeconds);
    /// Cancels every pending call of this component.
    void CancelInvoke();
    /// Cancels the pending calls of one method.
    void CancelInvoke(std::string_view method);
    bool IsInvoking(std::string_view method) const;
    /// Calls a registered method now; false (with a message) when the type has no such method.
    bool CallMethod(std::string_view method);
    /// True when the type registered a method of this name.
    bool HasMethod(std::string_view method) const;

    // --- timed routines ----------------------------------------------------
    /// Starts a routine owned by this component; its first step runs at once.
    RoutineId StartRoutine(Routine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();

private:
    friend class Scene;
    friend class GameObject;
    enum : std::uint8_t { kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4 };
    GameObject* owner = nullptr;
    const ComponentType* type = nullptr;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool startQueued = false;
    std::uint8_t skippedHooks = 0;
    int executionOrder = 0;
    std::size_t listIndex = 0;
};

}  // namespace engine
