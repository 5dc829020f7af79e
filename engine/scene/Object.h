#pragma once
// Identity and weak references for everything that lives in a scene.
//
// Game rules say "if the plate still exists" all the time. A raw pointer turns
// each such rule into a use-after-free, so objects and components get a value
// id of slot index + generation (generation 0 is null), and `Ref<T>` resolves
// that id through one table. A destroyed object's slot gets a new generation,
// so every old reference to it reads as gone.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

/// Value id of a live object: slot index plus generation; generation 0 is null.
struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool IsValid() const { return generation != 0; }
    friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

/// Base of scene objects and components: registers itself in the id table.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// This object's id; valid from construction until destruction.
    ObjectId Id() const { return id; }

    /// The live object behind an id, or nullptr when it is gone.
    static Object* Resolve(ObjectId id);
    /// Number of live objects of every kind (for leak checks and reports).
    static std::size_t LiveCount();

private:
    ObjectId id;
};

/// Weak reference to an object or component; reads as null once its target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : id(target ? static_cast<const Object*>(target)->Id() : ObjectId{}) {}
    Ref(T& target) : id(static_cast<const Object&>(target).Id()) {}
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    /// The target, or nullptr when none was set or it has been destroyed.
    T* Get() const { return static_cast<T*>(Object::Resolve(id)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return id; }
    void Reset() { id = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    ObjectId id;
};

}  // namespace engine
