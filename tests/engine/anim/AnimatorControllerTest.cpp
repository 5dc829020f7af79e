// Animation controllers in content: a scene file configures an Animator, and
// every mistake in a controller is a load error that says where it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneFile.h"

namespace {

using engine::Animator;
using engine::ContentError;
using engine::Json;

// The constructor of this namespace-scope object runs during static initialisation, before the
// tests run, so the type name "Animator" is already registered when a scene text below is loaded.
struct Register {
    Register() { engine::RegisterAnimComponents(); }
} registerOnce;

// The resources object that LoadScene asks for, rooted at a temp path that nothing here creates,
// since the scenes in these tests name no asset. As a function-local static it is built on the
// first call and shared by both tests.
engine::Resources& NoContent() {
    static engine::Resources resources(std::filesystem::temp_directory_path() / "sushiya-anim-test-none");
    return resources;
}

// Loads a controller from scene text and then runs it, so the test covers the parsed values and
// their effect. The kind of a parameter follows from its JSON value: false makes a bool, "trigger"
// a trigger and 1.5 a float.
TEST(AnimatorContent, SceneFileConfiguresTheAnimator) {
    engine::Scene scene;
    engine::SceneFile::LoadScene(scene, Json::parse(R"({"objects": [{"name": "Customer", "components": [
        {"type": "Animator", "keepStateOnDisable": true, "controller": {
          "parameters": {"walk": false, "eat": false, "engry": "trigger", "pace": 1.5},
          "states": {"Idle": {"length": 2, "loop": true},
                     "Walk": {"length": 0.8, "loop": true, "speedParameter": "pace"}},
          "defaultState": "Idle",
          "transitions": [{"from": "Idle", "to": "Walk", "when": {"walk": true, "pace": {">": 1}}}]}}]}]})"),
                                 "customer.json", NoContent());
    engine::GameObject* customer = scene.FindByName("Customer");
    ASSERT_NE(customer, nullptr);
    auto* animator = customer->GetComponent<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_TRUE(animator->keepStateOnDisable);
    EXPECT_FLOAT_EQ(animator->GetFloat("pace"), 1.5f) << "float default";
    // The first frame only enters the default state Idle. The transition to Walk also needs pace
    // above 1, which the default 1.5 meets, so setting the bool is enough.
    scene.Frame(1.0 / 120);
    animator->SetBool("walk", true);
    scene.Frame(1.0 / 120);
    EXPECT_EQ(animator->CurrentState(), "Walk");
    // Walk was entered at time 0 in the frame before. Forty frames are 0.333 s, times pace 1.5
    // gives 0.5 s, which is still inside the 0.8 s clip, so no loop wrap affects the result.
    for (int i = 0; i < 40; ++i) scene.Frame(1.0 / 120);
    EXPECT_NEAR(animator->StateTime(), 40 / 120.0 * 1.5, 1e-9) << "the speed parameter scales the playhead";
}

// Each row holds one broken controller and the fragments its error has to contain. Checking
// fragments instead of whole messages leaves the wording free to change.
TEST(AnimatorContent, MistakesSayWhere) {
    struct Case {
        const char* controller;
        std::vector<std::string> mustSay;
    };
    // States are named, while events and transitions are counted from 0: the event at 0.6 s in a
    // 0.5 s clip is the second one, so its message says "event 1". The value 1e39 fits a double
    // but exceeds the largest float, about 3.4e38, so it parses as JSON and has to be rejected by
    // the controller's own range check.
    const Case cases[] = {
        {R"({"states": {"Idle": {"length": 1}}})", {"defaultState"}},
        {R"({"states": {"Idle": {"length": 0}}, "defaultState": "Idle"})", {"state 'Idle'", "length"}},
        {R"({"states": {"Idle": {"length": 1, "lop": true}}, "defaultState": "Idle"})", {"state 'Idle'", "'lop'"}},
        {R"({"states": {"Idle": {"length": 1}}, "defaultState": "Idel"})", {"no state 'Idel'"}},
        {R"({"parameters": {"Walk": "yes"}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle"})",
         {"parameter 'Walk'", "trigger"}},
        {R"({"states": {"Cut": {"length": 0.5, "events": [{"time": 0.1, "call": "A"}, {"time": 0.6, "call": "B"}]}},
            "defaultState": "Cut"})",
         {"state 'Cut'", "event 1", "outside the clip"}},
        {R"({"states": {"Cut": {"length": 0.5, "events": [{"time": 0.1}]}}, "defaultState": "Cut"})",
         {"event 0", "call"}},
        {R"({"states": {"Cut": {"length": 0.5, "events": [{"time": 0.1, "normalizedTime": 0.2, "call": "A"}]}},
            "defaultState": "Cut"})",
         {"exactly one"}},
        {R"({"parameters": {"Walk": false}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Run", "when": {"Walk": true}}]})",
         {"transition 0", "no state 'Run'"}},
        {R"({"parameters": {"Walk": false}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Idle", "when": {"Wlak": true}}]})",
         {"transition 0", "'Wlak'", "no such parameter"}},
        {R"({"parameters": {"go": "trigger"}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Idle", "when": {"go": false}}]})",
         {"'go'", "trigger"}},
        {R"({"parameters": {"speed": 0.0}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Idle", "when": {"speed": true}}]})",
         {"'speed'", "{\">\": x}"}},
        {R"({"states": {"Idle": {"length": 1}, "Walk": {"length": 1}}, "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Walk"}]})",
         {"transition 0", "exitTime"}},
        {R"({"states": {"any": {"length": 1}}, "defaultState": "any"})", {"reserved"}},
        // Numbers a float cannot hold.
        {R"({"parameters": {"speed": 1e39}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle"})",
         {"parameter 'speed'", "beyond the range of a float"}},
        {R"({"states": {"Idle": {"length": 1, "speed": 1e300}}, "defaultState": "Idle"})",
         {"state 'Idle'", "'speed'", "beyond the range"}},
        {R"({"parameters": {"speed": 0.0}, "states": {"Idle": {"length": 1}}, "defaultState": "Idle",
            "transitions": [{"from": "Idle", "to": "Idle", "when": {"speed": {">": -1e40}}}]})",
         {"transition 0", "'>'", "beyond the range"}},
    };
    for (const Case& c : cases) {
        // A fresh scene for each row, so that objects from an aborted load cannot affect the next
        // one.
        engine::Scene scene;
        // The controller text is spliced in as the last field of the component; the tail closes
        // the component, its list, the object, its list and the root.
        const std::string file = std::string(R"({"objects": [{"name": "Chef", "components": [{"type": "Animator", "controller": )") +
                                 c.controller + "}]}]}";
        // A load that succeeds is the failure here. Only ContentError is caught, so another
        // exception type would leave the loop and fail the test as well.
        try {
            engine::SceneFile::LoadScene(scene, Json::parse(file), "kitchen.json", NoContent());
            ADD_FAILURE() << "loaded: " << c.controller;
        } catch (const ContentError& e) {
            const std::string message = e.what();
            for (const std::string& part : c.mustSay)
                EXPECT_NE(message.find(part), std::string::npos) << "'" << message << "' should say " << part;
            // Whatever the mistake, the message also has to lead to the file, the object and the
            // field.
            for (const char* place : {"kitchen.json", "'Chef'", "'controller'"})
                EXPECT_NE(message.find(place), std::string::npos) << "'" << message << "' should say " << place;
        }
    }
}

}  // namespace
