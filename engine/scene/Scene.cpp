/*
 * Carries a scene's objects, components and systems through their lifetime. A component is woken
 * once its object is active, queued for Start, and from then on driven by the update lists.
 * Simulate runs the stages of a frame in a fixed order, and EndFrame, called after it, carries out
 * the destruction that callbacks asked for along the way, so objects are not freed while a stage
 * is walking them. The queues and update lists hold ids, not pointers, and resolve them again
 * right before use, because a callback may have changed what exists.
 */
#include "engine/scene/Scene.h"

#include <cmath>

namespace engine {

Scene::Scene(Runtime* runtime, std::string name) : runtime(runtime), name(std::move(name)) {}

Scene::~Scene() {
    DestroyAll();
    // Objects go before systems: component destructors may still reach them.
    objects.clear();
    components.clear();
    systems.clear();
}

GameObject& Scene::CreateObject(std::string objectName, Transform* parent) {
    objects.push_back(std::make_unique<GameObject>(*this, std::move(objectName)));
    // The object sits behind a unique_ptr, so this reference survives later growth of `objects`.
    GameObject& o = *objects.back();
    if (parent) {
        o.transform.parent = parent;
        parent->children.push_back(&o.transform);
        // Under an inactive parent the new object starts inactive, and OnComponentAdded then
        // leaves its components unwoken until it is activated.
        o.activeInHierarchy = parent->GetObject().activeInHierarchy;
    }
    o.everActive = o.activeInHierarchy;
    return o;
}

void Scene::AddSystem(std::unique_ptr<SceneSystem> s, std::type_index type) {
    // A system may be created in the middle of a stage (the first tween started
    // from a trigger callback): append now, put it in its place before the next frame.
    systems.push_back({type, std::move(s)});
    systemsUnsorted = true;
}

template <class Fn>
void Scene::ForEachSystem(Fn&& fn) {
    // Walks by index and rereads the size because a callback may add a system, and the growth
    // would invalidate iterators. A system added this way still gets its turn in the same pass.
    for (std::size_t i = 0; i < systems.size(); ++i) fn(*systems[i].system);
}

// The stored index lets EndFrame clear this component's entry without a search. During loading, or
// when the owner is inactive or being destroyed, the component is registered but not woken.
void Scene::OnComponentAdded(Component& c) {
    c.listIndex = components.size();
    components.push_back(&c);
    if (loadingDepth == 0 && c.owner->activeInHierarchy && !c.owner->destroying) Wake(c);
}

void Scene::Wake(Component& c) {
    if (c.awoken) return;
    // Set before the call, so that a nested attempt to wake the component from inside Awake
    // returns at once.
    c.awoken = true;
    c.Awake();
    // Looked at only after Awake, which may itself have disabled the component or switched its
    // object off.
    if (c.enabled && c.owner->activeInHierarchy) {
        c.OnEnable();
        QueueStart(c);
    }
}

void Scene::QueueStart(Component& c) {
    // Disabling and enabling a component again before its Start must not give it a second queue
    // entry.
    if (c.started || c.startQueued) return;
    c.startQueued = true;
    startQueue.push_back(c.Id());
}

// Gathers the unwoken components of all active objects before waking any, so executionOrder holds
// across the whole batch and not just within one object. Equal orders keep their gathering order:
// 0, -5, 0 wakes the second, then the first, then the third.
void Scene::AwakeBatch(const std::vector<GameObject*>& created) {
    std::vector<Component*> toWake;
    for (GameObject* o : created)
        if (o->activeInHierarchy)
            for (auto& c : o->components)
                if (!c->awoken) toWake.push_back(c.get());
    std::stable_sort(toWake.begin(), toWake.end(),
                     [](const Component* a, const Component* b) { return a->executionOrder < b->executionOrder; });
    std::vector<ObjectId> ids;
    ids.reserve(toWake.size());
    for (Component* c : toWake) ids.push_back(c->Id());
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(Object::Resolve(id))) Wake(*c);
}

