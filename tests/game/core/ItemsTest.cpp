// The item vocabulary (member names of the item enumerations), the item and
// dish components on templates, and a dish's quality levels and prices.

#include <optional>
#include <string>

#include "engine/scene/SceneFile.h"
#include "game/core/Food.h"
#include "game/core/FoodValue.h"
#include "game/core/Item.h"
#include "game/core/Items.h"
#include "tests/game/core/CoreFixture.h"

namespace {

using coretest::CoreScene;
using game::FromName;
using game::NameOf;

TEST(ItemNames, EachListTakesItsOwnMembersAndEveryListNamesOneKind) {
    // The flags say which of the four lists hold the name; a row of zeros is a name no list knows.
    struct Case {
        std::string_view name;
        bool box, item, need, out;
    };
    const Case cases[] = {
        {"三文鱼", 1, 1, 1, 0},   {"鱼片", 1, 1, 1, 1},     {"土豆", 0, 1, 1, 1},     {"紫菜", 1, 1, 1, 0},
        {"米饭", 1, 1, 1, 1},     {"鱿鱼", 1, 1, 1, 0},     {"红萝卜", 1, 1, 1, 0},   {"葱", 1, 1, 1, 0},
        {"盘子", 1, 1, 1, 0},     {"寿司_0", 0, 0, 0, 1},   {"寿司_A", 0, 0, 0, 1},   {"寿司_F", 0, 0, 0, 1},
        {"鱿鱼寿司", 0, 0, 0, 1}, {"鱿鱼拼盘", 0, 0, 0, 1},
        // Exact, case-sensitive matching: near misses are no member at all.
        {"寿司_a", 0, 0, 0, 0}, {"寿司A", 0, 0, 0, 0}, {"紫菜 ", 0, 0, 0, 0}, {"", 0, 0, 0, 0},
    };
    // Generic, because each list parses to an optional of its own enum type. A failed ASSERT
    // leaves only this lambda, so the other lists are still checked.
    auto check = [](auto parsed, bool member, std::string_view name, const char* list) {
        if (!member) {
            EXPECT_FALSE(parsed.has_value()) << name << " in " << list;
            return;
        }
        ASSERT_TRUE(parsed.has_value()) << name << " in " << list;
        // Whichever list a kind was picked from, it is the one kind of that name.
        const std::optional<game::ItemKind> kind = game::ItemFromName(name);
        ASSERT_TRUE(kind.has_value()) << name;
        // The lists share ItemKind's values, so a plain cast turns a member of one into the common
        // kind without a table.
        EXPECT_EQ(static_cast<game::ItemKind>(*parsed), *kind) << name << " in " << list;
        EXPECT_EQ(NameOf(*parsed), name) << "round trip in " << list;
    };
    for (const Case& c : cases) {
        check(FromName<game::FoodBoxType>(c.name), c.box, c.name, "FoodBox.Type");
        check(FromName<game::ItemType>(c.name), c.item, c.name, "Item.Type");
        check(FromName<game::TypeNeed>(c.name), c.need, c.name, "TypeNeed");
        check(FromName<game::TypeOut>(c.name), c.out, c.name, "TypeOut");
        // The full vocabulary is the union of the four lists: 寿司_A is in TypeOut alone and is
        // still a kind, while 寿司_a is in none.
        EXPECT_EQ(game::ItemFromName(c.name).has_value(), c.box || c.item || c.need || c.out) << c.name;
    }
    EXPECT_EQ(NameOf(game::CookType::切), "切");
    // A box of nori holds the same kind a carried nori is, so shelves and hands compare values.
    EXPECT_EQ(game::ItemKind(*FromName<game::FoodBoxType>("紫菜")), game::ItemKind(*FromName<game::ItemType>("紫菜")));
    EXPECT_EQ(NameOf(game::FoodBoxType(game::ItemKind::紫菜)), "紫菜");
    EXPECT_EQ(NameOf(game::ItemKind{42}), "") << "a value outside the enumeration has no name";
    // A name's place in kItemNames is its kind's numeric value, so a kind added to one must get
    // the same position in the other.
    for (std::size_t i = 0; i < game::kItemNames.size(); ++i)
        EXPECT_EQ(game::ItemFromName(game::kItemNames[i]), static_cast<game::ItemKind>(i)) << game::kItemNames[i];
}

class ItemObjects : public CoreScene {};

TEST_F(ItemObjects, TemplatesSetTheKindByName) {
    runtime.LoadSceneNow(kItemScene);
    engine::GameObject* nori = runtime.CurrentScene()->FindByName("NoriByName");
    ASSERT_NE(nori, nullptr);
    auto* item = nori->GetComponent<game::Item>();
    ASSERT_NE(item, nullptr);
    // The content spells the kind as a name; it must arrive as the enum value and turn back into
    // the same name.
    EXPECT_EQ(item->type, game::Item::Type::紫菜);
    EXPECT_EQ(NameOf(item->type), "紫菜");
    EXPECT_TRUE(item->大间隔);
    EXPECT_FALSE(item->used);
    EXPECT_NE(nori->GetComponent<game::Food>(), nullptr);
}

TEST_F(ItemObjects, AKindThatIsNoMemberIsAContentErrorNamingThePlace) {
    struct Case {
        const char* value;
        const char* message;
    };
    // Each value is raw JSON, quotes included, so the last two are a number and a boolean rather
    // than strings. 寿司_A is an item kind, but only TypeOut lists it, so Item.Type must refuse it.
    const Case cases[] = {
        {R"("寿司_A")", "'寿司_A' is not a member of Item.Type"},
        {R"("紫菜 ")", "'紫菜 ' is not a member of Item.Type"},
        {"3", "expected a member name of Item.Type (members: 三文鱼, 鱼片, 土豆, 紫菜, 米饭, 鱿鱼, 红萝卜, 葱, 盘子)"},
        {"true", "expected a member name of Item.Type"},
    };
    for (const Case& c : cases) {
        engine::Scene scene(&runtime);
        const engine::Json json = engine::Json::parse(std::string(R"({"objects": [{"template": "Food/紫菜", "name": "Bad", "override": {"Item": {"itemType": )") +
                                                      c.value + "}}}]}");
        try {
            engine::SceneFile::LoadScene(scene, json, "inline.json", runtime.GetResources());
            // Reached only when the load did not throw; without it an accepted value would pass
            // unnoticed.
            ADD_FAILURE() << c.value << " was accepted";
        } catch (const engine::ContentError& e) {
            const std::string what = e.what();
            // The message has to give cause, file and field together, so that the faulty entry can
            // be found.
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            EXPECT_NE(what.find("inline.json"), std::string::npos) << what;
            EXPECT_NE(what.find("field 'itemType'"), std::string::npos) << what;
        }
    }
}

TEST_F(ItemObjects, LoadShowsOneVariantAndPricesItsLevel) {
    runtime.LoadSceneNow(kItemScene);
    engine::GameObject* dish = runtime.CurrentScene()->FindByName("Dish");
    ASSERT_NE(dish, nullptr);
    auto* value = dish->GetComponent<game::FoodValue>();
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->count.size(), 3u);
    // One digit per variant in list order, so "010" means that only the second is shown.
    auto shown = [&] {
        std::string s;
        for (const auto& v : value->count) s += v->ActiveSelf() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(value->GetValue(), 20);
    struct Case {
        int c;
        const char* variants;
        int level;
        int price;
        bool error;
    };
    // Qualities count from 1 and levels from 0: Load(3) shows the third variant, sets level 2 and
    // makes the price 45. The order of the rows matters: the three rejected values follow Load(2)
    // and must leave its variant, level 1 and price 30 as they were.
    const Case cases[] = {
        {3, "001", 2, 45, false}, {1, "100", 0, 20, false}, {2, "010", 1, 30, false},
        {4, "010", 1, 30, true},  {0, "010", 1, 30, true},  {-2, "010", 1, 30, true},
    };
    for (const Case& k : cases) {
        testing::internal::CaptureStderr();
        value->Load(k.c);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(shown(), k.variants) << "Load(" << k.c << ")";
        EXPECT_EQ(value->level, k.level) << "Load(" << k.c << ")";
        EXPECT_EQ(value->GetValue(), k.price) << "Load(" << k.c << ")";
        // Compares found with expected, so a valid load that logs the error fails as well.
        EXPECT_EQ(log.find("FoodValue.Load on 'Dish': quality level") != std::string::npos, k.error)
            << "Load(" << k.c << "): " << log;
    }
    // A level past the price list (set from outside) prices 0 with an error.
    value->level = 3;
    // Writing the field directly goes around the range check in Load. Level 3 is one beyond the
    // last price's index, 2, so GetValue has to notice that itself.
    testing::internal::CaptureStderr();
    EXPECT_EQ(value->GetValue(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("level 3 has no price (3 prices)"), std::string::npos);
}

}  // namespace
