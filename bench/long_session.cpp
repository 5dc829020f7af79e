// A long session: the built-in player runs one level for hours of simulated
// time, headless at 1/120 s frames as `sushiya --headless --autoplay` does, and
// every report interval the program prints how many scene objects are alive,
// its resident memory, its peak, and the size of the store's journal. A leak of
// objects (effects, bills, customers never destroyed) or of memory shows as a
// column that keeps rising after the level has settled.
//
// It starts in level 5 without playing levels 1 to 4: the loading scene starts
// the level named by the store's int "Level", so a fresh store that holds only
// "Level" = 5 opens level 5 as a first run (arrival lift, 200 money). The
// player never pays the lift unless told to, so the hours are all one level:
// after it has opened everything, anything still growing is a leak.
//
//   bench_long_session                     # 10 simulated hours of level 5, a line each hour
//   bench_long_session --take-lift         # the same, finishing the level whenever it can
//   bench_long_session --hours 0.1 --every 60   # the short form, six minutes
//   bench_long_session --level 3 --prefs /tmp/p.sqlite3 --max-rss-growth 64
//   heaptrack bench_long_session --hours 5 --keep-at-exit   # what is live at 5 h
//
// --max-rss-growth MiB and --max-object-growth N make it exit with 1 when the
// growth from the first report to the last exceeds them. --keep-at-exit ends the
// process without freeing anything, so heaptrack's "leaked" lists everything live
// at the end (a temporary store stays behind): `heaptrack_print -d short.zst long.zst -l 1`
// shows what a longer run keeps.

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/autoplay/Autoplay.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/FieldTraits.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/GameComponents.h"
#include "game/dining/LinkDesk.h"
#include "game/progression/UnlockManager.h"

namespace fs = std::filesystem;

namespace {

struct Settings {
    double hours = 10.0;
    double every = 3600.0;  // simulated seconds between reports
    int level = 5;
    std::uint64_t seed = 1;
    std::string prefs;  // empty: a fresh store in a temporary folder
    std::string content = SUSHIYA_CONTENT_DIR;
    std::optional<double> maxRssGrowth;
    std::optional<double> maxObjectGrowth;
    bool takeLift = false;
    bool census = false;  // the most common object names at each report
    bool keepAtExit = false;
};

int Usage(const char* message) {
    std::fprintf(stderr,
                 "bench_long_session: %s\n"
                 "usage: bench_long_session [--hours H] [--every S] [--level N] [--seed N] [--prefs FILE]\n"
                 "                          [--content DIR] [--max-rss-growth MIB] [--max-object-growth N]\n"
                 "                          [--take-lift] [--census] [--keep-at-exit]\n",
                 message);
    return 2;
}

bool ParseNumber(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end != text && *end == '\0';
}

// Returns an exit code when the program should stop here.
std::optional<int> Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        if (name == "--help") {
            Usage("runs one level with the built-in player and reports objects and memory");
            return 0;
        }
        if (name == "--take-lift") {
            s.takeLift = true;
            continue;
        }
        if (name == "--census") {
            s.census = true;
            continue;
        }
        if (name == "--keep-at-exit") {
            s.keepAtExit = true;
            continue;
        }
        if (i + 1 >= argc) return Usage(("missing value after " + std::string(name)).c_str());
        const char* value = argv[++i];
        double number = 0;
        bool numeric = ParseNumber(value, number);
        auto bad = [&](const char* what) {
            return Usage((std::string(name) + " " + value + ": " + what).c_str());
        };
        if (name == "--hours") {
            if (!numeric || number <= 0) return bad("needs a positive number of hours");
            s.hours = number;
        } else if (name == "--every") {
            if (!numeric || number <= 0) return bad("needs a positive number of seconds");
            s.every = number;
        } else if (name == "--level") {
            if (!numeric || number < 1 || number > 5 || number != static_cast<int>(number))
                return bad("needs a level from 1 to 5");
            s.level = static_cast<int>(number);
        } else if (name == "--seed") {
            if (!numeric || number < 0) return bad("needs a non-negative whole number");
            s.seed = static_cast<std::uint64_t>(number);
        } else if (name == "--prefs") {
            s.prefs = value;
        } else if (name == "--content") {
            s.content = value;
        } else if (name == "--max-rss-growth") {
            if (!numeric || number < 0) return bad("needs a non-negative number of MiB");
            s.maxRssGrowth = number;
        } else if (name == "--max-object-growth") {
            if (!numeric || number < 0) return bad("needs a non-negative number of objects");
            s.maxObjectGrowth = number;
        } else {
            return Usage(("unknown option " + std::string(name)).c_str());
        }
    }
    return std::nullopt;
}

// Resident and peak resident memory of this process (from /proc/self/status) and its heap in use, in MiB.
struct Memory {
    double rss = 0, peak = 0;
    double heap = 0;  // bytes the allocator has handed out and not had back, MiB
};

