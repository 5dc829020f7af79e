// Sequences as the game builds them: lid swings and pops laid end to end,
// entries played side by side, pauses and callbacks, their order and frames,
// long frames that cross several entries, kill and complete, and misuse.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "TweenTestScene.h"
#include "engine/scene/Transform.h"

namespace {

using engine::Ease;
using engine::GameObject;
using engine::Scene;
using engine::Sequence;
using engine::Transform;
using engine::Tween;
using tweentest::Frames;
using tweentest::Near;

// Builds tween sequences on small scenes, steps them by whole frames and compares object
// placement, callback order and callback frames with a timeline worked out by hand. A sequence is
// assembled in full before the first frame, since adding to one that already plays is refused.
// Frame counts turn into time at 120 frames a second, so 12 frames are 0.1 s, and an entry ends on
// the first frame that reaches its end time. The helper here turns a lid's rotation into degrees
// so that swings can be compared as plain numbers.
float LidAngle(const GameObject& lid) {
    // The lid turns about z; read the signed angle from its right axis.
    glm::vec3 r = lid.GetTransform().LocalRotation() * glm::vec3(1, 0, 0);
    // atan2 gives angles from -180 to 180, so swings up to 120 read back as they are: at 120
    // degrees the axis is (-0.5, 0.866).
    return glm::degrees(std::atan2(r.y, r.x));
}

TEST(Sequence, AppendedEntriesStartWhereTheEarlierOnesLeftOff) {
    Scene scene;
    GameObject& lid = scene.CreateObject("lid");
    Sequence seq = Sequence::Create(scene)
                       .Append(Tween::LocalRotate(lid, glm::vec3(0, 0, 120), 0.15).SetEase(Ease::Linear))
                       .Append(Tween::LocalRotate(lid, glm::vec3(0, 0, 100), 0.1).SetEase(Ease::Linear))
                       .Append(Tween::LocalRotate(lid, glm::vec3(0, 0, 108), 0.07).SetEase(Ease::Linear));
    // Appended lengths add up: 0.15 + 0.1 + 0.07.
    EXPECT_NEAR(seq.Duration(), 0.32, 1e-9);
    // 9 frames are 0.075 s, half of the first swing, and linear easing makes that half of 120
    // degrees.
    Frames(scene, 9);
    EXPECT_NEAR(LidAngle(lid), 60.0f, 1e-3f);
    Frames(scene, 9);  // 0.15 s
    EXPECT_NEAR(LidAngle(lid), 120.0f, 1e-3f);
    Frames(scene, 6);  // half of the second swing, which started at 120
    EXPECT_NEAR(LidAngle(lid), 110.0f, 1e-3f);
    // 38 frames fall just short of 0.32 s and the 39th passes it, which pins the end to a single
    // frame.
    Frames(scene, 14);  // 0.3167 s: the last swing runs from 100
    EXPECT_TRUE(seq.IsActive());
    Frames(scene, 1);  // 0.325 s
    EXPECT_FALSE(seq.IsActive());
    EXPECT_NEAR(LidAngle(lid), 108.0f, 1e-3f);
}

TEST(Sequence, CallbacksJoinsAndPausesRunInTimelineOrder) {
    Scene scene;
    GameObject& a = scene.CreateObject("a");
    GameObject& b = scene.CreateObject("b");
    std::vector<std::pair<std::string, std::uint64_t>> log;
    // The returned callback reads the frame count when it fires, not when it is built. It holds
    // the log and scene by reference, so both must outlive the sequence's run.
    auto note = [&](const char* what) { return [&log, &scene, what] { log.emplace_back(what, scene.FrameCount()); }; };
    // Join starts an entry together with the one added before it, and Insert at an absolute time.
    // So a's growth runs from 0 to 0.05 beside its move, b's move starts at 0.15 with the callback
    // after the pause and ends at 0.25, and b's growth begins at 0 although it is added last.
    Sequence seq = Sequence::Create(scene)
                       .AppendCallback(note("start"))
                       .Append(Tween::Move(a, {1, 0, 0}, 0.1).OnComplete(note("a moved")))
                       .Join(Tween::Scale(a, 2.0f, 0.05).OnComplete(note("a grew")))
                       .AppendCallback(note("after a"))
                       .AppendInterval(0.05)
                       .AppendCallback(note("after the pause"))
                       .Join(Tween::Move(b, {0, 1, 0}, 0.1).OnComplete(note("b moved")))
                       .Insert(0.0, Tween::Scale(b, 3.0f, 0.02).OnComplete(note("b grew")))
                       .OnComplete(note("done"));
    EXPECT_NEAR(seq.Duration(), 0.25, 1e-9);
    Frames(scene, 40);
    // The callback at time 0 fires on frame 1, the first one played. A length of 0.02 s is 2.4
    // frames, hence frame 3. Where two entries share a frame, as on 12 and 30, their order in the
    // log matters as well.
    const std::vector<std::pair<std::string, std::uint64_t>> expected = {
        {"start", 1},   {"b grew", 3},           {"a grew", 6},   {"a moved", 12},
        {"after a", 12}, {"after the pause", 18}, {"b moved", 30}, {"done", 30},
    };
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(Near(a.GetTransform().Position(), {1, 0, 0}));
    EXPECT_TRUE(Near(b.GetTransform().Position(), {0, 1, 0}));
}

TEST(Sequence, EntriesHaveTheirOwnDelays) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    std::uint64_t grew = 0;
    Sequence seq = Sequence::Create(scene)
                       .Append(Tween::Move(o, {1, 0, 0}, 0.1))
                       .Append(Tween::Scale(o, 2.0f, 0.1).SetDelay(0.05).OnComplete([&] { grew = scene.FrameCount(); }));
    // The delay counts towards the length: 0.1 + 0.05 + 0.1.
    EXPECT_NEAR(seq.Duration(), 0.25, 1e-9);
    // 15 frames are 0.125 s, inside the delay that runs from 0.1 to 0.15 s.
    Frames(scene, 15);
    EXPECT_EQ(o.GetTransform().LocalScale(), glm::vec3(1.0f)) << "still in its delay";
    Frames(scene, 30);
    EXPECT_EQ(grew, 30u);
}

