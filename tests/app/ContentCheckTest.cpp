// `sushiya --check-content`: clean on the shipped content, and each kind of
// designer mistake, made on a copy of it, is reported with where it is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = fs::path(SUSHIYA_SOURCE_DIR) / "content";

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Check {
    int exitCode;
    std::string output;
};

Check RunCheck(const fs::path& content) {
    fs::path out = fs::temp_directory_path() / ("sushiya-check-" + std::to_string(::getpid()) + ".txt");
    std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) + "' --check-content --content '" +
                          content.string() + "' > '" + out.string() + "' 2>&1";
    int rc = std::system(command.c_str());
    Check c{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Read(out)};
    fs::remove(out);
    return c;
}

json Load(const fs::path& f) { return json::parse(Read(f)); }
void Save(const fs::path& f, const json& j) { std::ofstream(f) << j.dump(1); }

// The fields of every component of a type in a scene, also inside template overrides.
void ForEachComponent(json& object, const std::string& type, const std::function<void(json&, json&)>& fn) {
    if (object.contains("components"))
        for (json& c : object["components"])
            if (c.value("type", "") == type) fn(object, c);
    if (object.contains("override") && object["override"].contains(type)) fn(object, object["override"][type]);
    if (object.contains("children"))
        for (json& child : object["children"]) ForEachComponent(child, type, fn);
}
void ForEachInScene(json& scene, const std::string& type, const std::function<void(json&, json&)>& fn) {
    for (json& o : scene["objects"]) ForEachComponent(o, type, fn);
}
json* FindById(json& object, const std::string& id) {
    if (object.value("id", "") == id) return &object;
    if (object.contains("children"))
        for (json& child : object["children"])
            if (json* f = FindById(child, id)) return f;
    return nullptr;
}

TEST(ContentCheck, ShippedContentIsClean) {
    Check c = RunCheck(kContent);
    EXPECT_EQ(c.exitCode, 0) << c.output;
}

TEST(ContentCheck, EachMistakeIsReportedWithItsPlace) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        std::vector<std::string> mustSay;
    };
    const fs::path level1 = "scenes/level1.json";
    const Case cases[] = {
        {"missing template", [](const fs::path& d) { fs::remove(d / "templates/Food/鱼片.json"); },
         {"Food/鱼片", "missing template"}},
        {"missing sprite", [](const fs::path& d) { fs::remove(d / "sprites/FoodIcons/三文鱼.json"); },
         {"FoodIcons/三文鱼"}},
        {"item of the wrong type",
         [](const fs::path& d) {
             json t = Load(d / "templates/Food/三文鱼.json");
             ForEachComponent(t, "Item", [](json&, json& c) { c["itemType"] = "鱿鱼"; });
             Save(d / "templates/Food/三文鱼.json", t);
         },
         {"Food/三文鱼", "'鱿鱼'"}},
        {"product without its value",
         [](const fs::path& d) {
             json t = Load(d / "templates/Food/寿司_0.json");
             auto& list = t["components"];
             list.erase(std::remove_if(list.begin(), list.end(), [](const json& c) { return c["type"] == "FoodValue"; }),
                        list.end());
             Save(d / "templates/Food/寿司_0.json", t);
         },
         {"Food/寿司_0", "without a FoodValue"}},
        {"too few portion variants",
         [](const fs::path& d) {
             json t = Load(d / "templates/Food/寿司_0.json");
             ForEachComponent(t, "FoodValue", [](json&, json& c) { c["count"] = json::array(); });
             Save(d / "templates/Food/寿司_0.json", t);
         },
         {"Food/寿司_0", "portion variants"}},
        {"cost list shorter than its values",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             ForEachInScene(s, "SaveManager", [](json&, json& c) { c["玩家堆叠cost"] = json::array({0}); });
             Save(d / level1, s);
         },
         {"level1.json", "玩家堆叠cost is shorter"}},
        {"pad priced below its installments",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             bool done = false;
             // A station pad: table pads take their price from the table manager.
             ForEachInScene(s, "UnlockManager", [&](json& object, json& c) {
                 if (done || c.value("餐桌解锁", false) || !object.contains("template")) return;
                 c["needVale"] = 5;
                 c["解锁次数"] = 10;
                 done = true;
             });
             Save(d / level1, s);
         },
         {"level1.json", "below its 10 installments"}},
        {"duplicate save strings",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             std::string first;
             ForEachInScene(s, "UnlockManager", [&](json&, json& c) {
                 if (c.value("餐桌解锁", false) || !c.contains("savestr")) return;
                 if (first.empty()) first = c["savestr"];
                 else c["savestr"] = first;
             });
             Save(d / level1, s);
         },
         {"level1.json", "is also used by"}},
        {"stand position off the floor",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             std::string id;
             ForEachInScene(s, "LinkDesk", [&](json&, json& c) {
                 if (id.empty() && c.contains("顾客站位") && !c["顾客站位"].empty()) id = c["顾客站位"][0];
             });
             for (json& o : s["objects"])
                 if (json* stand = FindById(o, id)) (*stand)["position"] = json::array({400, 0, 400});
             Save(d / level1, s);
         },
         {"level1.json", "off the navigation mesh"}},
    };
    for (const Case& c : cases) {
        fs::path copy = fs::temp_directory_path() / ("sushiya-broken-" + std::to_string(::getpid()));
        fs::remove_all(copy);
        fs::copy(kContent, copy, fs::copy_options::recursive);
        c.breakIt(copy);
        Check result = RunCheck(copy);
        EXPECT_EQ(result.exitCode, 2) << c.name << "\n" << result.output;
        for (const std::string& part : c.mustSay)
            EXPECT_NE(result.output.find(part), std::string::npos) << c.name << ": should mention " << part << "\n"
                                                                   << result.output;
        fs::remove_all(copy);
    }
}

}  // namespace
