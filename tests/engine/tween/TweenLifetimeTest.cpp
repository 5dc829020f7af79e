// Tweens end with what they belong to: their target, their owner component,
// their link and their scene, always without running callbacks late. Also
// callbacks that end tweens mid-step, KillTweensOf, and frames that create no
// tween allocating nothing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "TweenTestScene.h"

namespace {

// Tweens are started, something they depend on is destroyed, killed or completed, and further
// frames then show that nothing moves and no callback runs late. An object passed to
// Scene::Destroy lives until the end of the next frame, so tests step one frame before expecting
// its tweens to be gone. The global allocation functions are replaced for the whole program, but
// they count just while the last test has the flag raised around its measured frames.
long gAllocations = 0;
// Kept false outside the measured frames, so that allocations by the test framework and by the
// scene setup stay out of the count. Both variables are plain, so the count assumes that a single
// thread allocates meanwhile.
bool gCounting = false;

}  // namespace

// Counts heap allocations while a test asks for it. Every plain form is
// replaced, so each allocation is freed by its own kind of release.
// The replacements pair malloc with free on purpose; the optimiser cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    if (gCounting) ++gAllocations;
    // A request for zero bytes must still yield a unique non-null pointer, which malloc(0) does
    // not promise, so one byte is asked for instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    // Plain new reports failure by throwing; returning null would let callers construct an object
    // at address zero.
    throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array counts as one
// allocation and not two.
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    // This form is noexcept and returns null on failure, so it calls malloc directly and does not
    // go through the throwing version.
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
// The compiler may call the sized forms when it knows the size. They must release memory in the
// same way as the unsized ones, and free needs no size.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using engine::Ease;
using engine::GameObject;
using engine::Scene;
using engine::Sequence;
using engine::Tween;
using engine::TweenSystem;
using tweentest::Frames;

struct Counts {
    int updates = 0, completions = 0;
};

TEST(TweenLifetime, ATweenEndsSilentlyWithItsTarget) {
    using Make = Tween (*)(GameObject&);
    // One entry for each way to animate the plate, because ending with the target must not depend
    // on the kind. The delayed entry waits 2 s, so its target disappears before it has ever
    // started.
    const std::pair<const char*, Make> kinds[] = {
        {"Move", [](GameObject& g) { return Tween::Move(g, {5, 0, 0}, 1.0); }},
        {"LocalMove", [](GameObject& g) { return Tween::LocalMove(g, {5, 0, 0}, 1.0); }},
        {"LocalMoveY", [](GameObject& g) { return Tween::LocalMoveY(g, 5.0f, 1.0); }},
        {"Scale", [](GameObject& g) { return Tween::Scale(g, 5.0f, 1.0); }},
        {"LocalRotate", [](GameObject& g) { return Tween::LocalRotate(g, glm::vec3(0, 90, 0), 1.0); }},
        {"Rotate", [](GameObject& g) { return Tween::Rotate(g, glm::vec3(0, 90, 0), 1.0); }},
        {"LookAt", [](GameObject& g) { return Tween::LookAt(g, {5, 0, 0}, 1.0); }},
        {"Float", [](GameObject& g) { return Tween::Float(g, 0.0f, 1.0f, 1.0, [](float) {}); }},
        {"delayed", [](GameObject& g) { return Tween::Move(g, {5, 0, 0}, 1.0).SetDelay(2.0); }},
    };
    // Destroying the tray takes the plate with it, so a tween must also end when its target goes
    // as part of a hierarchy.
    for (bool destroyParent : {false, true}) {
        for (auto [name, make] : kinds) {
            SCOPED_TRACE(std::string(name) + (destroyParent ? ", parent destroyed" : ""));
            Scene scene;
            GameObject& tray = scene.CreateObject("tray");
            GameObject& plate = scene.CreateObject("plate", &tray.GetTransform());
            Counts counts;
            Tween t = make(plate).OnUpdate([&] { ++counts.updates; }).OnComplete([&] { ++counts.completions; });
            Frames(scene, 10);
            const int updatesBefore = counts.updates;
            scene.Destroy(destroyParent ? tray : plate);
            EXPECT_TRUE(t.IsActive()) << "the object still answers until the end of the frame";
            Frames(scene, 1);  // the destroy happens at the end of this frame
            EXPECT_FALSE(t.IsActive()) << "gone with its target";
            // The longest entry needs 2 s of delay plus 1 s of movement, 360 frames. After 400
            // more frames any survivor would have completed and been counted.
            Frames(scene, 400);
            EXPECT_FALSE(t.IsActive());
            // One further update is allowed because the tween may still step in the frame at whose
            // end the object is removed.
            EXPECT_LE(counts.updates, updatesBefore + 1);
            EXPECT_EQ(counts.completions, 0);
            EXPECT_EQ(scene.System<TweenSystem>().PlayingCount(), 0u);
        }
    }
}

