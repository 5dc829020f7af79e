#pragma once
// A per-scene service (physics world, navigation, tweens, UI) that takes part
// in the frame. Systems are created on first use through Scene::System<T>()
// and run in ascending `order` within each stage.

namespace engine {

class Scene;

class SceneSystem {
public:
    explicit SceneSystem(Scene& scene, int order = 0) : scene(&scene), order(order) {}
    virtual ~SceneSystem() = default;
    SceneSystem(const SceneSystem&) = delete;
    SceneSystem& operator=(const SceneSystem&) = delete;

    Scene& GetScene() const { return *scene; }
    int Order() const { return order; }

    /// Stage 2, once per physics step, after the components' FixedUpdate: the
    /// physics world steps here and then reports trigger contacts.
    virtual void FixedStep(double fixedDeltaTime) { (void)fixedDeltaTime; }
    /// Stage 3: input devices report to their components.
    virtual void Input(double deltaTime) { (void)deltaTime; }
    /// Stage 4, before the components' Update (navigation agents move here).
    virtual void BeforeUpdate(double deltaTime) { (void)deltaTime; }
    /// Stage 6: tweens advance and complete.
    virtual void Animate(double deltaTime) { (void)deltaTime; }
    /// After stage 7 (late update): anything that follows final placements.
    virtual void AfterLateUpdate(double deltaTime) { (void)deltaTime; }
    /// Stage 9, after deferred destroys.
    virtual void EndOfFrame() {}

private:
    Scene* scene;
    int order;
};

}  // namespace engine
