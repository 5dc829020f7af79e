/*
 * Keeps a scene object's links to its components, parent, children and scene consistent as they
 * change. Changes of the active flag or the parent, and new components, are stored first and then
 * reported to the scene.
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene(&scene), name(std::move(name)) {}

GameObject::~GameObject() {
    // Components go first, while the transform is still linked to its parent and children.
    components.clear();
    // Children left attached at teardown must not point back at us.
    for (Transform* child : transform.children) {
        child->parent = nullptr;
        child->MarkDirty();
    }
    // The parent's list holds a raw pointer to our transform, which would dangle.
    if (transform.parent) {
        auto& siblings = transform.parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &transform), siblings.end());
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf == active) return;
    activeSelf = active;
    scene->OnActivationChanged(*this);
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component, const ComponentType& type) {
    Component& ref = *component;
    Attach(std::move(component), &type);
    return ref;
}

const ComponentType* GameObject::FindType(const std::type_info& type) {
    return ComponentRegistry::Global().Find(std::type_index(type));
}

void GameObject::Attach(std::unique_ptr<Component> c, const ComponentType* type) {
    Component& ref = *c;
    ref.owner = this;
    ref.type = type;
    // Owner, type and order are set before the scene is told, since Awake may run at once. An
    // unregistered type has a null type and order 0.
    ref.executionOrder = ref.type ? ref.type->executionOrder : 0;
    components.push_back(std::move(c));
    scene->OnComponentAdded(ref);
}

void GameObject::OnParentChanged() { scene->OnActivationChanged(*this); }

}  // namespace engine
