/*
 * Rebuilds the ring of slats under this object: Generate empties it through Clear, then gives each
 * new pivot a copy of the prefab and an ExtrudedConveyor, which moves the pivot from then on.
 */
#include "game/dining/ExtrudeConveyorWizard.h"

#include <cstdio>

#include "engine/scene/Scene.h"
#include "game/dining/ExtrudedConveyor.h"
#include "game/core/Problems.h"

namespace game {

void ExtrudeConveyorWizard::Generate() {
    if (!flapPrefab) {
        ReportProblem("ExtrudeConveyorWizard '" + GetObject().Name() + "': Need a Flap Prefab (flapPrefab)");
        return;
    }
    Clear();
    engine::Scene& scene = GetScene();
    for (int i = 0; i < numberOfObjs; ++i) {
        engine::GameObject& offset = scene.CreateObject("offset", &GetTransform());
        engine::GameObject& flap = scene.Instantiate(*flapPrefab, &offset.GetTransform());
        flap.GetTransform().SetLocalPosition({0, radius, 0});
        flap.GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
        auto& slat = offset.AddComponent<ExtrudedConveyor>();
        slat.conveyorLength = length;
        slat.conveyorRadius = radius;
        slat.speed = speed;
        // Spreads the slats evenly: 4 of them start at 0, 0.25, 0.5 and 0.75. Without the casts,
        // integer division would give 0 for each.
        slat.progress = static_cast<float>(i) / static_cast<float>(numberOfObjs);
        // Must come before PositionHandler, which reads the cutoffs and end points computed here.
        slat.UpdateTransform();
        slat.PositionHandler();
    }
}

void ExtrudeConveyorWizard::Clear() {
    // "At once": detach now so a Generate in the same frame starts from an empty ring.
    engine::Transform& t = GetTransform();
    // Every child goes, whoever made it; detaching is what lowers ChildCount and ends the loop.
    while (t.ChildCount() > 0) {
        engine::GameObject& child = t.Child(0)->GetObject();
        child.GetTransform().SetParent(nullptr, true);
        GetScene().Destroy(child);
    }
}

}  // namespace game
