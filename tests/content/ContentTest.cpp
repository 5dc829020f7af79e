// The shipped content: every template and sprite loads, every level scene runs
// headless without a complaint (with and without the arrival lift), the item
// templates carry what their kind needs, and every level's belt loop carries a
// plate past all of its tables without dropping it.

#include <set>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneFile.h"
#include "game/core/Food.h"
#include "game/core/FoodValue.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "game/dining/CustomerManager.h"
#include "tests/content/ContentFixture.h"

namespace contenttest {
namespace {

TEST_F(ContentRun, EveryTemplateAndSpriteLoads) {
    engine::Resources& res = runtime.GetResources();
    std::vector<std::string> templates = res.ListTemplates();
    ASSERT_FALSE(templates.empty());
    for (const std::string& path : templates) {
        SCOPED_TRACE(path);
        engine::Scene scene(&runtime, "templates");
        // A group of objects is placed by a scene file, with its parameters' defaults.
        if (res.RequireTemplate(path).IsGroup())
            EXPECT_NO_THROW(engine::SceneFile::LoadScene(scene, engine::Json{{"objects", {{{"template", path}}}}}, path, res));
        else
            EXPECT_NO_THROW(scene.Instantiate(res.RequireTemplate(path)));
    }
    for (const std::string& path : res.ListSprites()) EXPECT_NO_THROW(res.RequireSprite(path)) << path;
    // Paths the game builds from names.
    for (const char* path : {"Others/waiting", "Others/丢弃", "Others/gantanhao", "Others/电梯", "Others/collect"})
        EXPECT_TRUE(res.TemplateExists(path)) << path;
    for (int n = 1; n <= 30; ++n) EXPECT_TRUE(res.TemplateExists("Customers/guke" + std::to_string(n))) << n;
}

// The lift template: its first child is what both lift routines switch on when it arrives.
TEST_F(ContentRun, LiftArrivalPartIsItsFirstChildAndStartsOff) {
    engine::Scene scene(&runtime, "lift");
    engine::GameObject& lift = scene.Instantiate(runtime.GetResources().RequireTemplate("Others/电梯"));
    engine::Transform* first = lift.GetTransform().Child(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->GetObject().ActiveInHierarchy());
    EXPECT_EQ(lift.GetComponentInChildren<engine::Collider>(true), nullptr) << "the lift carries the chef: no solids";
}

/// Highest chef output value any level can reach: the portions every product must provide.
int HighestOutputValue(const std::function<game::SaveManager&(int)>& startLevel) {
    int highest = 1;
    for (int n = 1; n <= kLevels; ++n) {
        for (float v : startLevel(n).厨师产出数量) highest = std::max(highest, static_cast<int>(v));
    }
    return highest;
}

TEST_F(ContentRun, EveryFoodNameHasTheComponentsItsKindNeeds) {
    engine::Resources& res = runtime.GetResources();
    const int portions = HighestOutputValue([this](int n) -> game::SaveManager& {
        StartLevel(n);
        return Keeper();
    });
    std::set<std::string> carryable(game::EnumNames<game::ItemType>::names.begin(),
                                    game::EnumNames<game::ItemType>::names.end());
    std::set<std::string> products(game::EnumNames<game::TypeOut>::names.begin(),
                                   game::EnumNames<game::TypeOut>::names.end());
    std::set<std::string> names = carryable;
    names.insert(products.begin(), products.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(res.TemplateExists("Food/" + name));
        EXPECT_NE(res.LoadSprite("FoodIcons/" + name), nullptr);
        engine::Scene scene(&runtime, "food");
        engine::GameObject& food = scene.Instantiate(res.RequireTemplate("Food/" + name));
        EXPECT_NE(food.GetComponent<game::Food>(), nullptr);
        const bool dish = !carryable.count(name);
        // Carryable: an Item naming the same item, or the carry stack would not match it.
        auto* item = food.GetComponent<game::Item>();
        if (!dish) {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(game::NameOf(item->type), name);
        } else {
            EXPECT_EQ(item, nullptr);
        }
        // Products: a price for every portion level, one variant child per level, one shown.
        auto* value = food.GetComponent<game::FoodValue>();
        if (products.count(name)) {
            ASSERT_NE(value, nullptr);
            EXPECT_GE(static_cast<int>(value->count.size()), portions);
            EXPECT_GE(value->各个级别价格.size(), value->count.size());
            int shown = 0;
            for (const auto& variant : value->count) {
                ASSERT_TRUE(variant);
                EXPECT_EQ(variant->GetTransform().Parent(), &food.GetTransform());
                shown += variant->ActiveSelf() ? 1 : 0;
            }
            EXPECT_EQ(shown, 1);
            for (int price : value->各个级别价格) EXPECT_GE(price, dish ? 1 : 0);
        } else {
            EXPECT_EQ(value, nullptr);
        }
        // Dishes ride the belts: tagged, a body that falls and a solid collider.
        EXPECT_EQ(food.Tag() == "Sushi", dish);
        auto* body = food.GetComponent<engine::Rigidbody>();
        if (dish) {
            ASSERT_NE(body, nullptr);
            EXPECT_FALSE(body->isKinematic);
            EXPECT_TRUE(body->useGravity);
            auto* col = food.GetComponent<engine::Collider>();
            ASSERT_NE(col, nullptr);
            EXPECT_FALSE(col->isTrigger);
        } else {
            EXPECT_EQ(body, nullptr) << "carried items are moved by their holders, not by physics";
        }
    }
}

class EveryLevel : public ContentRun, public ::testing::WithParamInterface<std::tuple<int, bool>> {};

TEST_P(EveryLevel, RunsHeadlessWithoutAComplaint) {
    auto [level, arrival] = GetParam();
    testing::internal::CaptureStderr();
    StartLevel(level, arrival);
    RunSeconds(8.0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "");
    EXPECT_EQ(runtime.CurrentBuildIndex(), level);
    EXPECT_EQ(Money(), 200);
    const game::GameManager* game = TheLevel().Game();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->cur传送带数量, game->传送带数量);
    EXPECT_GT(game->传送带数量, 0);
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel,
                         ::testing::Combine(::testing::Range(1, kLevels + 1), ::testing::Bool()),
                         [](const auto& info) {
                             return "Level" + std::to_string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "Arriving" : "Resumed");
                         });

