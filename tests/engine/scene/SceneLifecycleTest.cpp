// Lifecycle of objects and components as the game relies on it: hooks in
// frame order, first activation before the first frame, deferred destroys
// and references that read as gone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FrameStages.h"
#include "engine/scene/Scene.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Scene;

// Takes one entry per hook or system call, in the order they happen, from Probe, StageProbe and
// StageLog. A test drives a scene and compares the list with the expected sequence, so a call too
// many fails as surely as one out of order. Tests clear it midway to leave out the entries of
// their setup.
std::vector<std::string> gLog;

// Logs its label and the hook's name, as in "p.awake", so the entries of several probes can be
// told apart.
class Probe : public engine::Component {
public:
    // In the initialiser the parameter hides the member, so the move takes from the argument.
    explicit Probe(std::string label = "p") : label(std::move(label)) {}
    std::string label;
    void Awake() override { gLog.push_back(label + ".awake"); }
    void OnEnable() override { gLog.push_back(label + ".enable"); }
    void Start() override { gLog.push_back(label + ".start"); }
    void Update() override { gLog.push_back(label + ".update"); }
    void LateUpdate() override { gLog.push_back(label + ".late"); }
    void FixedUpdate() override { gLog.push_back(label + ".fixed"); }
    void OnDisable() override { gLog.push_back(label + ".disable"); }
    void OnDestroy() override { gLog.push_back(label + ".destroy"); }
    // Not a hook of the engine: it runs only when asked for by name through Invoke.
    void Tick() { gLog.push_back(label + ".invoke"); }
};

// Marks where the scene's systems run between the component hooks. The entries are named for the
// work expected at that point, so FixedStep logs "sys.physics" and Animate logs "sys.tweens".
class StageProbe : public engine::SceneSystem {
public:
    explicit StageProbe(Scene& s) : SceneSystem(s) {}
    void FixedStep(double) override { gLog.push_back("sys.physics"); }
    void Input(double) override { gLog.push_back("sys.input"); }
    void Animate(double) override { gLog.push_back("sys.tweens"); }
};

struct Register {
    // Invoke takes the method as a string, so Tick has to be registered under that name. No fields
    // are needed, as these tests add the probe in code.
    Register() { engine::ComponentRegistry::Global().Add<Probe>("LifecycleProbe").Method("Tick", &Probe::Tick); }
} registerOnce;

class SceneLifecycle : public ::testing::Test {
protected:
    void SetUp() override { gLog.clear(); }
    // About 0.0083 s, shorter than a physics step of 0.02 s, so a single such frame in a new scene
    // runs no fixed step and the expected lists stay short.
    static constexpr double kFrame = 1.0 / 120.0;
};

TEST_F(SceneLifecycle, OneFrameRunsTheStagesInOrder) {
    Scene scene;
    // Called for its effect: the scene has to hold the system before the frame runs.
    scene.System<StageProbe>();
    auto& probe = scene.CreateObject("a").AddComponent<Probe>();
    // A delay of zero still does not call Tick at once; it waits for its place in the frame, after
    // Update.
    probe.Invoke("Tick", 0.0);
    // Awake and OnEnable run inside AddComponent on an active object, while Start waits for the
    // next frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{"p.awake", "p.enable"}));
    gLog.clear();
    // 0.025 s: one physics step falls into this frame.
    scene.Frame(0.025);
    EXPECT_EQ(gLog, (std::vector<std::string>{"p.start", "p.fixed", "sys.physics", "sys.input", "p.update",
                                              "p.invoke", "sys.tweens", "p.late"}));
}

// Logs stage brackets among the hooks, so each hook must fall inside its own stage.
class StageLog : public engine::FrameStageListener {
public:
    void StageBegin(engine::FrameStage s) override { gLog.push_back("[" + Name(s)); }
    void StageEnd(engine::FrameStage s) override { gLog.push_back(Name(s) + "]"); }
    // The enum value is used as the index, so the names must follow the order of the FrameStage
    // enumerators without gaps. Adding or moving a stage there means changing this list as well.
    static std::string Name(engine::FrameStage s) {
        static const char* const names[] = {"starts", "fixed", "step", "input", "before", "update",
                                            "scheduled", "animate", "late", "end", "commit"};
        return names[static_cast<int>(s)];
    }
};