TEST(Sequence, ALongFrameLandsEveryEntryInOrder) {
    // A hitch of half a second crosses all three steps: each lands before the
    // next takes its start value, so the offsets add up.
    Scene scene;
    GameObject& sign = scene.CreateObject("sign");
    std::vector<std::string> order;
    Sequence::Create(scene)
        .Append(Tween::LocalMoveX(sign, 1.0f, 0.2).SetRelative().OnComplete([&] { order.push_back("1"); }))
        .Append(Tween::LocalMoveX(sign, 2.0f, 0.15).SetRelative().OnComplete([&] { order.push_back("2"); }))
        .Append(Tween::LocalMoveX(sign, 3.0f, 0.07).SetRelative().OnComplete([&] { order.push_back("3"); }))
        .OnComplete([&] { order.push_back("sequence"); });
    // The three steps take 0.42 s together, so this one frame covers them all and the end of the
    // sequence.
    scene.Frame(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "3", "sequence"}));
    // 1 + 2 + 3. Had all three taken their start value at the beginning of the frame, the last
    // would have landed on 3.
    EXPECT_EQ(sign.GetTransform().LocalPosition().x, 6.0f);
}

TEST(Sequence, KillStopsEveryEntryWhereItStands) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    int callbacks = 0;
    // Both handles are kept after the tweens join the sequence, to show that killing the sequence
    // ends its entries too, including the one that has not begun.
    Tween first = Tween::LocalMoveX(o, 10.0f, 1.0).SetEase(Ease::Linear).OnComplete([&] { ++callbacks; });
    Tween second = Tween::LocalMoveX(o, 0.0f, 1.0).OnComplete([&] { ++callbacks; });
    Sequence seq = Sequence::Create(scene).Append(first).Append(second).AppendCallback([&] { ++callbacks; }).OnComplete(
        [&] { ++callbacks; });
    // 30 frames are 0.25 s of a linear one-second move to 10, hence the 2.5 checked below.
    Frames(scene, 30);
    seq.Kill();
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(first.IsActive());
    EXPECT_FALSE(second.IsActive());
    // 300 frames are 2.5 s, longer than the whole 2 s sequence, so a callback left behind by the
    // kill would have had time to fire.
    Frames(scene, 300);
    EXPECT_NEAR(o.GetTransform().LocalPosition().x, 2.5f, 1e-4f);
    EXPECT_EQ(callbacks, 0);
}

TEST(Sequence, CompleteLandsTheRestInOrderAsPlayingThroughWould) {
    // Both passes must meet the same expectations, so completing early may not skip a callback,
    // reorder entries or leave other end values than normal play.
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completed early" : "played through");
        Scene scene;
        GameObject& lid = scene.CreateObject("lid");
        std::vector<std::string> order;
        // The order of landing shows in the result: the joined squash leaves the scale at (1.3,
        // 0.9, 1.3), and only the last entry brings it back to 1.
        Sequence seq = Sequence::Create(scene)
                           .Append(Tween::LocalRotate(lid, glm::vec3(0, 0, 0), 0.1))
                           .Append(Tween::LocalRotate(lid, glm::vec3(0, 0, 10), 0.1).OnComplete([&] { order.push_back("swing"); }))
                           .Join(Tween::Scale(lid, glm::vec3(1.3f, 0.9f, 1.3f), 0.1))
                           .Append(Tween::LocalRotate(lid, glm::vec3(0, 0, 0), 0.08))
                           .AppendCallback([&] { order.push_back("callback"); })
                           .Append(Tween::Scale(lid, 1.0f, 0.08))
                           .OnComplete([&] { order.push_back("sequence"); });
        // 5 frames are about 0.042 s, still inside the first entry, so completing has nearly
        // everything left to land.
        Frames(scene, 5);
        if (complete) seq.Complete();
        // The frames run after an early completion as well, so a callback firing a second time
        // would show up in the order. Played through, the sequence needs 0.36 s, 44 frames, which
        // 5 + 60 covers.
        Frames(scene, 60);
        EXPECT_EQ(order, (std::vector<std::string>{"swing", "callback", "sequence"}));
        EXPECT_TRUE(tweentest::SameRotation(lid.GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0)));
        EXPECT_EQ(lid.GetTransform().LocalScale(), glm::vec3(1.0f));
    }
}