// Stands for game code whose callbacks capture the component itself while the tween moves a
// different object. The plate outlives the chef, so the target alone would not end the tween in
// time; the owner or the link has to do it.
class Chef : public engine::Component {
public:
    int landed = 0, steps = 0;
    Tween Serve(GameObject& plate, bool asOwner) {
        Tween t = Tween::Move(plate, {3, 0, 0}, 0.5).OnUpdate([this] { ++steps; }).OnComplete([this] { ++landed; });
        // An owner is the component, so removing just that component ends the tween. A link names
        // the whole object and reacts when the object goes.
        return asOwner ? t.SetOwner(*this) : t.SetLink(GetObject());
    }
};

TEST(TweenLifetime, OwnersAndLinksEndTweensThatCaptureThem) {
    for (bool asOwner : {true, false}) {
        for (bool removeComponentOnly : {false, true}) {
            if (!asOwner && removeComponentOnly) continue;  // a link is an object
            SCOPED_TRACE(std::string(asOwner ? "owner" : "link") + (removeComponentOnly ? ", component removed" : ""));
            Scene scene;
            GameObject& plate = scene.CreateObject("plate");
            Chef& chef = scene.CreateObject("chef").AddComponent<Chef>();
            Tween t = chef.Serve(plate, asOwner);
            Frames(scene, 20);
            if (removeComponentOnly) scene.Destroy(chef);
            else scene.Destroy(chef.GetObject());
            Frames(scene, 1);  // the chef goes at the end of this frame, after one more step
            EXPECT_FALSE(t.IsActive());
            // Sampled once the chef is gone, as the reference for the later comparison. An x below
            // 3 shows that the tween was cut short and not completed.
            const glm::vec3 where = plate.GetTransform().Position();
            EXPECT_LT(where.x, 3.0f);
            // The tween needs 60 frames and has played 21, so 120 more would carry a survivor to
            // its end and into OnComplete.
            Frames(scene, 120);  // the chef is freed: a late callback would be a use after free
            EXPECT_FALSE(t.IsActive());
            EXPECT_EQ(plate.GetTransform().Position(), where) << "the plate stops where it stood";
        }
    }
}

TEST(TweenLifetime, SequencesEndWithTheirOwnerAndEachEntryWithItsTarget) {
    Scene scene;
    GameObject& lid = scene.CreateObject("lid");
    Chef& owner = scene.CreateObject("box").AddComponent<Chef>();
    int calls = 0;
    // The lid is not destroyed, so its scale reveals whether the entry was stopped along with the
    // sequence. The counter covers both the appended callback and the completion of the sequence.
    Sequence seq = Sequence::Create(scene)
                       .Append(Tween::Scale(lid, 2.0f, 0.2))
                       .AppendCallback([&] { ++calls; })
                       .OnComplete([&] { ++calls; })
                       .SetOwner(owner);
    Frames(scene, 5);
    scene.Destroy(owner.GetObject());
    Frames(scene, 60);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(calls, 0);
    EXPECT_LT(lid.GetTransform().LocalScale().x, 2.0f);
}