// Works in two phases: UpdateActivation first settles the flags of the whole subtree and collects
// who is affected, then the callbacks run, OnDisable before OnEnable before first-time Awake. A
// callback therefore sees the subtree in its new state, not half switched.
void Scene::OnActivationChanged(GameObject& root) {
    bool parentActive = root.transform.parent ? root.transform.parent->GetObject().activeInHierarchy : true;
    // A callback may toggle another object and re-enter this method, so each nesting depth has its
    // own lists. They are held by pointer because a deeper call can grow activationScratch while
    // this one still uses its references.
    if (activationDepth == activationScratch.size()) activationScratch.push_back(std::make_unique<ActivationScratch>());
    ActivationScratch& lists = *activationScratch[activationDepth];
    ++activationDepth;
    // Restores the depth and empties the lists on every way out, including an exception from a
    // callback. Clearing keeps the vectors' capacity for the next use.
    struct Leave {
        Scene& scene;
        ActivationScratch& lists;
        ~Leave() {
            lists.enabled.clear();
            lists.disabled.clear();
            lists.firstActive.clear();
            lists.ids.clear();
            --scene.activationDepth;
        }
    } leave{*this, lists};
    std::vector<Component*>& enabled = lists.enabled;
    std::vector<Component*>& disabled = lists.disabled;
    std::vector<GameObject*>& firstActive = lists.firstActive;
    std::vector<ObjectId>& ids = lists.ids;
    UpdateActivation(root, parentActive, enabled, disabled, firstActive);
    for (Component* c : disabled) ids.push_back(c->Id());
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(Object::Resolve(id))) c->OnDisable();
    ids.clear();
    for (Component* c : enabled) ids.push_back(c->Id());
    for (ObjectId id : ids)
        if (auto* c = static_cast<Component*>(Object::Resolve(id))) {
            c->OnEnable();
            QueueStart(*c);
        }
    if (!firstActive.empty()) AwakeBatch(firstActive);
}

void Scene::UpdateActivation(GameObject& object, bool parentActive, std::vector<Component*>& enabled,
                             std::vector<Component*>& disabled, std::vector<GameObject*>& firstActive) {
    // An object is active only if its parent is and its own switch is on. When a parent is turned
    // on, a child with activeSelf false goes from inactive to inactive and reports nothing.
    bool now = parentActive && object.activeSelf;
    if (now != object.activeInHierarchy) {
        object.activeInHierarchy = now;
        if (now) object.everActive = true;
        for (auto& c : object.components) {
            if (now) {
                if (!c->awoken) {
                    // An object with several unwoken components is listed once, since AwakeBatch
                    // goes through all of its components anyway.
                    if (std::find(firstActive.begin(), firstActive.end(), &object) == firstActive.end())
                        firstActive.push_back(&object);
                } else if (c->enabled) {
                    enabled.push_back(c.get());
                }
            } else if (c->awoken && c->enabled) {
                disabled.push_back(c.get());
            }
        }
    }
    for (Transform* child : object.transform.children)
        UpdateActivation(child->GetObject(), now, enabled, disabled, firstActive);
}

void Scene::Destroy(GameObject& object, double delaySeconds) {
    if (object.destroying) return;
    if (delaySeconds > 0.0) {
        // Until the delay is over the object stays fully alive and unmarked; EndFrame then calls
        // Destroy again without a delay.
        delayedDestroy.push_back({object.Id(), time + delaySeconds});
        return;
    }
    std::vector<GameObject*> subtree;
    CollectSubtree(object, subtree);
    // The mark takes effect at once: lookups and update passes skip the subtree from here on,
    // though its memory lasts until EndFrame. Only the root is queued, as DestroyNow collects the
    // subtree afresh.
    for (GameObject* o : subtree) o->destroying = true;
    pendingDestroy.push_back(object.Id());
}

// The component can still be updated until EndFrame. If it was queued twice, the second id no
// longer resolves there and is skipped.
void Scene::Destroy(Component& component) { pendingComponentDestroy.push_back(component.Id()); }

void Scene::CollectSubtree(GameObject& root, std::vector<GameObject*>& out) {
    out.push_back(&root);
    // `out` doubles as the work queue, starting at the root just appended, so parents come before
    // their children. A with children B and C, and D under B, gives A, B, C, D.
    for (std::size_t i = out.size() - 1; i < out.size(); ++i)
        for (Transform* child : out[i]->transform.children) out.push_back(&child->GetObject());
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects)
        if (o->activeInHierarchy && !o->destroying && o->tag == tag) return o.get();
    return nullptr;
}

void Scene::FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (const auto& o : objects)
        if (o->activeInHierarchy && !o->destroying && o->tag == tag) out.push_back(o.get());
}

