// The store under kills, a full disk and a read-only folder. Each scenario runs
// in a forked child so that signals, resource limits and user changes stay
// out of the test runner.

#include "engine/prefs/PreferenceStore.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <thread>

#include "PrefsTestHelpers.h"

namespace {

using engine::PreferenceStore;
using namespace prefs_test;

// Every frame writes these together, so after any kill they must agree.
void WriteFrame(PreferenceStore& store, std::int32_t frame) {
    // The kill test compares these three values with each other: frame 7 must come with posx 3.5
    // and Money "70". Halving a frame number is exact in a float at the counts reached here, so
    // plain equality works.
    store.SetInt("frame", frame);
    store.SetFloat("posx", static_cast<float>(frame) * 0.5f);
    store.SetString("Money", std::to_string(std::int64_t{frame} * 10));
    // Eight of 400 keys change per frame: frame 1 writes station8 to station15, and frame 50 wraps
    // round to station0 to station7.
    for (int i = 0; i < 8; ++i) {
        // Spread over many keys so commits touch several pages.
        store.SetString("station" + std::to_string((frame * 8 + i) % 400), std::string(30, char('a' + frame % 26)));
    }
}

// Runs in the forked child and never returns. It exits with 3 when the store does not open and 4
// when the pipe fails; otherwise it writes until killed. A frame number goes into the pipe only
// after Commit returned true, so the parent reads a lower bound for what the file must hold.
[[noreturn]] void RunKilledWriter(const fs::path& file, int reportPipe) {
    std::string error;
    PreferenceStore::Options options;
    options.checkpointPages = 24;  // checkpoint often, so kills land inside checkpoints too
    auto store = PreferenceStore::Open(file, error, options);
    if (store == nullptr) _exit(3);
    // Continues from the stored frame, so numbers keep rising over the rounds and the parent can
    // tell new progress from old.
    std::int32_t frame = store->GetInt("frame");
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        WriteFrame(*store, ++frame);
        if (store->Commit()) {
            // POSIX keeps pipe writes this small in one piece, so a kill cannot leave half a
            // number for the parent to read.
            if (write(reportPipe, &frame, sizeof frame) != sizeof frame) _exit(4);
        }
        // The deadline moves on from the previous one, not from the current time, so a slow commit
        // is caught up and the average rate holds.
        next += std::chrono::microseconds(8333);  // 120 frames a second
        std::this_thread::sleep_until(next);
    }
}

// All eight rounds use the same file, so each writer starts from what the previous kill left
// behind, journal included.
TEST(PreferenceStoreFailureTest, KillAtAnyMomentKeepsEveryReportedFrameAndTheFileReadable) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay(100, 400);
    std::int32_t previous = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            RunKilledWriter(file, channel[1]);
        }
        // The parent has to drop its copy of the write end. Otherwise the read loop after the kill
        // would never see the end of the pipe and would block for ever.
        close(channel[1]);
        // The kill lands at a random moment after the first commit: on a loaded machine
        // opening the store alone can take longer than the shortest delay.
        std::int32_t lastReported = previous;
        std::int32_t value;
        // Blocks until the first commit is reported. If the child exits before that, the pipe
        // closes, the read returns 0 and the old value stays.
        if (read(channel[0], &value, sizeof value) == sizeof value) lastReported = value;
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A writer that left through _exit shows its code here instead of a signal, so a failed
        // open is not mistaken for a kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;

        while (read(channel[0], &value, sizeof value) == sizeof value) lastReported = value;
        close(channel[0]);
        EXPECT_GT(lastReported, previous) << "the writer committed nothing before the kill";

        // Checked before the store opens the file again, so the result cannot owe anything to what
        // the store does on opening.
        EXPECT_EQ(Query(file, "PRAGMA integrity_check"), (std::vector<std::vector<std::string>>{{"ok"}}));
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        ASSERT_NE(store, nullptr) << error;
        auto messages = store->TakeMessages();
        EXPECT_TRUE(messages.empty()) << Joined(messages);
        std::int32_t frame = store->GetInt("frame");
        // Not an exact match: the kill can land after a commit is on disk but before its number
        // reaches the pipe, leaving the file ahead of the last report.
        EXPECT_GE(frame, lastReported);
        EXPECT_EQ(store->GetFloat("posx"), static_cast<float>(frame) * 0.5f);
        EXPECT_EQ(store->GetString("Money"), std::to_string(std::int64_t{frame} * 10));
        // Taken from the file, not the pipe, because the next writer resumes from the stored frame
        // and has to get past it.
        previous = frame;
    }
}