TEST_F(SceneLifecycle, StageListenerBracketsEachStageAndCanBeTurnedOff) {
    Scene scene;
    scene.System<StageProbe>();
    auto& probe = scene.CreateObject("a").AddComponent<Probe>();
    probe.Invoke("Tick", 0.0);
    StageLog log;
    // The scene is given the address of a local object that is destroyed before the scene, so the
    // listener is taken off again further down.
    scene.SetStageListener(&log);
    gLog.clear();
    // 0.045 s: two physics steps fall into this frame, each bracketed.
    scene.Frame(0.045);
    // Fixed hooks and the physics step alternate within a frame; the two fixed passes are not run
    // together. The stages before and end are announced though nothing is logged in them, and
    // commit is not expected in this frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{
                        "[starts", "p.start", "starts]",                                 //
                        "[fixed", "p.fixed", "fixed]", "[step", "sys.physics", "step]",  //
                        "[fixed", "p.fixed", "fixed]", "[step", "sys.physics", "step]",  //
                        "[input", "sys.input", "input]", "[before", "before]",           //
                        "[update", "p.update", "update]", "[scheduled", "p.invoke", "scheduled]",
                        "[animate", "sys.tweens", "animate]", "[late", "p.late", "late]",  //
                        "[end", "end]"}));
    scene.SetStageListener(nullptr);
    gLog.clear();
    scene.Frame(kFrame);
    // No brackets and no physics: the last frame used 0.04 of its 0.045 s, and the remaining 0.005
    // plus 0.0083 stays below 0.02.
    EXPECT_EQ(gLog, (std::vector<std::string>{"sys.input", "p.update", "sys.tweens", "p.late"}));
}

TEST_F(SceneLifecycle, PhysicsStepsFollowGameTimeNotFrames) {
    Scene scene;
    // One second in 120 frames must give 50 steps of 0.02 s, although 120 is no multiple of 50.
    // The time is compared with a tolerance because it is a sum of rounded frame lengths.
    scene.RunFor(1.0, kFrame);
    EXPECT_EQ(scene.FrameCount(), 120u);
    EXPECT_EQ(scene.FixedStepCount(), 50u);
    EXPECT_NEAR(scene.Time(), 1.0, 1e-9);
}

TEST_F(SceneLifecycle, InactiveObjectWakesOnFirstActivation) {
    Scene scene;
    GameObject& parent = scene.CreateObject("parent");
    // Switched off before the child exists, so the probe is added where it is not active and even
    // Awake is held back.
    parent.SetActive(false);
    GameObject& child = scene.CreateObject("child", &parent.GetTransform());
    child.AddComponent<Probe>();
    scene.Frame(kFrame);
    EXPECT_TRUE(gLog.empty()) << "nothing runs below an inactive parent";
    parent.SetActive(true);
    // Both hooks run within SetActive, before any further frame.
    EXPECT_EQ(gLog, (std::vector<std::string>{"p.awake", "p.enable"}));
    scene.Frame(kFrame);
    // Entries 0 and 1 are the two from the activation, so Start is the first thing the frame adds.
    EXPECT_EQ(gLog[2], "p.start");
    EXPECT_EQ(gLog[3], "p.update");
    gLog.clear();
    parent.SetActive(false);
    scene.Frame(kFrame);
    // Switching off calls OnDisable only; the object is not destroyed, and the frame that follows
    // adds nothing.
    EXPECT_EQ(gLog, (std::vector<std::string>{"p.disable"}));
}

TEST_F(SceneLifecycle, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : engine::Component {
        void Update() override {
            // Without this guard the second frame would create another object and its entries
            // would mix with the first one's.
            if (done) return;
            done = true;
            GetScene().CreateObject("late").AddComponent<Probe>("q");
        }
        bool done = false;
    };
    Scene scene;
    scene.CreateObject("spawner").AddComponent<Spawner>();
    // The new object appears during Update, when the starts of this frame are over. This frame
    // therefore logs only q.awake and q.enable; the next one adds start, update and late, with no
    // stray q.late in between.
    scene.Frame(kFrame);
    scene.Frame(kFrame);
    EXPECT_EQ(gLog, (std::vector<std::string>{"q.awake", "q.enable", "q.start", "q.update", "q.late"}));
}

