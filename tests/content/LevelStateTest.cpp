// Each level, as loaded, holds what its rules stand on: every object that has a
// component (solids, triggers, bodies, belts, navigation obstacles, stations,
// pads, tables, managers), where it is in the world and the values the game reads
// from it. The levels/*.state files hold that dump as the levels were when every
// one of them was written out object by object; the levels are now composed of
// shared templates, tables and belt paths, and must still come out the same.
//
// The dump is a sorted list of lines without object names or hierarchy (a built
// belt may group its parts differently); positions and axes are world space,
// rounded to millimetres. Objects that only draw something are left out: a
// floor's look may change, its rules may not. Builders that only make other
// objects at load (BeltPath) are left out too; what they make is in the dump.
//
// To see a level's dump: SUSHIYA_LEVEL_STATE_OUT=/some/dir ctest -R LevelState.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <glm/gtc/quaternion.hpp>

#include "engine/nav/NavComponents.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/Items.h"
#include "game/dining/CustomerManager.h"
#include "game/dining/LinearConveyor.h"
#include "game/dining/RadialConveyor.h"
#include "game/progression/UnlockSort.h"
#include "tests/content/ContentFixture.h"

namespace contenttest {
namespace {

std::string Num(double v) {
    double r = std::round(v * 1000.0) / 1000.0;
    if (r == 0.0) r = 0.0;  // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", r);
    return text;
}
std::string V(const glm::vec3& v) { return "(" + Num(v.x) + "," + Num(v.y) + "," + Num(v.z) + ")"; }
template <class T>
std::string List(const std::vector<T>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + Num(static_cast<double>(values[i]));
    return out + "]";
}
std::string At(const engine::GameObject* o) { return o ? V(o->GetTransform().Position()) : std::string("none"); }

std::string Describe(engine::Component& c) {
    std::ostringstream s;
    s << (c.Type() ? c.Type()->name : std::string("?"));
    if (auto* col = dynamic_cast<engine::Collider*>(&c)) {
        engine::ColliderShape shape = col->Shape();
        s << "{";
        switch (shape.kind) {
            case engine::ColliderShape::Kind::Box: s << "box=" << V(shape.size); break;
            case engine::ColliderShape::Kind::Sphere: s << "sphere=" << Num(shape.radius); break;
            case engine::ColliderShape::Kind::Capsule:
                s << "capsule=" << Num(shape.radius) << "x" << Num(shape.height) << "@" << shape.axis;
                break;
            case engine::ColliderShape::Kind::Mesh: s << "mesh"; break;
        }
        s << " center=" << V(col->center) << " trigger=" << col->isTrigger << " friction=" << Num(col->friction)
          << " on=" << col->Enabled();
        const engine::Rigidbody* body = col->GetObject().GetComponentInParent<engine::Rigidbody>();
        s << " body=" << (body ? At(&body->GetObject()) : std::string("static")) << "}";
    } else if (auto* rb = dynamic_cast<engine::Rigidbody*>(&c)) {
        s << "{kinematic=" << rb->isKinematic << " gravity=" << rb->useGravity << " mass=" << Num(rb->mass)
          << " circle=" << rb->keepRidersOnCircle << " settle=" << rb->settleOnLanding << "}";
    } else if (auto* ob = dynamic_cast<engine::NavObstacle*>(&c)) {
        s << "{" << ob->shape << " size=" << V(ob->size) << " center=" << V(ob->center) << "}";
    } else if (auto* lc = dynamic_cast<game::LinearConveyor*>(&c)) {
        s << "{distance=" << Num(lc->distance) << "}";
    } else if (auto* rc = dynamic_cast<game::RadialConveyor*>(&c)) {
        s << "{angle=" << Num(rc->angle) << " radius=" << Num(rc->radius) << " axis=" << V(rc->angleAxis) << "}";
    } else if (auto* pad = dynamic_cast<game::UnlockManager*>(&c)) {
        s << "{save=" << pad->savestr << " price=" << pad->needVale << " parts=" << pad->解锁次数
          << " table=" << pad->餐桌解锁 << " shelf=" << pad->菜架解锁 << " lift=" << pad->电梯 << " cut=" << pad->切菜位
          << " chefcode=" << pad->厨师升级代码 << " stock=" << pad->默认食材数量 << " shelfcosts=" << List(pad->解锁菜架花费)
          << " needs=";
        for (auto n : pad->typeNeeds) s << game::NameOf(n) << ";";
        s << " outs=";
        for (auto o : pad->typeOuts) s << game::NameOf(o) << ";";
        s << "}";
    } else if (auto* desk = dynamic_cast<game::LinkDesk*>(&c)) {
        s << "{top=" << At(desk->桌面点位.Get()) << " look=" << At(desk->面向位置.Get()) << " stands=";
        for (const auto& st : desk->顾客站位) s << At(st.Get());
        s << " pad=" << At(desk->unlockManager ? &desk->unlockManager->GetObject() : nullptr)
          << " board=" << At(desk->小桌板.Get()) << " carpet=" << At(desk->地毯.Get()) << "}";
    } else if (auto* tm = dynamic_cast<game::TableManager*>(&c)) {
        s << "{default=" << tm->默认餐桌数 << " costs=" << List(tm->解锁花费) << " tables=";
        for (const auto& t : tm->本关全部餐桌) s << At(t ? &t->GetObject() : nullptr);
        s << "}";
    } else if (auto* sm = dynamic_cast<game::SaveManager*>(&c)) {
        s << "{" << List(sm->玩家堆叠) << List(sm->玩家堆叠cost) << List(sm->玩家速度) << List(sm->玩家速度cost)
          << List(sm->传送带速度) << List(sm->传送带速度cost) << List(sm->厨师堆叠高度) << List(sm->厨师堆叠高度cost)
          << List(sm->厨师做菜速度) << List(sm->厨师做菜速度cost) << List(sm->厨师产出数量) << List(sm->厨师产出数量cost)
          << " boxes=" << sm->foodBoxes.size() << "}";
    } else if (auto* cm = dynamic_cast<game::CustomerManager*>(&c)) {
        s << "{intervals=" << List(cm->时间间隔) << " wait=" << Num(cm->最多等待时间) << " cap=" << cm->场内最多顾客上限
          << " distance=" << cm->顾客生成时距离 << "}";
    } else if (auto* gm = dynamic_cast<game::GameManager*>(&c)) {
        s << "{cut=" << Num(gm->切菜速度) << " make=" << Num(gm->制作寿司速度) << " coin=" << gm->一个钱的价值
          << " pay=" << gm->付款数量倍率 << " carry=" << gm->最多徒手搬运 << "}";
    } else if (auto* us = dynamic_cast<game::UnlockSort*>(&c)) {
        s << "{cut=";
        for (const auto& p : us->切菜位) s << At(p.Get());
        s << " chef=";
        for (const auto& p : us->大厨位) s << At(p.Get());
        s << " hire=" << At(us->雇人系统.Get()) << " player=" << At(us->玩家升级系统.Get()) << " stairs=" << At(us->楼梯.Get())
          << "}";
    } else if (auto* box = dynamic_cast<game::FoodBox*>(&c)) {
        s << "{" << game::NameOf(box->type) << "}";
    }
    return s.str();
}

std::vector<std::string> Dump(engine::Scene& scene) {
    std::vector<std::string> lines;
    for (const auto& o : scene.Objects()) {
        if (o->IsDestroying()) continue;
        std::string parts;
        for (const auto& c : o->Components()) {
            if (c->Type() && c->Type()->name == "BeltPath") continue;
            parts += " " + Describe(*c);
        }
        if (parts.empty()) continue;
        const engine::Transform& t = o->GetTransform();
        const glm::quat q = t.Rotation();
        lines.push_back("tag=" + o->Tag() + " active=" + std::to_string(o->ActiveInHierarchy()) + " at=" +
                        V(t.Position()) + " z=" + V(q * glm::vec3(0, 0, 1)) + " y=" + V(q * glm::vec3(0, 1, 0)) +
                        " scale=" + V(t.LossyScale()) + parts);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The same text with every number within `tolerance` of its counterpart.
bool SameWithin(const std::string& a, const std::string& b, double tolerance) {
    std::size_t i = 0, j = 0;
    auto numberAt = [](const std::string& s, std::size_t at) {
        return at < s.size() && (std::isdigit(static_cast<unsigned char>(s[at])) ||
                                 (s[at] == '-' && at + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[at + 1]))));
    };
    while (i < a.size() && j < b.size()) {
        if (numberAt(a, i) && numberAt(b, j)) {
            std::size_t ea = 0, eb = 0;
            const double x = std::stod(a.substr(i), &ea), y = std::stod(b.substr(j), &eb);
            if (std::fabs(x - y) > tolerance) return false;
            i += ea;
            j += eb;
        } else if (a[i++] != b[j++]) {
            return false;
        }
    }
    return i == a.size() && j == b.size();
}

class LevelState : public ContentRun, public ::testing::WithParamInterface<int> {};

TEST_P(LevelState, RulesAreAsTheyWereWrittenOutObjectByObject) {
    const int level = GetParam();
    prefs->SetInt("Level", level);
    prefs->SetInt("Level_dt" + std::to_string(level), 1);
    // Loaded and awake, before the first frame: nothing has spawned or moved yet.
    runtime.LoadSceneNow(level);
    std::vector<std::string> now = Dump(Scene());

    const std::string name = "level" + std::to_string(level) + ".state";
    if (const char* out = std::getenv("SUSHIYA_LEVEL_STATE_OUT")) {
        std::ofstream file(std::filesystem::path(out) / name);
        for (const std::string& line : now) file << line << "\n";
    }
    std::ifstream in(std::filesystem::path(SUSHIYA_SOURCE_DIR) / "tests/content/levels" / name);
    ASSERT_TRUE(in) << name << " is missing";
    std::vector<std::string> before;
    for (std::string line; std::getline(in, line);) before.push_back(line);

    // Lines match when they say the same with numbers within 2 mm: the written-out
    // levels kept four decimals, the built ones compute theirs.
    std::vector<std::string> missing, extra;
    std::vector<bool> used(now.size(), false);
    for (const std::string& line : before) {
        bool found = false;
        for (std::size_t i = 0; i < now.size() && !found; ++i)
            if (!used[i] && SameWithin(line, now[i], 0.002)) used[i] = found = true;
        if (!found) missing.push_back(line);
    }
    for (std::size_t i = 0; i < now.size(); ++i)
        if (!used[i]) extra.push_back(now[i]);
    std::string report;
    for (std::size_t i = 0; i < std::min<std::size_t>(missing.size(), 12); ++i) report += "\n  gone: " + missing[i];
    for (std::size_t i = 0; i < std::min<std::size_t>(extra.size(), 12); ++i) report += "\n  new:  " + extra[i];
    EXPECT_TRUE(missing.empty() && extra.empty())
        << missing.size() << " objects gone, " << extra.size() << " new (of " << before.size() << "):" << report;
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelState, ::testing::Range(1, kLevels + 1),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
}  // namespace contenttest