Memory ReadMemory() {
    Memory m;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        auto field = [&](std::string_view key, double& out) {
            if (line.rfind(key, 0) == 0) out = std::strtod(line.c_str() + key.size(), nullptr) / 1024.0;
        };
        field("VmRSS:", m.rss);
        field("VmHWM:", m.peak);
    }
    // Resident pages stay with the process after a free: the heap in use tells a leak
    // from memory the allocator keeps for later.
    struct mallinfo2 info = ::mallinfo2();
    m.heap = static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
    return m;
}

struct Sample {
    double simulated = 0, wall = 0;
    std::size_t objects = 0;
    Memory memory;
    double journalKiB = 0;
    int level = 0, loads = 0;
    int padsLeft = 0;  // unlock pads not yet paid off (a paid pad goes away)
};

// The level grows (stations, tables, their customers) while pads are left to
// pay: objects are only expected to stay flat once none is.
int PadsLeft(const engine::Scene& scene) {
    int left = 0;
    for (const auto& o : scene.Objects())
        if (const auto* pad = o->GetComponent<game::UnlockManager>(); pad && !pad->Unlocked() && !o->IsDestroying())
            ++left;
    return left;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "sushiya-long-session-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        if (!path.empty()) fs::remove_all(path, error);
    }
    fs::path path;
};

}  // namespace

// Which objects there are most of: what accumulates shows here first.
void PrintCensus(const engine::Scene& scene) {
    std::map<std::string, int> byName;
    for (const auto& o : scene.Objects()) ++byName[o->Name() + (o->ActiveInHierarchy() ? "" : " (inactive)")];
    std::vector<std::pair<int, std::string>> top;
    for (const auto& [name, count] : byName) top.emplace_back(count, name);
    std::sort(top.rbegin(), top.rend());
    for (std::size_t i = 0; i < top.size() && i < 10; ++i) {
        // Where the commonest kind lies (its first few), to tell a pile from a spread.
        std::string where;
        int shown = 0;
        for (const auto& o : scene.Objects())
            if (shown < 3 && o->Name() + (o->ActiveInHierarchy() ? "" : " (inactive)") == top[i].second) {
                glm::vec3 p = o->GetTransform().Position();
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, " (%.1f, %.1f, %.1f)", p.x, p.y, p.z);
                where += buffer;
                ++shown;
            }
        std::printf("          %6d  %s%s\n", top[i].first, top[i].second.c_str(), where.c_str());
    }
}

// Bills lying about, by the table top they are nearest: how many, how many the
// table itself counts, how high the highest lies above the top, how many are at rest.
void PrintBills(engine::Scene& scene) {
    std::vector<game::LinkDesk*> desks;
    scene.FindObjectsOfType(desks);
    struct Pile {
        int bills = 0, settled = 0;
        float highest = 0;
        std::string where;  // the first few, from the top's point
    };
    std::map<int, Pile> piles;
    for (const auto& o : scene.Objects()) {
        if (!o->ActiveInHierarchy() || !o->CompareTag("Money")) continue;
        glm::vec3 p = o->GetTransform().Position();
        game::LinkDesk* nearest = nullptr;
        float best = 0;
        for (game::LinkDesk* d : desks) {
            if (!d->桌面点位) continue;
            float distance = glm::distance(d->桌面点位->GetTransform().Position(), p);
            if (!nearest || distance < best) nearest = d, best = distance;
        }
        Pile& pile = piles[nearest ? nearest->defautIndex : -1];
        ++pile.bills;
        if (nearest) {
            glm::vec3 d = p - nearest->桌面点位->GetTransform().Position();
            pile.highest = std::max(pile.highest, d.y);
            if (pile.bills <= 3) {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, " (%+.2f, %+.2f, %+.2f)", d.x, d.y, d.z);
                pile.where += buffer;
            }
        }
        if (auto* body = o->GetComponent<engine::Rigidbody>(); body && body->IsSettled()) ++pile.settled;
    }
    for (const auto& [index, pile] : piles) {
        int counted = 0;
        bool waiting = false;
        for (game::LinkDesk* d : desks)
            if (d->defautIndex == index) counted = d->MoneyOnTable(), waiting = d->waitingClean;
        std::printf("          bills near table %d%s: %d (%d counted, %d at rest), highest %.2f above the top, at%s\n",
                    index, waiting ? " (waiting)" : "", pile.bills, counted, pile.settled, pile.highest,
                    pile.where.c_str());
    }
}