TEST(PreferenceStoreFailureTest, FullDiskKeepsProgressInMemoryReportsOnceAndSavesWhenSpaceReturns) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    // The child collects failures as text because a failed EXPECT in a forked process would be
    // recorded only in that process's copy of the test state. The parent compares the text with an
    // empty string.
    ChildOutcome outcome = RunInChild([&]() -> std::string {
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        if (store == nullptr) return "open failed: " + error;
        store->SetInt("Level", 1);
        store->SetString("Money", "200");
        store->SetInt("cashtip", 1);
        check(store->Commit(), "first commit failed");
        check(store->Checkpoint(), "checkpoint failed");
        // Empties the message list, so the count further down covers only the failing commits.
        store->TakeMessages();

        // Any file growth past 1 KiB now fails, as on a full disk.
        signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal
        // would end the process.
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again later without privileges.
        small.rlim_cur = 1024;
        setrlimit(RLIMIT_FSIZE, &small);

        // The wipe is part of the pending change. It must neither reach the file alone nor be
        // forgotten when the commit is retried.
        store->DeleteAll();
        store->SetInt("Level", 2);
        store->SetString("Money", "999");
        check(!store->Commit(), "commit on a full disk claimed success");
        for (int frame = 0; frame < 5; ++frame) {
            store->SetFloat("posx", static_cast<float>(frame));
            check(!store->Commit(), "later commit on a full disk claimed success");
        }
        auto messages = store->TakeMessages();
        // Six commits have failed by now, one after the wipe and five in the loop, yet only the
        // first may be reported.
        check(messages.size() == 1, "expected one message for the failing commits, got:\n" + Joined(messages));
        check(AnyContains(messages, file.string()), "message does not name the file");
        check(store->GetInt("Level") == 2 && store->GetString("Money") == "999" && store->GetFloat("posx") == 4.0f &&
                  !store->HasKey("cashtip"),
              "memory lost the frame's changes");
        // Read from the file while the store is still open, so this shows what was saved, not what
        // the store holds in memory.
        auto onDisk = Query(file, "SELECT key, value FROM prefs ORDER BY key");
        check(onDisk == std::vector<std::vector<std::string>>{{"Level", "1"}, {"Money", "200"}, {"cashtip", "1"}},
              "the file changed although the commit failed");

        setrlimit(RLIMIT_FSIZE, &limit);
        // Nothing is set between the last failure and this commit, so it succeeds only by writing
        // the changes kept from the failed ones.
        check(store->Commit(), "commit after space returned failed");
        check(AnyContains(store->TakeMessages(), "works again"), "no message when saving recovered");
        store.reset();

        // The wipe and the writes that followed it arrived together.
        onDisk = Query(file, "SELECT key, value FROM prefs ORDER BY key");
        check(onDisk == std::vector<std::vector<std::string>>{{"Level", "2"}, {"Money", "999"}, {"posx", "4.0"}},
              "the file does not hold the retried frame");
        return failures;
    });
    EXPECT_EQ(outcome.failures, "");
}

// A file may not grow past `bytes` (a disk with that little room); SIGXFSZ is ignored so writes fail instead.
void LimitFileSize(rlim_t bytes) {
    // The limit holds for the whole process and every file it writes, so this belongs in a child.
    // A caller that wants the old limit back has to read it beforehand.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The journal only grows between checkpoints; with the disk this close to full it soon
// cannot. Checkpointing when a commit fails for space restarts it in the room it has.
TEST(PreferenceStoreFailureTest, AJournalThatCannotGrowIsCheckpointedAndEveryCommitLands) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    ChildOutcome outcome = RunInChild([&]() -> std::string {
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        if (store == nullptr) return "open failed: " + error;
        // All keys exist before the limit is set, and later values are also 30 characters long, so
        // the frames replace rows without needing more room for them.
        for (int i = 0; i < 400; ++i) store->SetString("station" + std::to_string(i), std::string(30, 'a'));
        store->SetInt("frame", 0);
        check(store->Commit() && store->Checkpoint(), "could not set up the store");
        store->TakeMessages();

        // Room for the file as it is and five journal pages; the frames below only change
        // keys that exist, so the file itself need not grow.
        LimitFileSize(std::max<rlim_t>(static_cast<rlim_t>(fs::file_size(file)), 5 * 4120 + 32));
        int failed = 0;
        // The stations written in one frame lie 50 apart: frame 1 changes 37, 87, 137 and so on to
        // 387. That spreads a commit over several pages, so a journal held to about five pages (5
        // * 4120 + 32 = 20632 bytes, unless the store file is larger) fills up again and again
        // during 300 frames.
        for (std::int32_t frame = 1; frame <= 300; ++frame) {
            store->SetInt("frame", frame);
            for (int i = 0; i < 8; ++i)
                store->SetString("station" + std::to_string((frame * 37 + i * 50) % 400),
                                 std::string(30, static_cast<char>('a' + frame % 26)));
            if (!store->Commit()) ++failed;
        }
        check(failed == 0, std::to_string(failed) + " of 300 commits failed although the journal could restart");
        auto messages = store->TakeMessages();
        // Running out of journal room and recovering is routine here, so it must not produce a
        // message either.
        check(messages.empty(), "unexpected messages:\n" + Joined(messages));
        store.reset();
        check(Query(file, "SELECT value FROM prefs WHERE key = 'frame'") ==
                  std::vector<std::vector<std::string>>{{"300"}},
              "the file does not hold the last frame");
        return failures;
    });
    EXPECT_EQ(outcome.failures, "");
}