TEST_F(SceneLifecycle, DestroyIsDeferredAndReferencesReadAsGone) {
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& child = scene.CreateObject("child", &root.GetTransform());
    auto& probe = child.AddComponent<Probe>();
    Ref<GameObject> rootRef = &root;
    Ref<Probe> probeRef = &probe;
    // Lets Start and the first update pass, so that after the clear the log holds nothing but the
    // teardown.
    scene.Frame(kFrame);
    gLog.clear();

    scene.Destroy(root);
    scene.Destroy(root);  // twice is harmless
    // Code later in the same frame still finds the doomed object.
    ASSERT_TRUE(rootRef);
    EXPECT_TRUE(rootRef->IsDestroying());
    // The object stays fully usable until the frame ends, so code holding a reference need not
    // check for a pending destroy.
    rootRef->GetTransform().SetPosition({1, 2, 3});
    // Lookups already leave the object out, while references held from before still reach it.
    EXPECT_EQ(scene.FindByName("root"), nullptr);
    // Carries out the pending destroys without running another frame, which would add further
    // entries.
    scene.EndFrame();
    EXPECT_FALSE(rootRef);
    EXPECT_FALSE(probeRef) << "children go with their parent";
    // One pair of entries shows that the second Destroy had no effect of its own.
    EXPECT_EQ(gLog, (std::vector<std::string>{"p.disable", "p.destroy"}));
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(SceneLifecycle, DestroyAfterDelay) {
    Scene scene;
    Ref<GameObject> fx = &scene.CreateObject("fx");
    scene.Destroy(*fx, 2.0);
    // 199 frames of 0.01 s bring the game time to 1.99, short of the delay; the single frame below
    // reaches 2.0.
    scene.RunFor(1.99, 1.0 / 100.0);
    EXPECT_TRUE(fx);
    scene.RunFor(0.01, 1.0 / 100.0);
    EXPECT_FALSE(fx);
}

TEST_F(SceneLifecycle, ReparentingKeepsOrResetsWorldPlacement) {
    Scene scene;
    GameObject& lift = scene.CreateObject("lift");
    lift.GetTransform().SetPosition({0, -10, 5});
    // The turn makes the test strict: to stay at (1, 0, 5) in the world, the player needs the
    // local position (0, 10, 1), which subtracting the lift's position alone would not give.
    lift.GetTransform().SetEulerAngles({0, 90, 0});
    GameObject& player = scene.CreateObject("player");
    player.GetTransform().SetPosition({1, 0, 5});

    player.GetTransform().SetParent(&lift.GetTransform(), true);
    glm::vec3 p = player.GetTransform().Position();
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 5, 1e-5);

    // Setting the present parent again is allowed. Detaching then keeps the world placement, and
    // false in the next call attaches without keeping it.
    player.GetTransform().SetParent(&lift.GetTransform(), true);
    player.GetTransform().SetParent(nullptr, true);
    player.GetTransform().SetParent(&lift.GetTransform(), false);
    player.GetTransform().SetLocalPosition({0, 0, 0});
    p = player.GetTransform().Position();
    // A local position of zero puts the player at the lift's own origin, at a height of -10.
    EXPECT_NEAR(p.y, -10, 1e-5);
    // Moving the parent carries the child.
    lift.GetTransform().SetPosition({0, 0, 5});
    EXPECT_NEAR(player.GetTransform().Position().y, 0, 1e-5);
}

TEST_F(SceneLifecycle, TransformAxesAndEulerAngles) {
    struct Case {
        glm::vec3 euler;
        glm::vec3 forward;
    };
    // Angles are in degrees. Forward is (sin y * cos x, -sin x, cos y * cos x), so a positive x
    // looks down. For 30 and 45 that gives 0.866 * 0.7071 = 0.6124 on both sides and -0.5 for the
    // height.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 1}},  {{0, 90, 0}, {1, 0, 0}},  {{0, -90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}}, {{0, 180, 0}, {0, 0, -1}}, {{30, 45, 0}, {0.6124f, -0.5f, 0.6124f}},
    };
    Scene scene;
    auto& t = scene.CreateObject("t").GetTransform();
    for (const Case& c : cases) {
        t.SetEulerAngles(c.euler);
        glm::vec3 f = t.Forward();
        EXPECT_NEAR(f.x, c.forward.x, 1e-3) << c.euler.x << "," << c.euler.y;
        EXPECT_NEAR(f.y, c.forward.y, 1e-3) << c.euler.x << "," << c.euler.y;
        EXPECT_NEAR(f.z, c.forward.z, 1e-3) << c.euler.x << "," << c.euler.y;
        // The angles read back describe the same rotation.
        glm::quat again = engine::Transform::FromEuler(t.EulerAngles());
        // A quaternion and its negative are the same rotation, hence the absolute value. Rotations
        // are compared and not angles, because at 90 degrees about x several sets of angles
        // describe one rotation.
        EXPECT_NEAR(std::abs(glm::dot(again, t.Rotation())), 1.0f, 1e-4);
    }
    t.SetPosition({0, 0, 0});
    t.LookAt({3, 0, 3});
    // The target lies equally far along x and z, which is a turn of 45 degrees.
    EXPECT_NEAR(t.EulerAngles().y, 45.0f, 1e-3);
}

TEST_F(SceneLifecycle, LookupsSkipInactiveAndDoomedObjects) {
    Scene scene;
    GameObject& a = scene.CreateObject("a");
    a.SetTag("Player");
    GameObject& b = scene.CreateObject("b");
    b.SetTag("Player");
    // Both objects match, and the one created first is returned.
    EXPECT_EQ(scene.FindWithTag("Player"), &a);
    a.SetActive(false);
    EXPECT_EQ(scene.FindWithTag("Player"), &b);
    scene.Destroy(b);
    // b still exists until the frame ends but is no longer found, and a is inactive, so nothing is
    // left.
    EXPECT_EQ(scene.FindWithTag("Player"), nullptr);
    std::vector<GameObject*> all;
    scene.FindAllWithTag("Player", all);
    EXPECT_TRUE(all.empty());
}

}  // namespace