// Inactive objects are found too, unlike in the tag lookups. Of several with the same name, the
// earliest in `objects` is returned.
GameObject* Scene::FindByName(std::string_view objectName) const {
    for (const auto& o : objects)
        if (!o->destroying && o->name == objectName) return o.get();
    return nullptr;
}

void Scene::Simulate(double deltaSeconds) {
    // The negated comparison catches NaN as well as negative values, both of which would otherwise
    // spoil the clock for good.
    if (!(deltaSeconds >= 0.0) || !std::isfinite(deltaSeconds)) deltaSeconds = 0.0;
    ++frameCount;
    // With a fixed frame time, time is base + n * dt: no drift over long runs.
    if (deltaSeconds != lastDelta) {
        timeBase = time;
        framesSinceBase = 0;
        lastDelta = deltaSeconds;
    }
    ++framesSinceBase;
    // Three frames of 0.5 from a base of 10 give 11.5. If the next delta is 0.25, 11.5 becomes the
    // new base and time moves to 11.75.
    time = timeBase + static_cast<double>(framesSinceBase) * deltaSeconds;
    deltaTime = deltaSeconds;
    scheduler.SetClock(time, frameCount);
    // Sorting here, outside every stage, keeps entries from shifting under ForEachSystem's index.
    // Systems of equal Order stay in the order they were added.
    if (systemsUnsorted) {
        std::stable_sort(systems.begin(), systems.end(), [](const SystemEntry& a, const SystemEntry& b) {
            return a.system->Order() < b.system->Order();
        });
        systemsUnsorted = false;
    }

    {
        FrameStageScope stage(stageListener, FrameStage::Starts);
        RunStarts();
    }
    // Has no stage scope around it because it opens its own for the two halves of each step.
    RunFixedSteps();
    {
        FrameStageScope stage(stageListener, FrameStage::Input);
        ForEachSystem([&](SceneSystem& s) { s.Input(deltaTime); });
    }
    {
        FrameStageScope stage(stageListener, FrameStage::BeforeUpdate);
        ForEachSystem([&](SceneSystem& s) { s.BeforeUpdate(deltaTime); });
    }
    {
        FrameStageScope stage(stageListener, FrameStage::Update);
        RunHook(updaters, Component::kUpdate);
    }
    {
        FrameStageScope stage(stageListener, FrameStage::Scheduled);
        scheduler.RunDue();
    }
    {
        FrameStageScope stage(stageListener, FrameStage::Animate);
        ForEachSystem([&](SceneSystem& s) { s.Animate(deltaTime); });
    }
    // This scope lasts to the end of the method, so the systems' AfterLateUpdate work is timed as
    // part of LateUpdate.
    FrameStageScope stage(stageListener, FrameStage::LateUpdate);
    RunHook(lateUpdaters, Component::kLateUpdate);
    ForEachSystem([&](SceneSystem& s) { s.AfterLateUpdate(deltaTime); });
}

void Scene::RunStarts() {
    // A Start may create or enable components that queue up in turn; further rounds start those in
    // the same frame. The cap of 16 ends a chain that keeps feeding itself, and the remainder
    // waits for the next frame.
    for (int round = 0; round < 16 && !startQueue.empty(); ++round) {
        // After the swap, callbacks append to startQueue while this round walks startScratch
        // undisturbed.
        startScratch.swap(startQueue);
        startQueue.clear();
        startKeys.clear();
        for (std::size_t i = 0; i < startScratch.size(); ++i) {
            auto* c = static_cast<Component*>(Object::Resolve(startScratch[i]));
            // The queue position breaks ties, which makes the plain sort repeatable: orders 5, 0,
            // 5 run as positions 1, 0, 2. The order 0 for a vanished component is a filler, as the
            // loop below skips it.
            startKeys.push_back({c ? c->executionOrder : 0, static_cast<std::uint32_t>(i), startScratch[i]});
        }
        std::sort(startKeys.begin(), startKeys.end(), [](const StartKey& a, const StartKey& b) {
            return a.order != b.order ? a.order < b.order : a.position < b.position;
        });
        for (std::size_t i = 0; i < startKeys.size(); ++i) startScratch[i] = startKeys[i].id;
        for (ObjectId id : startScratch) {
            auto* c = static_cast<Component*>(Object::Resolve(id));
            if (!c || c->started) continue;
            // Cleared before the checks below, so a component that is disabled right now can be
            // queued again when it is next enabled.
            c->startQueued = false;
            if (!c->enabled || !c->owner->activeInHierarchy || c->owner->destroying) continue;
            c->started = true;
            // Joins all three lists without knowing which hooks the component uses; RunHook drops
            // it from a list once the matching skippedHooks bit is set.
            updaters.push_back(id);
            lateUpdaters.push_back(id);
            fixedUpdaters.push_back(id);
            c->Start();
        }
        startScratch.clear();
    }
}

