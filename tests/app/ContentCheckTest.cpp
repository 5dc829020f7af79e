// `sushiya --check-content`: clean on the shipped content, and each kind of
// designer mistake, made on a copy of it, is reported with where it is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The checked-in content is only read here: the clean run checks it in place, and each broken case
// copies it and changes the copy. Writing through this path would alter the sources and spoil the
// later cases.
const fs::path kContent = fs::path(SUSHIYA_SOURCE_DIR) / "content";

// A file that cannot be opened gives an empty string, not an error. For JSON the failure still
// shows, because parsing an empty text throws in Load.
std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// exitCode is -1 when the command did not end by a normal exit, a value no case expects. output
// holds stdout and stderr together, so a message is found whichever stream it went to.
struct Check {
    int exitCode;
    std::string output;
};

// Runs the program through the shell and waits for it to end. The output file carries the process
// id, so test processes running side by side do not share it; within one process the runs follow
// each other and each removes its file.
Check RunCheck(const fs::path& content) {
    fs::path out = fs::temp_directory_path() / ("sushiya-check-" + std::to_string(::getpid()) + ".txt");
    // Leak detection is off because a leak report at exit would replace the exit code under test.
    // The paths stand in single quotes, so spaces are fine but a quote inside a path would end the
    // argument early. 2>&1 has to follow the redirection of stdout to land in the same file.
    std::string command = "ASAN_OPTIONS=detect_leaks=0 '" + std::string(SUSHIYA_BINARY) + "' --check-content --content '" +
                          content.string() + "' > '" + out.string() + "' 2>&1";
    int rc = std::system(command.c_str());
    Check c{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, Read(out)};
    fs::remove(out);
    return c;
}

// Throws when the file is missing or is not valid JSON, which ends the whole test instead of
// letting a case run on content it did not change.
json Load(const fs::path& f) { return json::parse(Read(f)); }
// The temporary stream closes at the end of the statement, so the text is on disk before the
// program is started. Object keys come back sorted, not in the order of the source file, which
// does not change the meaning of the JSON.
void Save(const fs::path& f, const json& j) { std::ofstream(f) << j.dump(1); }

// The fields of every component of a type in a scene, also inside template overrides.
void ForEachComponent(json& object, const std::string& type, const std::function<void(json&, json&)>& fn) {
    // fn gets the owning object and the component's fields by reference, so what it writes lands
    // in the tree that the caller saves. One object can bring several calls, one for each matching
    // entry.
    if (object.contains("components"))
        for (json& c : object["components"])
            if (c.value("type", "") == type) fn(object, c);
    // An override is keyed by the component type and holds just the fields it changes. A callback
    // may therefore see a component with most fields absent and has to ask with value() or
    // contains() before relying on one.
    if (object.contains("override") && object["override"].contains(type)) fn(object, object["override"][type]);
    if (object.contains("children"))
        for (json& child : object["children"]) ForEachComponent(child, type, fn);
    // Changes a level makes inside the templates it places.
    if (object.contains("edit"))
        for (auto& [path, patch] : object["edit"].items()) ForEachComponent(patch, type, fn);
}
void ForEachInScene(json& scene, const std::string& type, const std::function<void(json&, json&)>& fn) {
    for (json& o : scene["objects"]) ForEachComponent(o, type, fn);
}
// Searches depth first, the object itself before its children, so the first of several equal names
// wins. It does not look inside placed templates or edits. The pointer leads into the tree and
// lasts only while the arrays around it are not resized.
json* FindByName(json& object, const std::string& name) {
    if (object.value("name", "") == name) return &object;
    if (object.contains("children"))
        for (json& child : object["children"])
            if (json* f = FindByName(child, name)) return f;
    return nullptr;
}
// For fixtures that must have the object: the exception stops the test at once, where EditObject
// only records a failure and lets the case go on.
json& Named(json& object, const std::string& name) {
    if (json* found = FindByName(object, name)) return *found;
    throw std::runtime_error("the fixture has no object '" + name + "'");
}
// Runs fn on the first object of the scene with this name; fails the case when there is none.
void EditObject(const fs::path& scene, const std::string& name, const std::function<void(json&)>& fn) {
    json s = Load(scene);
    for (json& o : s["objects"])
        if (json* found = FindByName(o, name)) {
            // The pointer leads into s, so s has to be saved after fn and before the return. Later
            // objects of the same name stay as they were.
            fn(*found);
            Save(scene, s);
            return;
        }
    // Nothing has been saved at this point, so the check that follows sees this file unchanged.
    ADD_FAILURE() << "no object '" << name << "' in " << scene;
}
// Runs fn on the edit a level makes of an object inside the shared hall it places.
void EditHall(const fs::path& scene, const std::string& path, const std::function<void(json&)>& fn) {
    json s = Load(scene);
    for (json& o : s["objects"])
        if (o.value("template", "") == "Restaurant/hall") {
            // Indexing creates a missing "edit" or path entry, so fn can change an object the
            // level had not touched so far. It also lets a case name an object the hall does not
            // have, as the one with 'Stairs/Lift' does.
            fn(o["edit"][path]);
            Save(scene, s);
            return;
        }
    ADD_FAILURE() << "no hall in " << scene;
}
// Runs fn on the edit of an object inside a table template (its stands, top, pad).
void EditTable(const fs::path& scene, const std::string& table, const std::string& part,
               const std::function<void(json&)>& fn) {
    // The part is reached through the table's "edit", so only this one table changes and the
    // template it shares with others stays whole.
    EditObject(scene, table, [&](json& t) { fn(t["edit"][part]); });
}
// Saves even when no component matched. A case that hits nothing then leaves the content as good
// as before and fails on the exit code.
void ForEachInSceneFile(const fs::path& scene, const std::string& type, const std::function<void(json&, json&)>& fn) {
    json s = Load(scene);
    ForEachInScene(s, type, fn);
    Save(scene, s);
}
// Changes the template itself, so every place that uses it gets the mistake. The reports expected
// for such cases name the placed object, and most also the template it came from.
void EditTemplate(const fs::path& file, const std::function<void(json&)>& fn) {
    json t = Load(file);
    fn(t);
    Save(file, t);
}