class EveryBelt : public ContentRun, public ::testing::WithParamInterface<int> {};

// A plate put on the first belt goes round the whole loop: past every table's
// counter and back, without falling off. Belts that do not meet, curves that
// turn the wrong way or rails too low show up here.
TEST_P(EveryBelt, CarriesAPlatePastEveryTable) {
    const int level = GetParam();
    StartLevel(level);
    const game::TableManager* manager = TheLevel().Tables();
    ASSERT_NE(manager, nullptr);
    std::vector<game::LinkDesk*> tables;
    for (const auto& t : manager->本关全部餐桌) tables.push_back(t.Get());
    ASSERT_GE(tables.size(), 4u);
    engine::GameObject* beltObject = nullptr;
    for (engine::Transform* c : tables[0]->GetTransform().Children())
        if (c->GetObject().Tag() == "ChuanSong") beltObject = &c->GetObject();
    ASSERT_NE(beltObject, nullptr);
    glm::vec3 start = beltObject->GetTransform().TransformPoint(glm::vec3(0, 0, 0));
    engine::GameObject& plate = Scene().Instantiate(runtime.GetResources().RequireTemplate("Food/寿司_A"),
                                                    &Scene().FindWithTag("sushipool")->GetTransform());
    plate.GetTransform().SetLocalScale(glm::vec3(1.25f));
    plate.GetTransform().SetPosition(start + glm::vec3(0, -0.3f, 0));
    engine::Ref<engine::GameObject> ref = &plate;
    std::vector<float> nearest(tables.size(), 1e9f);
    float lowest = 10.0f;
    bool back = false;
    double lap = 0.0;
    for (int frame = 0; frame < 120 * 180 && ref; ++frame) {
        runtime.Frame(kFrame);
        glm::vec3 p = ref->GetTransform().Position();
        lowest = std::min(lowest, p.y);
        for (std::size_t i = 0; i < tables.size(); ++i)
            nearest[i] = std::min(nearest[i], glm::distance(glm::vec2(p.x, p.z),
                                                            glm::vec2(tables[i]->桌面点位->GetTransform().Position().x,
                                                                      tables[i]->桌面点位->GetTransform().Position().z)));
        bool allSeen = std::all_of(nearest.begin(), nearest.end(), [](float d) { return d < 2.5f; });
        if (allSeen && glm::distance(p, start) < 1.5f) {
            back = true;
            lap = frame * kFrame;
            break;
        }
    }
    ASSERT_TRUE(ref);
    glm::vec3 end = ref->GetTransform().Position();
    for (std::size_t i = 0; i < tables.size(); ++i)
        EXPECT_LT(nearest[i], 2.5f) << "table " << i << "; the plate ended at " << end.x << ", " << end.y << ", " << end.z;
    EXPECT_TRUE(back) << "the plate did not come round";
    EXPECT_GT(lowest, 0.3f) << "the plate fell off the belt";
    RecordProperty("lap_seconds", std::to_string(lap));
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryBelt, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace contenttest
