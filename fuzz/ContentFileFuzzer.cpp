// libFuzzer target: the input is the text of one scene or template file.
//
// The process keeps a private copy of the shipped content. Each input replaces
// one file of it: text that mentions "objects" is a scene and replaces level 1;
// anything else is a template and replaces the shipped template whose root has
// the same name (or becomes a new template).
//
// A scene is loaded as the game loads a level; when it loads, the content
// checker checks that level (level load, one frame, navigation mesh, the
// layout). A template is instantiated into a scene that then runs a few frames,
// and the checker checks that template as its sweep of every template would.
// Neither rebuilds what the input did not change: the full sweep of a hundred
// templates and the level build cost milliseconds an input, and the inputs are
// millions (scene inputs cover templates inside levels, overrides included).
//
// Whatever the bytes, the answer must be a ContentError or a list of problems
// that says where; a crash, hang, leak, undefined behaviour, an error that does
// not name the file, or any other exception is a fault and stops the run.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <time.h>
#include <unistd.h>

#include "app/ContentCheck.h"
#include "engine/nav/NavMeshCache.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/scene/ContentFileCache.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneFile.h"
#include "game/GameComponents.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kBuildWithLevel = R"({"scenes": ["scenes/loading.json", "scenes/level1.json"]})";
constexpr const char* kBuildWithoutLevels = R"({"scenes": ["scenes/loading.json"]})";
constexpr const char* kSceneFile = "scenes/level1.json";
// Templates whose root name matches no shipped one land here; the checker loads every template.
constexpr const char* kNewTemplate = "Fuzz/input";

struct Workspace {
    fs::path shipped, content;
    // build.json lists level 1 (scene inputs) or no level (template inputs).
    bool levelListed = true;
    std::map<std::string, std::string> templateByRootName;
    // Shipped text of every template an input replaced so far (empty: none shipped), read once.
    std::map<fs::path, std::string> shippedText;
    // The file the last input replaced and its shipped text, to put back before the next
    // (an entry of shippedText: pointing at it allocates nothing per input).
    const std::pair<const fs::path, std::string>* replaced = nullptr;
};

Workspace* gWork = nullptr;
// Inputs run twice in a row: libFuzzer runs an input again, to look for a leak, when it
// ended with more allocations than frees. Each is a whole execution: keep them few.
std::string gLastInput;
unsigned long long gInputs = 0, gRunAgain = 0;
// CPU time inside the inputs, against the whole process's: what is left is libFuzzer's
// own work (mutating, collecting coverage) and the setup.
double gInputSeconds = 0.0;

double CpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
// SUSHIYA_FUZZ_VERBOSE=1 prints what each input got back (for reading one crash or seed).
bool gVerbose = false;
// Our own copy of stderr: runs close the real one (-close_fd_mask=3) to drop the
// game's log lines, and a fault must still be told.
std::FILE* gReport = stderr;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& file, std::string_view text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_content: cannot write %s\n", file.string().c_str());
        std::abort();
    }
}

[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(gReport, "fuzz_content: FAULT: %s\n", what.c_str());
    std::fflush(gReport);
    std::abort();
}

void RemoveWorkspace() {
    if (!gWork) return;
    const engine::NavMeshCacheStats nav = engine::NavMeshCache::Stats();
    std::fprintf(gReport, "fuzz_content: navigation meshes: %llu copied from the cache, %llu built\n",
                 static_cast<unsigned long long>(nav.hits), static_cast<unsigned long long>(nav.misses));
    const engine::ContentFileCacheStats files = engine::ContentFileCache::Stats();
    std::fprintf(gReport, "fuzz_content: content files: %llu parses reused, %llu parsed\n",
                 static_cast<unsigned long long>(files.hits), static_cast<unsigned long long>(files.misses));
    std::fprintf(gReport, "fuzz_content: %llu inputs, %llu of them run again at once (a leak check)\n", gInputs,
                 gRunAgain);
    std::fprintf(gReport, "fuzz_content: %.1f s of CPU time in the inputs, %.1f s in all\n", gInputSeconds,
                 CpuSeconds());
    std::error_code ec;
    fs::remove_all(gWork->content.parent_path(), ec);
}

void PutBackReplaced(Workspace& w) {
    if (!w.replaced) return;
    const auto& [file, text] = *w.replaced;
    if (text.empty()) fs::remove(file);
    else WriteText(file, text);
    w.replaced = nullptr;
}

void Replace(Workspace& w, const fs::path& file, std::string_view text) {
    auto shipped = w.shippedText.find(file);
    if (shipped == w.shippedText.end()) {
        std::error_code ec;
        shipped = w.shippedText.emplace(file, fs::is_regular_file(file, ec) ? ReadText(file) : std::string()).first;
    }
    w.replaced = &*shipped;
    WriteText(file, text);
}

// A load error must say which file it is about.
void ExpectNamesFile(const engine::ContentError& e, const fs::path& file) {
    std::string message = e.what();
    if (gVerbose) std::fprintf(gReport, "load error: %s\n", message.c_str());
    if (message.find(file.string()) == std::string::npos)
        Fault("the error does not name " + file.string() + ": " + message);
}

// A scene input checks the level it is; a template input checks that template (as
// the level sweep would) without building every other template again.
void RunChecker(const fs::path& content, const app::CheckScope& scope) {
    for (const app::ContentProblem& p : app::CheckContent(content, scope)) {
        if (gVerbose) std::fprintf(gReport, "problem: %s: %s\n", p.where.c_str(), p.what.c_str());
        if (p.where.empty() || p.what.empty()) Fault("a problem without place or text: '" + p.where + "': '" + p.what + "'");
    }
}

