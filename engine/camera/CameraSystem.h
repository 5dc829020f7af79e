#pragma once
// Per-scene bookkeeping of cameras and camera rigs: which cameras are enabled
// (so finding the main camera needs no scan of the scene, as every
// world-anchored widget asks for it every frame), and the follow rigs, which
// move after every late update so they follow final placements.

#include <vector>

#include "engine/scene/Object.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

class Camera;
class FollowCamera;

class CameraSystem : public SceneSystem {
public:
    /// Runs late in the late-update stage: after the systems that place objects.
    explicit CameraSystem(Scene& scene) : SceneSystem(scene, 100) {}

    /// The first enabled camera on an active object tagged "MainCamera", or null.
    Camera* MainCamera() const;

    /// After stage 7: every enabled follow rig steps, in the order they were enabled.
    void AfterLateUpdate(double deltaTime) override;

    // --- used by the components -------------------------------------------------
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    void AddRig(FollowCamera& rig);
    void RemoveRig(FollowCamera& rig);

private:
    std::vector<ObjectId> cameras, rigs;
};

}  // namespace engine
