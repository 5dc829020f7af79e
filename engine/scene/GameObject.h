#pragma once
// A scene object: name, tag, active flag, transform, components, visual.
// Owned by its Scene; destroyed only through Scene::Destroy (deferred to the
// end of the frame). Children hang below it through the transform.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"
#include "engine/scene/Visual.h"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    Scene& GetScene() const { return *scene; }
    Transform& GetTransform() { return transform; }
    const Transform& GetTransform() const { return transform; }

    const std::string& Name() const { return name; }
    void SetName(std::string n) { name = std::move(n); }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string t) { tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag == t; }

    /// Own active flag.
    bool ActiveSelf() const { return activeSelf; }
    /// Active and every ancestor active.
    bool ActiveInHierarchy() const { return activeInHierarchy; }
    void SetActive(bool active);
    /// True from Scene::Destroy until the end of the frame removes it.
    bool IsDestroying() const { return destroying; }

    Visual visual;

    /// Adds a component; Awake runs at once when the object is active.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c), FindType(typeid(T)));
        return ref;
    }
    /// Adds a component made by a registered type's factory.
    Component& AddComponent(std::unique_ptr<Component> component, const ComponentType& type);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    /// Searches this object, then its children depth-first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform.Children())
            if (T* t = child->GetObject().template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy) return;
        GetComponents(out);
        for (Transform* child : transform.Children())
            child->GetObject().template GetComponentsInChildren<T>(out, includeInactive);
    }
    /// Searches this object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform; t; t = t->Parent())
            if (T* c = t->GetObject().template GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

private:
    friend class Scene;
    friend class Transform;
    void Attach(std::unique_ptr<Component> c, const ComponentType* type);
    static const ComponentType* FindType(const std::type_info& type);
    void OnParentChanged();

    Scene* scene;
    std::string name;
    std::string tag = "Untagged";
    Transform transform{*this};
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool activeInHierarchy = true;
    bool destroying = false;
    bool everActive = false;
    bool removed = false;
};

}  // namespace engine