TEST(TweenLifetime, KillTweensOfEndsEveryTweenOfThatObjectOnly) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completing" : "where they stand");
        Scene scene;
        GameObject& item = scene.CreateObject("item");
        GameObject& child = scene.CreateObject("child", &item.GetTransform());
        GameObject& other = scene.CreateObject("other");
        TweenSystem& tweens = scene.System<TweenSystem>();
        int completions = 0;
        auto count = [&] { ++completions; };
        Tween move = Tween::Move(item, {4, 0, 0}, 1.0).OnComplete(count);
        // This tween is created on the scene and has no object as its target; the link alone makes
        // it one of the item's tweens.
        Tween flight = Tween::Float(scene, 0.0f, 1.0f, 1.0, [](float) {}).SetLink(item).OnComplete(count);
        Sequence squash = Sequence::Create(scene).Append(Tween::Scale(item, 1.5f, 0.5).OnComplete(count));
        Tween childSpin = Tween::LocalRotate(child, glm::vec3(0, 90, 0), 1.0);
        Tween otherMove = Tween::Move(other, {1, 0, 0}, 1.0);
        Frames(scene, 12);
        EXPECT_TRUE(tweens.IsTweening(item));
        // The three are the move, the linked float tween and the scale inside the sequence. Both
        // entry points are used: the static function when completing and the system's own method
        // when not.
        EXPECT_EQ(complete ? Tween::KillTweensOf(item, true) : tweens.KillTweensOf(item), 3);
        EXPECT_FALSE(tweens.IsTweening(item));
        EXPECT_FALSE(move.IsActive());
        EXPECT_FALSE(flight.IsActive());
        EXPECT_TRUE(squash.IsActive()) << "the sequence holds no tween of the item any more, but plays on";
        EXPECT_TRUE(childSpin.IsActive()) << "children keep their tweens";
        EXPECT_TRUE(otherMove.IsActive());
        // Completing runs the callbacks of those three tweens, the entry inside the sequence
        // included. Without completing, none may run.
        EXPECT_EQ(completions, complete ? 3 : 0);
        if (complete) {
            EXPECT_EQ(item.GetTransform().Position(), glm::vec3(4, 0, 0));
            EXPECT_EQ(item.GetTransform().LocalScale(), glm::vec3(1.5f));
        }
    }
}

TEST(TweenLifetime, KillingTheTweensOfAnObjectInASceneWithoutTweensCreatesNothing) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    EXPECT_EQ(Tween::KillTweensOf(o), 0);
    // FindSystem can answer null and so can show that no tween system exists, whereas System hands
    // out a reference.
    EXPECT_EQ(scene.FindSystem<TweenSystem>(), nullptr);
}

TEST(TweenLifetime, TweensKeepPlayingOnAnInactiveObject) {
    Scene scene;
    GameObject& sign = scene.CreateObject("sign");
    sign.SetActive(false);
    Tween::Scale(sign, 1.05f, 0.1);
    Frames(scene, 12);
    EXPECT_EQ(sign.GetTransform().LocalScale(), glm::vec3(1.05f));
}

TEST(TweenLifetime, HandlesOutliveTheirScene) {
    Tween t;
    Sequence seq;
    // Declared outside the block so that it outlives the scene: a callback run during or after the
    // teardown would still write to a live variable and be noticed.
    int calls = 0;
    {
        Scene scene;
        GameObject& o = scene.CreateObject("o");
        t = Tween::Move(o, {1, 0, 0}, 1.0).OnComplete([&] { ++calls; });
        seq = Sequence::Create(scene).Append(Tween::Scale(o, 2.0f, 1.0)).OnComplete([&] { ++calls; });
        Frames(scene, 10);
    }
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(seq.IsActive());
    // Both calls would run the completion callbacks if the tweens were alive. With the scene gone
    // they must do nothing and must not reach into its memory.
    t.Complete();
    seq.Kill(true);
    EXPECT_EQ(calls, 0);
}

class Spinner : public engine::Component {
public:
    Tween spin;
    void Start() override { spin = Tween::LocalRotate(GetObject(), glm::vec3(0, 180, 0), 10.0); }
    // Runs during scene teardown as well as after an ordinary destroy, so the kill has to work at
    // whatever point of the teardown it arrives.
    void OnDestroy() override { spin.Kill(); }
};

TEST(TweenLifetime, ComponentsMayKillTheirTweensWhileTheSceneGoes) {
    Tween kept;
    {
        Scene scene;
        Spinner& s = scene.CreateObject("spinner").AddComponent<Spinner>();
        Frames(scene, 3);
        // The handle is copied out because the component is freed with the scene, and reading it
        // through the reference afterwards would be invalid.
        kept = s.spin;
        EXPECT_TRUE(kept.IsActive());
    }
    EXPECT_FALSE(kept.IsActive());
}

