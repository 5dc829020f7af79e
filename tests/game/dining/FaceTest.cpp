// Face emotes: the chance of a show, how long a face stays, and that an
// emote goes with its customer. Plus the plate counter over the belt.

#include "engine/ui/UIImage.h"
#include "tests/game/dining/DiningFixture.h"

namespace diningtest {
namespace {

// Fixture with one face made straight from the template and bound to the player, so that the show
// and hide rules can be tested without any customer driving it.
class Faces : public DiningScene {
protected:
    void SetUp() override {
        Load(kDining);
        Begin();
        Spawner().canSpawn = false;
        engine::GameObject& o = Scene().Instantiate(runtime.GetResources().RequireTemplate("Others/face"),
                                                    &Find("UIRoot2").GetTransform());
        face = o.GetComponent<game::RandomFace>();
        face->Init(Find("Player"));
    }
    bool Shown() { return face->child->ActiveSelf(); }
    // The override sprite tells which emote was chosen last; without one the label is empty.
    std::string Label() {
        const engine::Sprite* s = face->faceImg->overrideSprite;
        return s ? s->label : "";
    }
    game::RandomFace* face = nullptr;
};

// The bounds leave room for chance around the expected count: range 30 means 31 in 100, so about
// 620 of 2000 with 560 to 680 accepted. Ranges -1 and 99 leave nothing to chance, so their bounds
// are exact.
TEST_F(Faces, AShowSucceedsWithAChanceOfRangePlusOneInAHundred) {
    EXPECT_FALSE(Shown()) << "nothing shows after Init";
    struct Case {
        int range;
        int low, high;  // shows out of 2000
    } cases[] = {{-1, 0, 0}, {0, 5, 45}, {30, 560, 680}, {99, 2000, 2000}};
    for (const Case& k : cases) {
        int shows = 0;
        for (int i = 0; i < 2000; ++i) {
            face->Want(k.range);
            shows += Shown();
            // A failed show leaves the face as it was, so without this an earlier success would be
            // counted again on every later try.
            face->Hide();
        }
        EXPECT_GE(shows, k.low) << "range " << k.range;
        EXPECT_LE(shows, k.high) << "range " << k.range;
    }
}

TEST_F(Faces, FacesHideAfterTenSecondsUnlessTheyAreMeantToStay) {
    struct Case {
        const char* name;
        void (*show)(game::RandomFace&);
        const char* label;
        bool stays;
    } cases[] = {
        {"want", [](game::RandomFace& f) { f.Want(99); }, "want", false},
        {"happy", [](game::RandomFace& f) { f.Happy(99); }, "happy", false},
        {"sad for now", [](game::RandomFace& f) { f.Sad(99, false); }, "sad", false},
        {"sad to stay", [](game::RandomFace& f) { f.Sad(99, true); }, "sad", true},
        {"angry for now", [](game::RandomFace& f) { f.Engry(99, false); }, "engry", false},
        {"angry to stay", [](game::RandomFace& f) { f.Engry(99, true); }, "engry", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.show(*face);
        EXPECT_TRUE(Shown());
        EXPECT_EQ(Label(), k.label);
        // 9.9 s and then 10.1 s after the show lie on either side of the ten-second hide.
        RunSeconds(9.9);
        EXPECT_TRUE(Shown());
        RunSeconds(0.2);
        EXPECT_EQ(Shown(), k.stays);
        // A face meant to stay would otherwise still be up when the next case begins.
        face->Hide();
    }
}

TEST_F(Faces, AFailedShowLeavesTheFaceAndItsTimerAlone) {
    face->Happy(99);
    RunSeconds(5.0);
    // Range -1 can't succeed, so neither the angry sprite nor its wish to stay may take effect.
    face->Engry(-1, true);
    EXPECT_EQ(Label(), "happy");
    RunSeconds(4.9);
    EXPECT_TRUE(Shown());
    RunSeconds(0.2);
    EXPECT_FALSE(Shown()) << "the happy face's hide still comes 10 s after it showed";

    // A successful show restarts the timer.
    face->Want(99);
    RunSeconds(8.0);
    // Second show at 8 s, check at 16 s: the first timer would have hidden the face at 10 s, while
    // the new one runs until 18 s.
    face->Happy(99);
    RunSeconds(8.0);
    EXPECT_TRUE(Shown());
}

TEST_F(Faces, EmoteFollowsItsCustomerAndGoesWithIt) {
    game::CustomerAI& c = SpawnCustomer();
    // A Ref turns empty once its object is gone, which is how the end of the test sees that the
    // emote went with the customer.
    engine::Ref<game::RandomFace> emote = c.face;
    ASSERT_TRUE(emote);
    EXPECT_EQ(emote->GetTransform().Parent(), &Find("UIRoot2").GetTransform());
    Frames(30);
    glm::vec3 before = emote->GetTransform().Position();
    ASSERT_TRUE(WaitSeated(c));
    EXPECT_GT(glm::distance(before, emote->GetTransform().Position()), 1.0f) << "it floats over the walking customer";
    Scene().Destroy(c.GetObject());
    Frames(1);
    EXPECT_FALSE(emote);
}

TEST_F(Faces, PlateCounterKeepsOnlyPlatesThatStillExist) {
    std::vector<game::MoreCheck*> counters;
    Scene().FindObjectsOfType(counters);
    ASSERT_EQ(counters.size(), 1u);
    game::MoreCheck& counter = *counters.front();
    game::CustomerAI& c = SpawnCustomer();
    ASSERT_TRUE(WaitSeated(c));
    engine::Ref<engine::GameObject> first = &ReleasePlate();
    Frames(5);
    ASSERT_EQ(counter.sushi.size(), 1u);
    EXPECT_TRUE(Spawner().more);
    // The counter has already listed this plate by itself, so adding it by hand must change
    // nothing.
    counter.AddSushi(*first);
    EXPECT_EQ(counter.sushi.size(), 1u) << "each plate once";

    ASSERT_TRUE(RunUntil([&] { return !first; }, 15.0)) << "the customer eats it";
    engine::GameObject& second = ReleasePlate();
    Frames(5);
    ASSERT_EQ(counter.sushi.size(), 1u) << "the eaten plate is no longer listed";
    EXPECT_EQ(counter.sushi[0].Get(), &second);
    // Taking out the last plate must also clear the spawner's flag, which follows whether the list
    // holds a plate.
    counter.SetRemove(second);
    EXPECT_TRUE(counter.sushi.empty());
    EXPECT_FALSE(Spawner().more);
}

}  // namespace
}  // namespace diningtest