TEST(Sequence, AnEntryWhoseObjectIsGoneDropsOutAndTheRestPlaysOn) {
    Scene scene;
    GameObject& food = scene.CreateObject("food");
    GameObject& board = scene.CreateObject("board");
    std::vector<std::string> log;
    Sequence::Create(scene)
        .Append(Tween::Scale(food, 2.0f, 0.1).OnComplete([&] { log.push_back("food"); }))
        .Append(Tween::Scale(board, 2.0f, 0.1).OnComplete([&] { log.push_back("board"); }))
        .OnComplete([&] { log.push_back("sequence"); });
    Frames(scene, 3);
    // Destroyed during its own entry: that entry's completion callback must stay silent, while the
    // board's entry and the sequence's own callback still come.
    scene.Destroy(food);
    Frames(scene, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"board", "sequence"}));
    EXPECT_EQ(board.GetTransform().LocalScale(), glm::vec3(2.0f));
}

TEST(Sequence, SequencesNest) {
    Scene scene;
    GameObject& o = scene.CreateObject("o");
    std::vector<std::string> log;
    Sequence pop = Sequence::Create(scene)
                       .Append(Tween::Scale(o, 1.1f, 0.2))
                       .Append(Tween::Scale(o, 1.0f, 0.2))
                       .OnComplete([&] { log.push_back("pop"); });
    // The inner sequence is one entry of the outer one, starting after the pause at 0.1 s and
    // taking its full 0.4 s.
    Sequence::Create(scene).AppendInterval(0.1).Append(pop).AppendCallback([&] { log.push_back("after"); });
    // 12 frames of pause and 24 for the inner sequence's first entry, which has just reached 1.1.
    Frames(scene, 12 + 24);
    EXPECT_NEAR(o.GetTransform().LocalScale().x, 1.1f, 1e-5f);
    Frames(scene, 24);
    // The inner sequence's completion comes before the outer callback that follows it, though both
    // are due at 0.5 s.
    EXPECT_EQ(log, (std::vector<std::string>{"pop", "after"}));
}

TEST(Sequence, MisuseIsRefusedWithAReason) {
    Scene scene;
    Scene other;
    GameObject& o = scene.CreateObject("o");
    GameObject& elsewhere = other.CreateObject("elsewhere");
    // Five seconds keep this tween and the sequence below active through every case; the single
    // frame that follows sets both playing, the state the first two cases need.
    Tween playing = Tween::Move(o, {1, 0, 0}, 5.0);
    Sequence started = Sequence::Create(scene).AppendInterval(5.0);
    Frames(scene, 1);

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"a tween that already plays", [&] { Sequence::Create(scene).Append(playing); }, "already plays on its own"},
        {"a sequence that already plays", [&] { started.Append(Tween::Move(o, {0, 0, 0}, 1.0)); },
         "the sequence already plays"},
        {"a tween of another scene", [&] { Sequence::Create(scene).Append(Tween::Move(elsewhere, {0, 0, 0}, 1.0)); },
         "belongs to another scene"},
        {"the same tween twice",
         [&] {
             // A named handle is needed to offer the same tween twice: the first Append takes it
             // and the second must throw.
             Tween t = Tween::Move(o, {0, 0, 0}, 1.0);
             Sequence::Create(scene).Append(t).Append(t);
         },
         "already belongs to a sequence"},
        {"a tween that loops forever",
         [&] { Sequence::Create(scene).Append(Tween::Move(o, {0, 0, 0}, 1.0).SetLoops(-1)); }, "loops forever"},
        {"itself",
         [&] {
             Sequence s = Sequence::Create(scene);
             s.Append(s);
         },
         "cannot hold itself"},
        {"an ended tween", [&] { Sequence::Create(scene).Append(Tween()); }, "not active"},
        {"a none sequence", [&] { Sequence().AppendInterval(1.0); }, "the sequence is not active"},
        {"easing a sequence through its base",
         [&] { static_cast<const Tween&>(Sequence::Create(scene)).SetEase(Ease::Linear); }, "sequences have no easing"},
        {"a negative insert time", [&] { Sequence::Create(scene).InsertCallback(-1.0, [] {}); }, "at least 0"},
    };
    // Each call must throw std::logic_error or a type derived from it, and the text must contain
    // the expected fragment, so a refusal for some other reason also fails. Only a part of the
    // message is compared, which leaves the rest of the wording free.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    // The first case tried to append this tween; the refusal must leave it neither ended nor taken
    // over.
    EXPECT_TRUE(playing.IsActive()) << "a refused tween plays on by itself";
}

}  // namespace