TEST(TweenLifetime, CallbacksMayEndTweensMidStep) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    GameObject& p = scene.CreateObject("p");

    // A tween that kills itself from its own step callback.
    int completions = 0;
    Tween self;
    // The callback captures the handle by reference and runs on a later frame, after the
    // assignment, so it sees the finished handle and not the empty one.
    self = Tween::LocalMoveX(o, 10.0f, 1.0).SetEase(Ease::Linear).OnUpdate([&] {
        // Linear movement to 10 over 120 frames reaches 5 on frame 60. Killing there must leave x
        // at 5 and skip the completion.
        if (o.GetTransform().LocalPosition().x >= 5.0f) self.Kill();
    });
    self.OnComplete([&] { ++completions; });

    // A zero-second float tween whose setter kills it: it lands, but never completes.
    Tween instant;
    float last = 0.0f;
    instant = Tween::Float(scene, 0.0f, 1.0f, 0.0, [&](float v) {
                  last = v;
                  instant.Kill();
              }).OnComplete([&] { ++completions; });

    // A tween whose completion kills every tween of its object, itself among them, and starts a new one.
    int chained = 0;
    Tween::LocalMoveZ(p, 1.0f, 0.05).OnComplete([&] {
        // The kill comes before the new tween is made; in the opposite order it would end the new
        // one too. The tween being completed is itself among those killed, so the step code must
        // cope with losing it inside its own callback.
        scene.System<TweenSystem>().KillTweensOf(p);
        Tween::LocalMoveZ(p, 2.0f, 0.05).OnComplete([&] { ++chained; });
    });

    Frames(scene, 120);
    EXPECT_NEAR(o.GetTransform().LocalPosition().x, 5.0f, 1e-4f);
    // Shared by the first two tweens, so zero means that neither completed although both had a
    // completion callback.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(last, 1.0f);
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(p.GetTransform().LocalPosition().z, 2.0f);
    EXPECT_EQ(scene.System<TweenSystem>().PlayingCount(), 0u);
}

TEST(TweenLifetime, AnEntryCompletingItsSequenceLandsTheRestOnce) {
    Scene scene;
    GameObject& p = scene.CreateObject("p");
    std::vector<std::string> log;
    Sequence seq;
    seq = Sequence::Create(scene)
              .Append(Tween::Scale(p, 2.0f, 0.1).OnComplete([&] {
                  log.push_back("first");
                  // Completes the sequence from inside one of its own entries, whose completion is
                  // still running. The remaining entries must then land in order and "first" must
                  // not be logged again.
                  seq.Complete();
              }))
              .Append(Tween::Scale(p, 3.0f, 0.1).OnComplete([&] { log.push_back("second"); }))
              .AppendCallback([&] { log.push_back("callback"); })
              .OnComplete([&] { log.push_back("sequence"); });
    Frames(scene, 60);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "callback", "sequence"}));
    EXPECT_EQ(p.GetTransform().LocalScale(), glm::vec3(3.0f));
}

TEST(TweenLifetime, FramesThatCreateNoTweenAllocateNothing) {
    Scene scene;
    std::vector<GameObject*> objects;
    for (int i = 0; i < 250; ++i) objects.push_back(&scene.CreateObject("o" + std::to_string(i)));
    float sink = 0.0f;
    int landed = 0;
    for (int i = 0; i < 250; ++i) {
        GameObject& o = *objects[i];
        // Every fifth object, 50 in total, gets short tweens of 0.2 s, so tweens also end while
        // allocations are counted. The others last far beyond the test.
        const double seconds = i % 5 == 0 ? 0.2 : 100.0;  // some land during the measured frames
        Tween::Move(o, {1, 2, 3}, seconds).OnComplete([&landed] { ++landed; });
        Tween::LocalRotate(o, glm::vec3(0, 90, 0), seconds).SetLoops(i % 2 ? 3 : 1, engine::LoopType::Yoyo);
        Tween::Float(o, 0.0f, 1.0f, seconds, [&sink](float v) { sink += v; });
        Sequence::Create(scene)
            .Append(Tween::Scale(o, 2.0f, seconds / 2))
            .AppendInterval(0.1)
            .AppendCallback([&landed] { ++landed; })
            .Append(Tween::LookAt(o, {0, 0, 10}, seconds / 2, engine::AxisConstraint::Y));
    }
    // Two frames pass before counting, so the work of the first steps, such as taking start
    // values, is already done.
    Frames(scene, 2);
    gAllocations = 0;
    gCounting = true;
    Frames(scene, 60);
    // Counting stops before the checks because the assertions may allocate themselves.
    gCounting = false;
    EXPECT_EQ(gAllocations, 0);
    // The 50 short moves land after 24 frames. The 50 short sequences reach their callback at 0.1
    // + 0.1 = 0.2 s, which makes 100 together.
    EXPECT_EQ(landed, 100) << "the short tweens and their sequences' callbacks ran meanwhile";
    EXPECT_GT(sink, 0.0f);
}

}  // namespace
