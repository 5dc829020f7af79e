// Each level can be played from its first pad to its lift by a chef who only
// stands in places, the way the game is played (level 1 entirely on what the
// customers pay; later floors with a patron who tops the wallet up, so the
// unlock path is checked rather than the length of the grind): buy the next pad when the
// wallet allows it, keep the stations' shelves stocked from the boxes and the
// cutting stations, work the stations, hire a chef for every chef station
// (which also opens the next chef place from level 2 on), and collect the
// bills from the counters. The
// script follows the level's own data (the unlock lists, the pads' recipes),
// so a level whose stairs cannot be reached, a shelf nobody can fill or a
// counter whose bills cannot be picked up stops it.

#include <optional>
#include <set>

#include "game/progression/UnlockSort.h"
#include "game/progression/UpgradeUI.h"
#include "tests/content/ContentFixture.h"

namespace contenttest {
namespace {

class Playthrough : public ContentRun, public ::testing::WithParamInterface<int> {
protected:
    /// Money still owed to a pad.
    static std::int64_t Owed(const game::UnlockManager& pad) { return pad.needVale - pad.Paid(); }

    bool Carrying(const std::string& item) { return Hands().DoIHaveIt(item); }
    int CarriedCount() { return Hands().currentCount; }

    game::Station* CutterOf(const std::string& product) {
        for (game::Station* s : All<game::Station>())
            if (s->输出产品可以被捡起 && s->outStationLink && s->outStationLink->outStr == product) return s;
        return nullptr;
    }

    /// Works a station until it runs out or `seconds` pass.
    void Work(game::Station& s, double seconds) {
        if (!s.CanWork()) return;
        StandAt(WorkPlace(s));
        engine::Ref<game::Station> ref = &s;
        RunUntil([&] { return !ref || (!ref->CanWork() && !ref->备菜完成); }, seconds);
        // Step away so the work ends, then take back a pile set down when work began.
        LeaveAndCollectPiles();
    }
    void LeaveAndCollectPiles() {
        StandAt(home);
        RunSeconds(0.6);
        std::vector<engine::GameObject*> found;
        Scene().FindAllWithTag("Drop", found);
        // Taking one pile can gather or destroy another: hold them by reference.
        std::vector<engine::Ref<engine::GameObject>> piles(found.begin(), found.end());
        for (const engine::Ref<engine::GameObject>& pile : piles) {
            if (!pile) continue;
            StandAt(pile->GetTransform().Position());
            RunSeconds(0.3);
            StandAt(home);
            RunSeconds(0.05);
        }
    }

    /// Takes up to `n` items from a box (its lid must be reachable).
    bool TakeFromBox(const std::string& item, int n) {
        game::FoodBox* box = BoxOf(item);
        if (!box || !box->GetObject().ActiveInHierarchy()) return false;
        StandAt(BesideBox(*box));
        int goal = std::min(n + CarriedCount(), Hands().最多拿 > 0 ? std::max(Hands().最多拿, 1) : n);
        RunUntil([&] { return CarriedCount() >= goal && !Hands().inloading; }, 8.0);
        RunSeconds(0.3);
        return Carrying(item);
    }
    /// Puts every carried `item` on the shelf (until it is full).
    void Fill(game::StationLink& shelf) {
        StandAt(FrontOf(shelf));
        engine::Ref<game::StationLink> ref = &shelf;
        RunUntil([&] { return !ref || !Carrying(ref->needStr) || ref->Full(); }, 10.0);
        RunSeconds(0.2);
    }
    /// Takes products from an output shelf.
    void TakeFrom(game::StationLink& shelf, int n) {
        StandAt(FrontOf(shelf));
        int goal = CarriedCount() + n;
        engine::Ref<game::StationLink> ref = &shelf;
        RunUntil([&] { return !ref || ref->Empty() || CarriedCount() >= std::min(goal, Hands().最多拿); }, 8.0);
        RunSeconds(0.3);
    }

