/*
 * Keeps the ids of cameras and follow rigs in the order they were added, and looks each one up
 * again whenever it is needed. An id that no longer resolves is skipped, so the lists never hold a
 * dangling pointer. Rigs join and leave from their own OnEnable and OnDisable.
 */
#include "engine/camera/CameraSystem.h"

#include <algorithm>

#include "engine/camera/Camera.h"
#include "engine/camera/FollowCamera.h"
#include "engine/scene/GameObject.h"

namespace engine {

namespace {
void AddOnce(std::vector<ObjectId>& list, ObjectId id) {
    if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
}
void RemoveId(std::vector<ObjectId>& list, ObjectId id) { list.erase(std::remove(list.begin(), list.end(), id), list.end()); }
}  // namespace

Camera* CameraSystem::MainCamera() const {
    for (ObjectId id : cameras) {
        auto* c = static_cast<Camera*>(Object::Resolve(id));
        if (c && c->IsActiveAndEnabled() && !c->GetObject().IsDestroying() && c->GetObject().CompareTag("MainCamera"))
            return c;
    }
    return nullptr;
}

void CameraSystem::AfterLateUpdate(double deltaTime) {
    // By index: a rig's step may enable another rig (appended, steps next frame).
    const std::size_t count = rigs.size();
    // With two rigs at the start, a third added by the first leaves count at 2. The second test
    // covers a list that shrinks when a step disables a rig.
    for (std::size_t i = 0; i < count && i < rigs.size(); ++i) {
        auto* rig = static_cast<FollowCamera*>(Object::Resolve(rigs[i]));
        if (rig && rig->IsActiveAndEnabled() && !rig->GetObject().IsDestroying()) rig->Step(deltaTime);
    }
}

void CameraSystem::AddCamera(Camera& camera) { AddOnce(cameras, camera.Id()); }
void CameraSystem::RemoveCamera(Camera& camera) { RemoveId(cameras, camera.Id()); }
void CameraSystem::AddRig(FollowCamera& rig) { AddOnce(rigs, rig.Id()); }
void CameraSystem::RemoveRig(FollowCamera& rig) { RemoveId(rigs, rig.Id()); }

}  // namespace engine