TEST(PreferenceStoreFailureTest, SavingThatKeepsFailingIsReportedAgainAtMostOncePerInterval) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    ChildOutcome outcome = RunInChild([&]() -> std::string {
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        PreferenceStore::Options options;
        // A short interval lets several reminders fall due within the 450 ms loop.
        options.failureReportSeconds = 0.1;
        std::string error;
        auto store = PreferenceStore::Open(file, error, options);
        if (store == nullptr) return "open failed: " + error;
        store->SetString("Money", "200");
        check(store->Commit() && store->Checkpoint(), "could not set up the store");
        store->TakeMessages();

        // Saved before LimitFileSize overwrites the soft limit; it is put back below to play the
        // part of space returning.
        rlimit room{};
        getrlimit(RLIMIT_FSIZE, &room);
        LimitFileSize(1024);
        auto start = std::chrono::steady_clock::now();
        int frames = 0;
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(450)) {
            store->SetInt("frame", ++frames);
            check(!store->Commit(), "a commit on a full disk claimed success");
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto messages = store->TakeMessages();
        // One report comes at once and one more for each full interval: 0.45 s at 0.1 s allows 4 +
        // 1 = 5. The measured time is used, so a slow machine that overruns the loop gets a
        // matching bound.
        auto allowed = static_cast<std::size_t>(elapsed / options.failureReportSeconds) + 1;
        check(messages.size() >= 2 && messages.size() <= allowed,
              std::to_string(messages.size()) + " messages for " + std::to_string(frames) + " failing commits in " +
                  std::to_string(elapsed) + " s:\n" + Joined(messages));
        check(!messages.empty() && messages.front().find("cannot save") != std::string::npos,
              "the first failure is not reported at once");
        // The front message is the first failure and the back one the latest reminder, and their
        // wording has to differ. The size check keeps a lone message from passing as both.
        check(messages.size() >= 2 && messages.back().find("progress is not being saved") != std::string::npos,
              "the reminder does not say that progress is not being saved");

        setrlimit(RLIMIT_FSIZE, &room);
        check(store->Commit(), "commit after space returned failed");
        messages = store->TakeMessages();
        // The earlier messages were taken above, so exactly one is left: the notice that saving
        // recovered.
        check(messages.size() == 1 && AnyContains(messages, "works again"),
              "expected one message when saving recovered, got:\n" + Joined(messages));
        return failures;
    });
    EXPECT_EQ(outcome.failures, "");
}

// Whether this process can create files in `folder` despite its permissions.
bool CanWriteIn(const fs::path& folder) {
    // Tries to create a file instead of reading permission bits, since root and processes with
    // extra capabilities get past those. The probe is removed again, leaving the folder as it was.
    fs::path probe = folder / "probe";
    FILE* handle = std::fopen(probe.c_str(), "w");
    if (handle == nullptr) return false;
    std::fclose(handle);
    fs::remove(probe);
    return true;
}