    /// Brings `n` of an item into the hands: from its box, or cut at its cutting station.
    bool Fetch(const std::string& item, int n) {
        if (game::FoodBox* box = BoxOf(item); box && box->GetObject().ActiveInHierarchy()) return TakeFromBox(item, n);
        game::Station* cutter = CutterOf(item);
        if (!cutter) return false;
        game::StationLink* out = cutter->outStationLink.Get();
        if (out->curcount < n) {
            game::StationLink* in = cutter->needStations[0].Get();
            if (in->curcount < n) {
                if (!TakeFromBox(in->needStr, n)) return false;
                Fill(*in);
            }
            Work(*cutter, 60.0);
        }
        TakeFrom(*cutter->outStationLink, n);
        return Carrying(item);
    }

    /// Stocks every input shelf of a chef station and works it.
    void Produce(game::Station& s) {
        engine::Ref<game::Station> ref = &s;
        // First put away whatever is still in the hands.
        for (game::Station* any : All<game::Station>())
            for (auto& shelf : any->needStations)
                if (shelf && Carrying(shelf->needStr) && !shelf->Full()) Fill(*shelf);
        for (std::size_t i = 0; ref && i < ref->needStations.size(); ++i) {
            game::StationLink* shelf = ref->needStations[i].Get();
            int room = shelf->maxcount - shelf->curcount;
            if (room < 2) continue;
            if (Fetch(shelf->needStr, room)) Fill(*shelf);
            // Anything left over goes back to the shelf that wants it next time.
        }
        // With a patron one product a stage is proof enough.
        if (ref) Work(*ref, patron ? 12.0 : 60.0);
    }

    void CollectBills() {
        for (game::LinkDesk* t : All<game::LinkDesk>()) {
            if (!t->小桌板 || !t->小桌板->ActiveSelf()) continue;
            std::vector<engine::GameObject*> bills;
            Scene().FindAllWithTag("Money", bills);
            glm::vec3 top = t->桌面点位->GetTransform().Position();
            bool any = false;
            for (engine::GameObject* b : bills)
                if (glm::distance(b->GetTransform().Position(), top) < 1.5f) any = true;
            if (!any) continue;
            // Walking past is enough: the stick stays held (at rest), so no pad takes money meanwhile.
            StandAt(home);
            RunSeconds(0.05);
            Player().GetTransform().SetPosition(AtCounter(*t));
            runtime.Service<engine::InputService>().SetStick(glm::vec2(0.0f));
            RunSeconds(0.8);
            runtime.Service<engine::InputService>().Release();
        }
    }

    /// The next thing to buy, in the order a player meets them.
    std::optional<std::string> NextPurchase() {
        auto visible = [&](game::UnlockManager* p) { return p && p->GetObject().ActiveInHierarchy(); };
        std::vector<std::string> order;
        game::UnlockSort* sort = TheLevel().Sequence();
        // Station pads first (chef, then cutting), then shelves, then tables, the lift last.
        for (const auto& pad : sort->大厨位)
            if (pad) order.push_back(pad->GetComponent<game::UnlockManager>()->savestr);
        for (const auto& pad : sort->切菜位)
            if (pad) order.push_back(pad->GetComponent<game::UnlockManager>()->savestr);
        for (game::UnlockManager* p : All<game::UnlockManager>())
            if (p->菜架解锁 || p->餐桌解锁) order.push_back(p->savestr);
        order.push_back("lift");
        for (const std::string& s : order)
            if (game::UnlockManager* p = Pad(s); visible(p) && Money() >= Owed(*p)) return s;
        return std::nullopt;
    }

    /// The next thing on offer, whatever it costs, and what it costs.
    std::optional<std::int64_t> NextPrice() {
        auto* sort = TheLevel().Sequence();
        game::SaveManager& save = Keeper();
        if (sort->大厨空位() && sort->雇人系统 && sort->雇人系统->ActiveInHierarchy() && save.GetCost("雇用厨师", -1) > 0)
            return static_cast<std::int64_t>(save.GetCost("雇用厨师", -1));
        std::optional<std::int64_t> best;
        for (game::UnlockManager* p : All<game::UnlockManager>())
            if (p->GetObject().ActiveInHierarchy() && !p->Unlocked() && (!best || Owed(*p) < *best)) best = Owed(*p);
        return best;
    }

