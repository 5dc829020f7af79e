/*
 * Makes the belt component types known to the engine's global component registry under string
 * names. Each entry ties a type name to its fields, and for some types to methods, through member
 * pointers, so a string used elsewhere must match the one given here exactly. A local flag lets
 * the body run once.
 */
#include "game/dining/BeltRegistration.h"

#include "engine/scene/ComponentRegistry.h"
#include "game/dining/BeltPath.h"
#include "game/dining/ExtrudeConveyorWizard.h"
#include "game/dining/ExtrudedConveyor.h"
#include "game/dining/LinearConveyor.h"
#include "game/dining/RadialConveyor.h"

namespace game {

void RegisterBeltComponents() {
    // The flag outlives the call, so a second call returns before it can add the same type names
    // to the registry again.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = engine::ComponentRegistry::Global();
    // BeltPath lists its own fields in its static Register; the four types below are listed here,
    // so a new field of theirs needs a line in this function.
    BeltPath::Register(r);
    r.Add<LinearConveyor>("LinearConveyor")
        .Field("distance", &LinearConveyor::distance)
        .Field("instancedMaterial", &LinearConveyor::instancedMaterial)
        .Field("speed", &LinearConveyor::speed)
        .Method("RefreshReferences", &LinearConveyor::RefreshReferences);
    r.Add<RadialConveyor>("RadialConveyor")
        .Field("instancedMaterial", &RadialConveyor::instancedMaterial)
        .Field("angleAxis", &RadialConveyor::angleAxis)
        .Field("radius", &RadialConveyor::radius)
        .Field("distance", &RadialConveyor::distance)
        .Field("angle", &RadialConveyor::angle)
        .Field("speed", &RadialConveyor::speed)
        .Method("RefreshReferences", &RadialConveyor::RefreshReferences);
    r.Add<ExtrudedConveyor>("ExtrudedConveyor")
        .Field("conveyorLength", &ExtrudedConveyor::conveyorLength)
        .Field("conveyorRadius", &ExtrudedConveyor::conveyorRadius)
        .Field("progress", &ExtrudedConveyor::progress)
        .Field("speed", &ExtrudedConveyor::speed)
        .Field("dynamicMode", &ExtrudedConveyor::dynamicMode);
    r.Add<ExtrudeConveyorWizard>("ExtrudeConveyorWizard")
        .Field("flapPrefab", &ExtrudeConveyorWizard::flapPrefab)
        .Field("numberOfObjs", &ExtrudeConveyorWizard::numberOfObjs)
        .Field("length", &ExtrudeConveyorWizard::length)
        .Field("radius", &ExtrudeConveyorWizard::radius)
        .Field("speed", &ExtrudeConveyorWizard::speed)
        .Method("Generate", &ExtrudeConveyorWizard::Generate)
        .Method("Clear", &ExtrudeConveyorWizard::Clear);
}

}  // namespace game