void Scene::RunHook(std::vector<ObjectId>& list, std::uint8_t hook) {
    // Components added while the list runs wait for the next pass; those that
    // are gone, or turned out not to use the hook, leave the list for good.
    const std::size_t count = list.size();
    // Survivors are packed towards the front during the walk. `kept` never passes `i`, so no
    // unread entry is overwritten.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ObjectId id = list[i];
        auto* c = static_cast<Component*>(Object::Resolve(id));
        if (!c || (c->skippedHooks & hook)) continue;
        // Kept before the check below: a disabled or inactive component misses this pass but holds
        // its place for later ones.
        list[kept++] = id;
        if (!c->enabled || !c->owner->activeInHierarchy || c->owner->destroying) continue;
        switch (hook) {
            case Component::kUpdate: c->Update(); break;
            case Component::kLateUpdate: c->LateUpdate(); break;
            default: c->FixedUpdate(); break;
        }
    }
    // Keep what was appended during the pass, behind the survivors.
    if (kept != count) {
        // With 5 entries at the start, 3 kept and 2 appended, entries 5 and 6 move to 3 and 4 and
        // the list shrinks from 7 to 5.
        std::move(list.begin() + static_cast<std::ptrdiff_t>(count), list.end(),
                  list.begin() + static_cast<std::ptrdiff_t>(kept));
        list.resize(kept + (list.size() - count));
    }
}

void Scene::RunFixedSteps() {
    fixedAccumulator += deltaTime;
    int steps = 0;
    // The small tolerance keeps rounding error from pushing a step that is due into the next
    // frame.
    while (fixedAccumulator >= kFixedDeltaTime - 1e-9) {
        fixedAccumulator -= kFixedDeltaTime;
        // Going on instead of breaking out lets the loop drain the accumulator. With a limit of 4
        // and 7 steps owed, 4 run, 3 are discarded, and no backlog reaches the next frame.
        if (++steps > maxFixedStepsPerFrame) continue;  // drop what a long hitch left over
        ++fixedStepCount;
        inFixedStep = true;
        {
            FrameStageScope stage(stageListener, FrameStage::FixedUpdate);
            RunHook(fixedUpdaters, Component::kFixedUpdate);
        }
        {
            FrameStageScope stage(stageListener, FrameStage::FixedStep);
            ForEachSystem([&](SceneSystem& s) { s.FixedStep(kFixedDeltaTime); });
        }
        inFixedStep = false;
    }
    // A step taken within the tolerance can leave a remainder just below zero.
    if (fixedAccumulator < 0.0) fixedAccumulator = 0.0;
}

