// Cost of the preference store's end-of-frame Commit() on a real file, with
// 1 and with 50 changed keys a frame, in a store holding a typical save
// (about 300 keys). Only Commit() is timed. The background checkpoint is off
// and the journal is emptied between timed stretches instead: a benchmark
// commits thousands of times faster than the game, so the background pass
// would otherwise hold most of its commits back. Also the cost of
// Checkpoint() on a journal of the size at which the background pass starts,
// which the game pays at a level change.
//
//   bench_prefs_commit --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include "engine/prefs/PreferenceStore.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::PreferenceStore;

constexpr int SaveKeys = 300;

class TempStore {
public:
    explicit TempStore(PreferenceStore::Options options = {}) {
        std::string pattern = (fs::temp_directory_path() / "sushiya-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        std::string error;
        store = PreferenceStore::Open(folder / "prefs.sqlite3", error, options);
        if (store == nullptr) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        for (int i = 0; i < SaveKeys; ++i) {
            std::string key = std::to_string(i % 5 + 1) + "关" + std::to_string(i) + "厨师做菜速度";
            if (i % 3 == 0) store->SetInt(key, i);
            if (i % 3 == 1) store->SetFloat(key, static_cast<float>(i) * 0.25f);
            if (i % 3 == 2) store->SetString(key, std::to_string(i * 1000));
        }
        store->Commit();
        store->Checkpoint();
    }
    ~TempStore() {
        store.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // Changes `writes` keys spread over the whole table, as a frame would.
    void WriteFrame(int frame, int writes) {
        for (int i = 0; i < writes; ++i) {
            int index = (frame * 37 + i * (SaveKeys / writes)) % SaveKeys;
            std::string key = std::to_string(index % 5 + 1) + "关" + std::to_string(index) + "厨师做菜速度";
            store->SetInt(key, frame);
        }
    }

    fs::path folder;
    std::unique_ptr<PreferenceStore> store;
};

PreferenceStore::Options WithoutBackgroundCheckpoint() {
    PreferenceStore::Options options;
    options.checkpointPages = 1u << 30;
    return options;
}

void CommitFrame(benchmark::State& state) {
    const int writes = static_cast<int>(state.range(0));
    TempStore temp(WithoutBackgroundCheckpoint());
    int frame = 0;
    for (auto _ : state) {
        temp.WriteFrame(++frame, writes);
        auto start = std::chrono::steady_clock::now();
        bool saved = temp.store->Commit();
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (!saved) state.SkipWithError("Commit() failed");
        if (frame % 256 == 0) temp.store->Checkpoint();  // untimed; keeps the journal near its usual size
    }
}
BENCHMARK(CommitFrame)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMicrosecond);

void CheckpointFullJournal(benchmark::State& state) {
    TempStore temp(WithoutBackgroundCheckpoint());
    fs::path journal = temp.folder / "prefs.sqlite3-wal";
    int frame = 0;
    double pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (fs::file_size(journal) < 512u * (4096 + 24)) {
            temp.WriteFrame(++frame, 10);
            temp.store->Commit();
        }
        pages += static_cast<double>(fs::file_size(journal)) / (4096 + 24);
        state.ResumeTiming();
        if (!temp.store->Checkpoint()) state.SkipWithError("Checkpoint() failed");
    }
    state.counters["journalPages"] = benchmark::Counter(pages, benchmark::Counter::kAvgIterations);
}
BENCHMARK(CheckpointFullJournal)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