    /// Buys a hire from the hire panel when the level needs one to offer its next chef place.
    bool Hire() {
        auto* sort = TheLevel().Sequence();
        if (!sort->大厨空位() || !sort->雇人系统 || !sort->雇人系统->ActiveInHierarchy()) return false;
        game::SaveManager& save = Keeper();
        float cost = save.GetCost("雇用厨师", -1);
        if (cost < 0 || Money() < static_cast<std::int64_t>(cost)) return false;
        engine::GameObject* zone = nullptr;
        for (engine::Transform* c : sort->雇人系统->GetTransform().Children()) zone = &c->GetObject();
        StandAt(zone->GetTransform().Position());
        RunSeconds(0.2);
        engine::GameObject* panel = save.雇用面板.Get();
        panel->GetComponent<game::UpgradeUI>()->OnClickGuren(1);
        RunSeconds(0.2);
        StandAt(home);
        RunSeconds(0.2);
        return true;
    }

    /// What the level looks like now, for a failure message.
    std::string Status() {
        std::string out = "money " + std::to_string(Money()) + ", makesort " + std::to_string(prefs->GetInt("makesort")) +
                          ", cutsort " + std::to_string(prefs->GetInt("cutsort"));
        for (game::Station* s : All<game::Station>()) {
            out += "; " + s->savestr + (s->haveCooker ? " (chef)" : "") + ":";
            for (auto& shelf : s->needStations)
                out += " " + shelf->needStr + " " + std::to_string(shelf->curcount) + "/" + std::to_string(shelf->maxcount);
            if (s->outStationLink) out += " -> " + s->outStationLink->outStr;
        }
        for (game::UnlockManager* p : All<game::UnlockManager>())
            if (p->GetObject().ActiveInHierarchy())
                out += "; pad " + p->savestr + " " + std::to_string(p->Paid()) + "/" + std::to_string(p->needVale);
        return out;
    }

    /// A patron tops the wallet up (levels 2 to 5).
    bool patron = false;

    /// Where the chef starts: open floor in the middle of the island.
    glm::vec3 home{0.0f};
};

TEST_P(Playthrough, ReachesTheLiftByStandingInPlaces) {
    const int level = GetParam();
    StartLevel(level);
    home = Player().GetTransform().Position();
    patron = level > 1;
    std::set<std::string> bought;
    double limit = 2.5 * 60.0 * 60.0;  // game seconds
    bool ended = false;
    int loops = 0;
    while (Scene().Time() < limit && !ended && loops < 4000) {
        ++loops;
        while (auto next = NextPurchase()) {
            std::string s = *next;
            if (s == "lift") {
                ASSERT_TRUE(PayPad("lift"));
                ended = true;
                break;
            }
            if (PayPad(s)) bought.insert(s);
        }
        if (ended) break;
        // A chef for every chef station: they cook while the chef fetches (on level 2 and
        // above each hire also opens the next chef place).
        Hire();
        for (game::Station* s : All<game::Station>())
            if (!s->输出产品可以被捡起) Produce(*s);
        RunSeconds(1.0);
        CollectBills();
        // From level 2 on a patron covers what the till lacks for the cheapest thing on
        // offer: these runs check that every pad, shelf, hire and the stairs can be reached
        // and every stage produced, without playing the whole grind (level 1 earns it all).
        if (patron)
            if (auto price = NextPrice(); price && *price > Money()) Keeper().UpdateMoney(*price - Money());
    }
    RecordProperty("game_seconds", std::to_string(Scene().Time()));
    EXPECT_TRUE(ended) << "stuck after " << Scene().Time() << " s: " << Status();
    // The lift ends the level and the next one starts.
    EXPECT_TRUE(RunUntil([&] { return runtime.CurrentBuildIndex() != level; }, 20.0));
}

INSTANTIATE_TEST_SUITE_P(Levels, Playthrough, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace contenttest