// Prints the growth from the first report to the last; the exit code.
int Summarise(const std::vector<Sample>& samples, const Settings& settings) {
    if (samples.empty()) return 0;
    const Sample& first = samples.front();
    const Sample& last = samples.back();
    const double rssGrowth = last.memory.rss - first.memory.rss;
    const double objectGrowth = static_cast<double>(last.objects) - static_cast<double>(first.objects);
    std::printf("from %.2f h to %.2f h: objects %zu -> %zu (%+.0f), RSS %.1f -> %.1f MiB (%+.1f), heap in use %.1f -> %.1f MiB, "
                "%.0f x real time\n",
                first.simulated / 3600.0, last.simulated / 3600.0, first.objects, last.objects, objectGrowth,
                first.memory.rss, last.memory.rss, rssGrowth, first.memory.heap, last.memory.heap,
                last.wall > 0 ? last.simulated / last.wall : 0.0);
    int code = 0;
    if (settings.maxRssGrowth && rssGrowth > *settings.maxRssGrowth) {
        std::printf("RSS grew by %.1f MiB, more than the allowed %.1f\n", rssGrowth, *settings.maxRssGrowth);
        code = 1;
    }
    if (settings.maxObjectGrowth && objectGrowth > *settings.maxObjectGrowth) {
        std::printf("live objects grew by %.0f, more than the allowed %.0f\n", objectGrowth, *settings.maxObjectGrowth);
        code = 1;
    }
    return code;
}

int main(int argc, char** argv) {
    Settings settings;
    if (auto code = Parse(argc, argv, settings)) return *code;
    game::RegisterGameComponents();

    TempFolder scratch;
    fs::path file = settings.prefs;
    std::string error;
    if (file.empty()) {
        if (scratch.path.empty()) return Usage("cannot make a temporary folder for the store");
        file = scratch.path / "prefs.sqlite3";
        // The loading scene starts whatever level "Level" names; nothing else is needed.
        auto seed = engine::PreferenceStore::Open(file, error);
        if (!seed) return 2;
        seed->SetInt("Level", settings.level);
        if (!seed->Close()) return Usage(("cannot write the starting store " + file.string()).c_str());
    }
    auto prefs = engine::PreferenceStore::Open(file, error);
    if (!prefs) return 2;

    std::vector<Sample> samples;
    try {
        engine::Runtime runtime(settings.content, *prefs, settings.seed);
        app::Autoplay autoplay(runtime);
        autoplay.StayOnLevel(!settings.takeLift);
        runtime.LoadSceneNow(0);

        const double dt = 1.0 / 120.0;
        const auto frames = static_cast<std::uint64_t>(settings.hours * 3600.0 * 120.0 + 0.5);
        const auto framesPerReport = std::max<std::uint64_t>(static_cast<std::uint64_t>(settings.every * 120.0 + 0.5), 1);
        const auto wallStart = std::chrono::steady_clock::now();
        const fs::path journal = fs::path(file.string() + "-wal");
        std::printf("long session: level %d, %.2f simulated hours, store %s\n", settings.level, settings.hours,
                    file.c_str());
        std::printf("%9s %9s %8s %9s %9s %9s %9s %6s %6s %9s\n", "sim h", "wall s", "objects", "RSS MiB", "peak MiB",
                    "heap MiB", "wal KiB", "level", "loads", "pads left");
        for (std::uint64_t frame = 1; frame <= frames; ++frame) {
            autoplay.BeforeFrame();
            runtime.Frame(dt);
            if (frame % framesPerReport != 0 && frame != frames) continue;
            Sample s;
            s.simulated = static_cast<double>(frame) * dt;
            s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            engine::Scene* scene = runtime.CurrentScene();
            s.objects = scene ? scene->ObjectCount() : 0;
            s.memory = ReadMemory();
            std::error_code ignored;
            s.journalKiB = static_cast<double>(fs::exists(journal, ignored) ? fs::file_size(journal, ignored) : 0) / 1024.0;
            s.level = runtime.CurrentBuildIndex();
            s.loads = runtime.SceneLoadCount();
            s.padsLeft = scene ? PadsLeft(*scene) : 0;
            samples.push_back(s);
            std::printf("%9.2f %9.1f %8zu %9.1f %9.1f %9.1f %9.1f %6d %6d %9d\n", s.simulated / 3600.0, s.wall, s.objects,
                        s.memory.rss, s.memory.peak, s.memory.heap, s.journalKiB, s.level, s.loads, s.padsLeft);
            if (settings.census && scene) {
                std::printf("          autoplay: %s\n", autoplay.Doing().c_str());
                PrintCensus(*scene);
                PrintBills(*scene);
            }
            std::fflush(stdout);
        }
        if (settings.keepAtExit) {
            const int code = Summarise(samples, settings);
            std::fflush(stdout);
            _exit(code);
        }
    } catch (const engine::ContentError& e) {
        std::fprintf(stderr, "bench_long_session: %s\n", e.what());
        return 2;
    }
    if (!prefs->Close()) std::fprintf(stderr, "bench_long_session: the store could not save everything\n");
    return Summarise(samples, settings);
}