// The shipped level should check clean; when it does not (content being reworked),
// every input sees the same problems, which is noise, not a fault: say so once.
void ReportShippedCopy(const fs::path& content) {
    std::vector<app::ContentProblem> problems = app::CheckContent(content);
    for (const app::ContentProblem& p : problems) std::fprintf(stderr, "shipped: %s: %s\n", p.where.c_str(), p.what.c_str());
    if (!problems.empty())
        std::fprintf(stderr, "fuzz_content: warning: the shipped content has %zu problems of its own\n", problems.size());
}

void FuzzScene(Workspace& w, std::string_view text) {
    if (!w.levelListed) {
        WriteText(w.content / "build.json", kBuildWithLevel);
        w.levelListed = true;
    }
    fs::path file = w.content / kSceneFile;
    WriteText(file, text);
    bool loaded = false;
    {
        auto prefs = engine::PreferenceStore::InMemory();
        engine::Runtime runtime(w.content, *prefs);
        try {
            runtime.LoadSceneNow(1);
            loaded = true;
        } catch (const engine::ContentError& e) {
            ExpectNamesFile(e, file);
        }
    }
    if (loaded) RunChecker(w.content, {true, false, {}});
}

std::string TemplateFor(const Workspace& w, std::string_view text) {
    // Parsed through the content cache: the loader and the checker reading the file this
    // text goes into reuse the parse instead of making their own.
    std::shared_ptr<const engine::Json> parsed = engine::ContentFileCache::TryReadText(std::string(text));
    if (!parsed) return kNewTemplate;
    const engine::Json& j = *parsed;
    if (j.is_object()) {
        auto name = j.find("name");
        if (name != j.end() && name->is_string()) {
            auto it = w.templateByRootName.find(name->get<std::string>());
            if (it != w.templateByRootName.end()) return it->second;
        }
    }
    return kNewTemplate;
}

void FuzzTemplate(Workspace& w, std::string_view text) {
    if (w.levelListed) {
        WriteText(w.content / "build.json", kBuildWithoutLevels);
        w.levelListed = false;
    }
    std::string path = TemplateFor(w, text);
    fs::path file = w.content / "templates" / fs::u8path(path + ".json");
    Replace(w, file, text);
    bool loaded = false;
    {
        auto prefs = engine::PreferenceStore::InMemory();
        engine::Runtime runtime(w.content, *prefs);
        engine::Scene scene(&runtime, "fuzz");
        try {
            scene.Instantiate(runtime.GetResources().RequireTemplate(path));
            loaded = true;
        } catch (const engine::ContentError& e) {
            ExpectNamesFile(e, file);
        }
        // First activation, physics steps, updates and scheduled calls of what was built.
        if (loaded) scene.RunFor(0.05);
    }
    if (loaded) RunChecker(w.content, {false, true, path});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    game::RegisterGameComponents();
    // A level input builds two meshes (as loaded, and with every station bought), and
    // most mutations leave the floors and obstacles as they were: keep every level's pair.
    engine::NavMeshCache::SetCapacity(32);
    gVerbose = std::getenv("SUSHIYA_FUZZ_VERBOSE") != nullptr;
    // libFuzzer closes stderr after this function returns, not before.
    if (int fd = ::dup(2); fd >= 0)
        if (std::FILE* f = ::fdopen(fd, "w")) {
            std::setvbuf(f, nullptr, _IONBF, 0);
            gReport = f;
        }
    const char* source = std::getenv("SUSHIYA_FUZZ_CONTENT");
    static Workspace work;
    try {
        work.shipped = source ? fs::path(source) : fs::path(SUSHIYA_CONTENT_DIR);
        const fs::path& shipped = work.shipped;
        const char* workRoot = std::getenv("SUSHIYA_FUZZ_WORK");
        fs::path root = (workRoot ? fs::path(workRoot) : fs::temp_directory_path()) /
                        ("sushiya-fuzz-" + std::to_string(::getpid()));
        work.content = root / "content";
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::create_directories(work.content / "scenes");
        fs::copy(shipped / "templates", work.content / "templates", fs::copy_options::recursive);
        fs::copy(shipped / "sprites", work.content / "sprites", fs::copy_options::recursive);
        fs::copy(shipped / "scenes/loading.json", work.content / "scenes/loading.json");
        fs::copy(shipped / kSceneFile, work.content / kSceneFile);
        WriteText(work.content / "build.json", kBuildWithLevel);
        gWork = &work;
        std::atexit(RemoveWorkspace);

        engine::Resources resources(work.content);
        for (const std::string& path : resources.ListTemplates()) {
            const engine::Json& rootDesc = resources.RequireTemplate(path).Root();
            if (rootDesc.contains("name") && rootDesc["name"].is_string())
                work.templateByRootName.emplace(rootDesc["name"].get<std::string>(), path);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_content: cannot set up the content copy: %s\n", e.what());
        std::exit(2);
    }
    ReportShippedCopy(work.content);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Workspace& w = *gWork;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const double start = CpuSeconds();
    ++gInputs;
    if (text == gLastInput) ++gRunAgain;
    gLastInput.assign(text);
    try {
        PutBackReplaced(w);
        if (text.find("\"objects\"") != std::string_view::npos) {
            FuzzScene(w, text);
        } else {
            FuzzTemplate(w, text);
        }
    } catch (const engine::ContentError& e) {
        Fault(std::string("a ContentError escaped the loader and the checker: ") + e.what());
    } catch (const std::exception& e) {
        Fault(std::string("an exception other than ContentError: ") + e.what());
    }
    // The shipped files' parses stay for the next inputs; this one's goes. Kept, every
    // input would end with more allocations than frees, and libFuzzer runs each such
    // input a second time to look for a leak.
    engine::ContentFileCache::Forget(std::string(text));
    gInputSeconds += CpuSeconds() - start;
    return 0;
}