// The order matters: delayed destroys that are due become ordinary ones first, so they finish in
// this same call. Components go next, then whole objects, then the lists are compacted, so that
// the systems' EndOfFrame sees no leftovers.
void Scene::EndFrame() {
    FrameStageScope stage(stageListener, FrameStage::EndOfFrame);
    if (!delayedDestroy.empty()) {
        std::vector<ObjectId> due;
        delayedDestroy.erase(std::remove_if(delayedDestroy.begin(), delayedDestroy.end(),
                                            [&](const DelayedDestroy& d) {
                                                if (!Object::Resolve(d.object)) return true;
                                                if (d.due > time + Scheduler::kEpsilon) return false;
                                                due.push_back(d.object);
                                                return true;
                                            }),
                             delayedDestroy.end());
        for (ObjectId id : due)
            if (auto* o = static_cast<GameObject*>(Object::Resolve(id))) Destroy(*o);
    }

    // OnDisable and OnDestroy may ask for more components to be destroyed. Swapping the list out
    // keeps the walk steady, and the outer loop picks up the new requests.
    while (!pendingComponentDestroy.empty()) {
        std::vector<ObjectId> list;
        list.swap(pendingComponentDestroy);
        for (ObjectId id : list) {
            auto* c = static_cast<Component*>(Object::Resolve(id));
            if (!c) continue;
            GameObject& owner = *c->owner;
            if (c->awoken && c->enabled && owner.activeInHierarchy) c->OnDisable();
            if (c->awoken) c->OnDestroy();
            // Nulled and not erased, because erasing would shift the later components and make
            // their listIndex wrong. The gaps are closed further down.
            components[c->listIndex] = nullptr;
            componentsRemoved = true;
            auto& vec = owner.components;
            vec.erase(std::remove_if(vec.begin(), vec.end(), [c](const auto& p) { return p.get() == c; }), vec.end());
        }
    }

    bool removedObjects = false;
    // Objects that callbacks destroy here are handled in another round, but a single component
    // destroyed from such a callback waits for the next EndFrame.
    while (!pendingDestroy.empty()) {
        std::vector<ObjectId> list;
        list.swap(pendingDestroy);
        // A child queued separately from its parent still resolves after the parent's turn, as its
        // memory goes only in the erase below. The `removed` flag keeps it from being destroyed
        // twice.
        for (ObjectId id : list)
            if (auto* o = static_cast<GameObject*>(Object::Resolve(id)); o && !o->removed) {
                DestroyNow(*o);
                removedObjects = true;
            }
    }
    if (removedObjects) {
        objects.erase(std::remove_if(objects.begin(), objects.end(),
                                     [](const std::unique_ptr<GameObject>& o) { return o->removed; }),
                      objects.end());
    }
    if (componentsRemoved) {
        components.erase(std::remove(components.begin(), components.end(), nullptr), components.end());
        // Closing the gaps moved the components, so each needs its new position before the next
        // removal relies on it.
        for (std::size_t i = 0; i < components.size(); ++i) components[i]->listIndex = i;
        componentsRemoved = false;
    }
    ForEachSystem([&](SceneSystem& s) { s.EndOfFrame(); });
}

void Scene::DestroyNow(GameObject& root) {
    std::vector<GameObject*> subtree;
    CollectSubtree(root, subtree);
    std::vector<ObjectId> ids;
    for (GameObject* o : subtree) {
        o->destroying = true;
        for (auto& c : o->components) ids.push_back(c->Id());
    }
    // Every callback in the subtree runs before any component is freed, so an OnDestroy can still
    // reach its neighbours, parents and children.
    for (ObjectId id : ids) {
        auto* c = static_cast<Component*>(Object::Resolve(id));
        if (!c) continue;
        if (c->awoken && c->enabled && c->owner->activeInHierarchy) c->OnDisable();
        if (c->awoken) c->OnDestroy();
    }
    // Only the root is unlinked; links inside the subtree disappear together with its objects.
    if (Transform* p = root.transform.parent) {
        auto& siblings = p->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &root.transform), siblings.end());
        root.transform.parent = nullptr;
        root.transform.MarkDirty();
    }
    for (GameObject* o : subtree) {
        for (auto& c : o->components) {
            components[c->listIndex] = nullptr;
            componentsRemoved = true;
        }
        o->components.clear();  // components go first: their destructors may read the object
        o->removed = true;  // taken out of `objects` once this pass is over
    }
}

// Runs OnDestroy on every woken component while all of them still exist, and only then frees them.
// OnDisable is not called on this path. The objects themselves stay for the destructor to clear.
void Scene::DestroyAll() {
    tearingDown = true;
    for (auto& o : objects) o->destroying = true;
    std::vector<ObjectId> ids;
    for (Component* c : components)
        if (c) ids.push_back(c->Id());
    for (ObjectId id : ids) {
        auto* c = static_cast<Component*>(Object::Resolve(id));
        if (c && c->awoken) c->OnDestroy();
    }
    for (auto& o : objects) o->components.clear();
    components.clear();
}

void Scene::RunFor(double seconds, double deltaSeconds) {
    // Rounds to the nearest whole number of frames, so division error cannot lose one: 1.0 second
    // at 0.3 runs 3 frames. The delta must be above zero.
    auto frames = static_cast<std::uint64_t>(std::llround(seconds / deltaSeconds));
    for (std::uint64_t i = 0; i < frames; ++i) Frame(deltaSeconds);
}

}  // namespace engine