// The baseline for the cases below: if the shipped content already failed, their exit code 2 would
// prove nothing about the mistake they make.
TEST(ContentCheck, ShippedContentIsClean) {
    Check c = RunCheck(kContent);
    EXPECT_EQ(c.exitCode, 0) << c.output;
}

// Each case makes its mistake on a fresh copy, expects exit code 2 and looks for every text in
// mustSay. The texts may stand anywhere in the output and in any order, and other messages beside
// them are allowed.
TEST(ContentCheck, EachMistakeIsReportedWithItsPlace) {
    struct Case {
        const char* name;
        // Receives the root of the copied content and must change files below it only.
        std::function<void(const fs::path&)> breakIt;
        std::vector<std::string> mustSay;
    };
    // Relative on purpose: d / level1 then lies inside the copy, while an absolute path would
    // replace d. The lambdas hold it by reference, which works because it outlives the table of
    // cases.
    const fs::path level1 = "scenes/level1.json";
    const Case cases[] = {
        {"missing template", [](const fs::path& d) { fs::remove(d / "templates/Food/鱼片.json"); },
         {"Food/鱼片", "missing template"}},
        {"missing sprite", [](const fs::path& d) { fs::remove(d / "sprites/FoodIcons/三文鱼.json"); },
         {"FoodIcons/三文鱼"}},
        {"item of the wrong type",
         [](const fs::path& d) {
             // The root of a template is itself an object with components, so it goes straight to
             // ForEachComponent without a list of scene objects.
             json t = Load(d / "templates/Food/三文鱼.json");
             ForEachComponent(t, "Item", [](json&, json& c) { c["itemType"] = "鱿鱼"; });
             Save(d / "templates/Food/三文鱼.json", t);
         },
         {"Food/三文鱼", "'鱿鱼'"}},
        {"product without its value",
         [](const fs::path& d) {
             json t = Load(d / "templates/Food/寿司_0.json");
             auto& list = t["components"];
             // Removes the whole component, unlike the next case, which keeps it and empties its
             // count list. The two must lead to different messages.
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
             // Limits the mistake to the first pad that fits; the walk itself cannot be stopped
             // early, so later calls return without a change.
             bool done = false;
             // A station pad: table pads take their price from the table manager.
             ForEachInScene(s, "UnlockManager", [&](json& object, json& c) {
                 if (done || c.value("餐桌解锁", false) || !object.contains("template")) return;
                 c["needVale"] = 5;
                 // With a price of 5 in 10 installments, a single installment would be worth less
                 // than 1.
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
             // The first station pad with a save string keeps it, and every later one gets the
             // same string. Pads without one are left alone so that no new key appears.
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
             EditTable(d / level1, "Table0_WestBar", "Stand1", [](json& o) { o["position"] = json::array({400, 0, 400}); });
         },
         {"level1.json", "off the navigation mesh"}},
        // As level 5 once shipped: table 1's front customer paid on table 0, whose top
        // then gathered two tables' bills.
        {"front stand nearer the neighbour's top",
         [](const fs::path& d) {
             EditTable(d / "scenes/level5.json", "Table1_WestBar", "TableTop",
                       [](json& o) { o["position"] = json::array({1.15, 0.5, 0.475}); });
         },
         {"level5.json", "'Table1_WestBar/Stand1'", "place 1", "pays on the top of 'Table0_WestBar'"}},
        // Levels as built: the stations that pads put up, their shelves and zones.
        {"lift off the floor",
         [&](const fs::path& d) {
             EditHall(d / level1, "Stairs/LiftPad", [](json& o) { o["position"] = json::array({400, 0, 400}); });
         },
         {"level1.json", "'Stairs/LiftPad'", "lift pad is off the navigation mesh", "cannot reach"}},
        {"lift on a floor of its own",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             // The JSON library reads a list of pairs that begin with a string as an object and
             // other lists as arrays. The extra braces round the component make "components" an
             // array with one object in it.
             s["objects"].push_back({{"name", "FarFloor"},
                                     {"position", {100, -0.1, 100}},
                                     {"components", {{{"type", "NavSurface"}, {"size", {6, 0.2, 6}}}}}});
             // Has to come before EditHall, which loads the file again and saves it. Saving s
             // afterwards would write back the old pad position, as s does not know of the move.
             Save(d / level1, s);
             EditHall(d / level1, "Stairs/LiftPad", [](json& o) { o["position"] = json::array({100, 0, 100}); });
         },
         {"level1.json", "'Stairs/LiftPad'", "lift pad", "the player's start cannot reach it"}},
        {"station template's work position off the floor",
         [](const fs::path& d) {
             EditTemplate(d / "templates/Stations/make.json", [](json& t) {
                 // Named searches the template at any depth, so the case does not depend on where
                 // in the template the object hangs.
                 Named(t, "WorkPos")["position"] = json::array({0, 0, 60});
             });
         },
         {"'Kitchen/Station_make/WorkPos'", "from 'Stations/make'", "work position is off the navigation mesh"}},
        {"shelf front off the floor",
         [](const fs::path& d) {
             // Input and output shelves both come from this template, so one moved collider has to
             // bring up both messages.
             EditTemplate(d / "templates/Kitchen/shelf.json", [](json& t) {
                 ForEachComponent(t, "BoxCollider", [](json&, json& c) { c["center"] = json::array({0, 0.6, -60}); });
             });
         },
         {"'Kitchen/Station_cut/InRack/Shelf'", "built by 'Kitchen/Pad_cut1'", "input shelf 0 is off the navigation mesh",
          "output shelf is off"}},
        {"table pad walled in",
         [&](const fs::path& d) {
             // A fence of obstacles round the pad: it stays on the floor, but nobody gets in.
             json s = Load(d / level1);
             json ring = json::array();
             // Offsets and sizes in x and z of four walls round the point (-20, 20). A wall 0.4
             // thick at 2.2 has its inner face at 2.0, which leaves a free square of 4 by 4. Each
             // wall is 5 long and so reaches 2.5 to either side, past the outer face of its
             // neighbours at 2.4, which closes the corners.
             const double at[4][2] = {{0, 2.2}, {0, -2.2}, {2.2, 0}, {-2.2, 0}};
             const double size[4][2] = {{5, 0.4}, {5, 0.4}, {0.4, 5}, {0.4, 5}};
             for (int i = 0; i < 4; ++i)
                 ring.push_back({{"name", "Fence" + std::to_string(i)},
                                 {"position", {-20 + at[i][0], 1, 20 + at[i][1]}},
                                 {"components", {{{"type", "NavObstacle"}, {"size", {size[i][0], 2, size[i][1]}}}}}});
             s["objects"].push_back({{"name", "Fence"}, {"children", ring}});
             // The fence is saved first because EditTable loads the file anew. The pad's 15 in z
             // plus the table's own 5 gives 20, the middle of the fence.
             Save(d / level1, s);
             // The pad is in the table's frame (at 0, 0, 5).
             EditTable(d / level1, "Table1_NorthTurn", "TablePad",
                       [](json& o) { o["position"] = json::array({-20, 0, 15}); });
         },
         {"'Table1_NorthTurn/TablePad'", "table pad at", "the player's start cannot reach it"}},
        {"zone on a station pad",
         [&](const fs::path& d) {
             EditHall(d / level1, "HireSystem/HireZone", [](json& o) { o["position"] = json::array({-4.5, 0, -5.0}); });
         },
         {"'HireSystem/HireZone'", "'Kitchen/Pad_make1'", "the player also touches"}},
        {"chef zone against its own work place",
         [](const fs::path& d) {
             EditTemplate(d / "templates/Stations/make.json", [](json& t) {
                 Named(t, "UpgradeZone")["position"] = json::array({0, 0, -0.9});
             });
         },
         {"'Kitchen/Station_make/WorkTrigger'", "'Kitchen/Station_make/UpgradeZone'", "from 'Stations/make'",
          "the player also touches"}},
        {"second chef slot without a second cutting slot",
         [](const fs::path& d) {
             json s = Load(d / "scenes/level2.json");
             // One entry fills slot 0 alone. The chef pad in slot 1 then has no cutting slot to go
             // with it, and that is the slot the message must name.
             ForEachInScene(s, "UnlockSort", [](json&, json& c) { c["切菜位"] = json::array({"cut1"}); });
             Save(d / "scenes/level2.json", s);
         },
         {"level2.json", "'Kitchen/Pad_make2'", "never shows: slot 1 of UnlockSort's 大厨位"}},
        {"stairs that never open",
         [](const fs::path& d) {
             // From level 3 on the last shelf of make6 opens the stairs.
             json s = Load(d / "scenes/level3.json");
             ForEachInScene(s, "UnlockManager", [](json&, json& c) {
                 // Changing the save string leaves the pad and its price in place; only the name
                 // that the opening of the stairs depends on is gone.
                 if (c.value("savestr", "") == "make6") c["savestr"] = "make7";
             });
             Save(d / "scenes/level3.json", s);
         },
         {"level3.json", "'Stairs/LiftPad'", "the stairs never open"}},
        {"first pads dearer than the opening wallet",
         [](const fs::path& d) {
             json s = Load(d / "scenes/level3.json");
             ForEachInScene(s, "UnlockManager", [](json&, json& c) {
                 // The expected total of 230 is this 150 plus 80 for cut1, which is 30 more than
                 // the opening 200.
                 if (c.value("savestr", "") == "make5") c["needVale"] = 150;
             });
             Save(d / "scenes/level3.json", s);
         },
         {"level3.json", "'cut1' and 'make5' cost 230", "more than the 200"}},
        {"collider physics cannot build",
         [&](const fs::path& d) {
             // A width of 0 in x is enough; the other two sizes stay positive, so the refusal can
             // only come from the first.
             EditHall(d / level1, "Walls/North0",
                      [](json& o) { o["override"]["BoxCollider"]["size"] = json::array({0, 0.2, 76}); });
         },
         {"level1.json", "physics: ", "size must be positive"}},
        {"cutter that gives back what it takes",
         [](const fs::path& d) {
             json s = Load(d / "scenes/level2.json");
             ForEachInScene(s, "UnlockManager", [](json&, json& c) {
                 // Only this cutter is changed. Its input and output lists are both replaced, so
                 // they match whatever the level had there.
                 if (c.value("savestr", "") != "cut2") return;
                 c["typeNeeds"] = json::array({"米饭"});
                 c["typeOuts"] = json::array({"米饭"});
             });
             Save(d / "scenes/level2.json", s);
         },
         {"level2.json", "'Kitchen/Pad_cut2'", "turns 米饭 into itself"}},
        // What content asks for is bounded before it builds anything.
        {"ingredient count in the billions",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             ForEachInScene(s, "UnlockManager", [](json& object, json& c) {
                 // 2000000000 still fits a signed 32-bit integer (at most 2147483647), so it takes
                 // a range check and not a failed conversion to refuse it.
                 if (object.value("name", "") == "Pad_cut1") c["默认食材数量"] = 2000000000;
             });
             Save(d / level1, s);
         },
         {"level1.json", "'Kitchen/Pad_cut1'", "'默认食材数量'", "2000000000 is out of range"}},
        {"customers without a pause and no cap",
         [&](const fs::path& d) {
             EditHall(d / level1, "GameRoot", [](json& o) {
                 // Both fields go to an extreme together, and the expected text names the
                 // component but neither field, so a report on either one satisfies the case.
                 o["override"]["CustomerManager"]["时间间隔"] = json::array({0});
                 o["override"]["CustomerManager"]["场内最多顾客上限"] = 1000000;
             });
         },
         {"level1.json", "'<Restaurant/hall>/GameRoot'", "'CustomerManager'", "out of range"}},
        {"negative pad price",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             ForEachInScene(s, "UnlockManager", [](json& object, json& c) {
                 if (object.value("name", "") == "Pad_make1") c["needVale"] = -500;
             });
             Save(d / level1, s);
         },
         {"level1.json", "'Kitchen/Pad_make1'", "'needVale'", "-500 is out of range"}},
        {"negative installments",
         [&](const fs::path& d) {
             json s = Load(d / level1);
             ForEachInScene(s, "UnlockManager", [](json& object, json& c) {
                 if (object.value("name", "") == "Pad_make1") c["解锁次数"] = -10;
             });
             Save(d / level1, s);
         },
         {"level1.json", "'Kitchen/Pad_make1'", "'解锁次数'", "-10 is out of range"}},
        {"negative customer cap and table price",
         [&](const fs::path& d) {
             EditHall(d / level1, "GameRoot", [](json& o) { o["override"]["TableManager"]["解锁花费"] = json::array({0, -200}); });
         },
         {"level1.json", "'<Restaurant/hall>/GameRoot'", "'解锁花费'", "-200 is out of range"}},
        // Composition: what a level names in a template must be there.
        {"template parameter the table does not have",
         [&](const fs::path& d) {
             // The misspelling is the mistake under test. Indexing adds it as a new key beside the
             // parameters the level already sets.
             EditObject(d / level1, "Table0_WestBar", [](json& t) { t["params"]["lenght"] = 9; });
         },
         {"level1.json", "'Table0_WestBar'", "template 'Tables/bar' has no parameter 'lenght'"}},
        {"override of a field the hall does not have",
         [&](const fs::path& d) {
             EditHall(d / level1, "GameRoot", [](json& o) { o["override"]["SaveManager"]["玩家堆叠costs"] = json::array({0}); });
         },
         {"level1.json", "'SaveManager'", "'玩家堆叠costs'", "unknown field of SaveManager"}},
        {"edit of an object the hall does not have",
         [&](const fs::path& d) { EditHall(d / level1, "Stairs/Lift", [](json& o) { o["position"] = json::array({0, 0, 0}); }); },
         {"level1.json", "template 'Restaurant/hall' has no object 'Stairs/Lift'"}},
        {"belt path that does not close",
         [&](const fs::path& d) {
             // Only the first run gets another length and the rest of the loop stays, so its end
             // misses the start; the 1.00 in the message is that gap.
             ForEachInSceneFile(d / level1, "BeltPath", [](json&, json& c) { c["runs"][0]["straight"] = 9; });
         },
         {"level1.json", "'BeltLoop'", "'BeltPath'", "the path does not close", "1.00 from its start"}},
        {"level that is another level in a new look",
         [](const fs::path& d) {
             json s = Load(d / "scenes/level1.json");
             s["params"]["floorName"] = "Floor 2";
             // The look has to be read from level2.json before the next line overwrites that file.
             // What is left is level 1 with another floor name and look, so the two levels differ
             // in nothing that affects play.
             s["params"]["look"] = Load(d / "scenes/level2.json")["params"]["look"];
             Save(d / "scenes/level2.json", s);
         },
         {"level2.json", "plays exactly as scenes/level1.json"}},
    };
    for (const Case& c : cases) {
        fs::path copy = fs::temp_directory_path() / ("sushiya-broken-" + std::to_string(::getpid()));
        // All cases use the same folder name, and a copy onto existing files is an error without
        // an overwrite option. Clearing it first also removes what an interrupted run with the
        // same process id left behind.
        fs::remove_all(copy);
        fs::copy(kContent, copy, fs::copy_options::recursive);
        c.breakIt(copy);
        Check result = RunCheck(copy);
        // EXPECT and not ASSERT, so one failing case does not hide the results of those after it.
        // The case name goes into the message because the cases share these lines.
        EXPECT_EQ(result.exitCode, 2) << c.name << "\n" << result.output;
        for (const std::string& part : c.mustSay)
            EXPECT_NE(result.output.find(part), std::string::npos) << c.name << ": should mention " << part << "\n"
                                                                   << result.output;
        fs::remove_all(copy);
    }
}

}  // namespace