TEST(PreferenceStoreFailureTest, ReadOnlyFolderLoadsProgressButReportsThatNothingIsSaved) {
    TempFolder folder;
    fs::path saves = folder.path / "saves";
    fs::path file = saves / "prefs.sqlite3";
    {
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        ASSERT_NE(store, nullptr) << error;
        store->SetInt("Level", 3);
        store->SetString("2关3厨师做菜速度", "fast");
    }
    // Read after the block above has destroyed the store, so these are the settled bytes that the
    // read-only session must leave alone.
    std::string before = ReadBytes(file);
    // Reachable by an unprivileged user, writable by nobody.
    fs::permissions(folder.path, fs::perms(0755));
    fs::permissions(file, fs::perms(0644));
    // Without write permission on the folder no journal or other new file can be created beside
    // the store.
    fs::permissions(saves, fs::perms(0555));

    ChildOutcome outcome = RunInChild([&]() -> std::string {
        // root ignores permissions; become an ordinary user.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            // The user id is changed last because a process that has given up root may no longer
            // change its groups. If a step fails, the scenario cannot be set up and the test is
            // skipped.
            _exit(SkipExitCode);
        }
        // Covers a process that is not root but can still write here, where the commits would
        // succeed.
        if (CanWriteIn(saves)) _exit(SkipExitCode);
        std::string failures;
        auto check = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        std::string error;
        auto store = PreferenceStore::Open(file, error);
        if (store == nullptr) return "open failed: " + error;
        auto messages = store->TakeMessages();
        // The problem is reported on opening, before anything is changed, so the player can learn
        // early that progress will not be kept.
        check(messages.size() == 1 && AnyContains(messages, file.string()) && AnyContains(messages, "read"),
              "expected one message naming the file as read-only, got:\n" + Joined(messages));
        check(store->GetInt("Level") == 3 && store->GetString("2关3厨师做菜速度") == "fast", "progress not loaded");

        store->SetInt("Level", 4);
        for (int frame = 0; frame < 4; ++frame) check(!store->Commit(), "commit to a read-only file claimed success");
        messages = store->TakeMessages();
        check(messages.size() == 1, "expected one message for the failing commits, got:\n" + Joined(messages));
        check(store->GetInt("Level") == 4, "memory lost the change");
        // Level 4 exists only in memory, so Close has to return false.
        check(!store->Close(), "closing claimed everything was saved");

        // A store that cannot even be created there is an open error naming it.
        fs::path missing = saves / "new.sqlite3";
        check(PreferenceStore::Open(missing, error) == nullptr, "created a store in a read-only folder");
        check(error.find(missing.string()) != std::string::npos, "open error does not name the file: " + error);
        return failures;
    });
    // Write permission comes back before the skip, which returns from the test, so that the
    // folder's contents can be deleted on either path.
    fs::permissions(saves, fs::perms(0755));
    if (outcome.skipped) GTEST_SKIP() << "cannot make a folder read-only for this process";
    EXPECT_EQ(outcome.failures, "");
    EXPECT_EQ(ReadBytes(file), before);
    // Only the store file may be in the folder: no journal, no leftover probe and no new.sqlite3.
    EXPECT_EQ(std::distance(fs::directory_iterator(saves), fs::directory_iterator()), 1);
}

TEST(PreferenceStoreFailureTest, JournalStaysSmallUnderContinuousCommits) {
    TempFolder folder;
    fs::path file = folder.path / "prefs.sqlite3";
    fs::path journal = Sibling(file, "-wal");
    std::string error;
    PreferenceStore::Options options;
    options.checkpointPages = 32;
    auto store = PreferenceStore::Open(file, error, options);
    ASSERT_NE(store, nullptr) << error;
    std::uintmax_t largest = 0;
    const int frames = 2000;
    for (std::int32_t frame = 1; frame <= frames; ++frame) {
        WriteFrame(*store, frame);
        // The result is not checked because a commit may be put off while a checkpoint runs. Its
        // changes stay in memory and go out with a later one.
        store->Commit();
        if (frame % 20 == 0) largest = std::max(largest, fs::file_size(journal));
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // ~30 times the game's rate
    }
    // A commit may wait a frame for a background checkpoint; Checkpoint() waits for it to end.
    ASSERT_TRUE(store->Checkpoint());
    // Writes whatever the last commit of the loop left waiting, now that no checkpoint is in the
    // way.
    ASSERT_TRUE(store->Commit());
    // Never checkpointed, the journal would hold every page of every frame,
    // about 16 MiB here. With checkpoints it stays within a few times 32 pages
    // (about 170 KiB).
    EXPECT_LT(largest, 2u << 20) << "journal grew to " << largest << " bytes";
    // The bound 2u << 20 is 2 MiB: about twelve times the expected 170 KiB, yet only an eighth of
    // what an unchecked journal would reach.
    RecordProperty("largestJournalBytes", std::to_string(largest));
    // The commit above may have added pages to the journal, so a second checkpoint is needed
    // before its size can be expected to be zero.
    EXPECT_TRUE(store->Checkpoint());
    EXPECT_EQ(fs::file_size(journal), 0u);
    EXPECT_EQ(store->GetInt("frame"), frames);
    EXPECT_TRUE(store->TakeMessages().empty());
}

}  // namespace
