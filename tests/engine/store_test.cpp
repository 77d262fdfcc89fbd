/*
 * Runs the key-value store against real files and checks what ends up on disk, in memory and in
 * the event log. Most tests write or save a file, open it with another store as the next game
 * start would, and compare values, raw bytes and logged lines. The fixture gives each test its own
 * folder and an empty log, because the log is one instance shared by the whole process. A store
 * that should hand its file over calls openInMemory first. Hooks inside flush let tests stop or
 * watch a save between its steps, and forked children stand for a second game or a killed one.
 */
#include "engine/store.h"

#include "engine/event_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include <functional>
#include <memory>
#include <random>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using zel::EventLog;
using zel::KeyValueStore;
using Kind = zel::KeyValueStore::Kind;

namespace {

// Binary mode keeps line ends and nul bytes as they are on disk. A file that can't be opened reads
// as an empty string, so tests that care about existence check that separately.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so a store opened right afterwards sees
// all the bytes, including embedded nuls, since the string's length is written and not a C string.
void writeBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Collects the text of the "log" records gathered since the last clear. Tests count these lines,
// so a message added to open or flush changes their results.
std::vector<std::string> debugLines() {
    std::vector<std::string> out;
    for (const auto* r : EventLog::instance().find("log")) out.push_back(r->str("text"));
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    // Process id, suite and test name together keep tests that run in parallel out of each other's
    // folders. The folder is removed first in case an earlier process with the same id left one
    // behind. file_ is just a path at this point: nothing creates it until a test or a store does.
    void SetUp() override {
        EventLog::instance().clear();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("zel_store_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "save.txt";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Mirrors the name the store gives to a corrupt file it moves away: for n = 1,
    // save.txt.corrupt-1. The two must change together.
    fs::path aside(int n) const { return fs::path(file_.string() + ".corrupt-" + std::to_string(n)); }

    fs::path dir_;
    fs::path file_;
};

TEST_F(StoreTest, RoundTripsValuesAndKindsThroughTheFile) {
    // Neither parent folder exists, so the successful flush further down also shows that saving
    // creates the missing folders.
    const fs::path nested = dir_ / "not" / "yet" / "save.txt";
    KeyValueStore store;
    store.open(nested);
    EXPECT_EQ(store.file(), nested);
    EXPECT_TRUE(store.keys().empty());
    EXPECT_FALSE(fs::exists(nested)) << "opening a missing file must not create it";

    store.setBoolForKey("sound", true);
    store.setBoolForKey("music", false);
    store.setIntegerForKey("max", INT_MAX);
    store.setIntegerForKey("min", INT_MIN);
    store.setIntegerForKey("zero", 0);
    store.setBoolForKey("level", true);
    store.setIntegerForKey("level", 7);   // a later set replaces the kind too
    ASSERT_TRUE(store.flush());
    store.openInMemory();   // as a process that ends: the next one takes the file over

    KeyValueStore fresh;
    fresh.open(nested);
    // Keys come back in sorted order and not in the order they were set, and "level" appears once
    // although it was set twice.
    EXPECT_EQ(fresh.keys(), (std::vector<std::string>{"level", "max", "min", "music", "sound", "zero"}));
    EXPECT_TRUE(fresh.getBoolForKey("sound"));
    // The default passed in is the opposite of the stored value, so a key lost on the way to the
    // file would show. The same goes for "zero" with a default of 5.
    EXPECT_FALSE(fresh.getBoolForKey("music", true));
    EXPECT_EQ(fresh.getIntegerForKey("max"), INT_MAX);
    EXPECT_EQ(fresh.getIntegerForKey("min"), INT_MIN);
    EXPECT_EQ(fresh.getIntegerForKey("zero", 5), 0);
    EXPECT_EQ(fresh.getIntegerForKey("level"), 7);
    EXPECT_EQ(fresh.kind("level"), Kind::Integer);
    EXPECT_EQ(fresh.kind("music"), Kind::Bool);
    EXPECT_EQ(fresh.kind("zero"), Kind::Integer);
    EXPECT_TRUE(debugLines().empty());
    // A finished save must leave no temporary file beside the real one.
    for (const auto& entry : fs::directory_iterator(nested.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(StoreTest, AbsentKeysGiveDefaultsAndKindsCrossRead) {
    KeyValueStore store;
    store.open(file_);
    EXPECT_FALSE(store.getBoolForKey("nope"));
    EXPECT_TRUE(store.getBoolForKey("nope", true));
    EXPECT_EQ(store.getIntegerForKey("nope"), 0);
    EXPECT_EQ(store.getIntegerForKey("nope", -3), -3);
    EXPECT_EQ(store.kind("nope"), Kind::Absent);
    EXPECT_FALSE(store.has("nope"));

    struct Case { int stored; bool asBool; };
    // Any stored integer other than 0 reads as true, negative ones included. The default is the
    // negation of the expected answer, so falling back to it would fail the case.
    for (Case c : {Case{0, false}, Case{1, true}, Case{-1, true}, Case{INT_MIN, true}}) {
        store.setIntegerForKey("n", c.stored);
        EXPECT_EQ(store.getBoolForKey("n", !c.asBool), c.asBool) << c.stored;
    }
    store.setBoolForKey("b", true);
    // 42 is neither 0 nor 1, so a bool that was not converted but replaced by the default can't
    // pass.
    EXPECT_EQ(store.getIntegerForKey("b", 42), 1);
    store.setBoolForKey("b", false);
    EXPECT_EQ(store.getIntegerForKey("b", 42), 0);
    EXPECT_TRUE(store.has("b"));
    EXPECT_EQ(store.kind("b"), Kind::Bool);
}

TEST_F(StoreTest, ClearForgetsMemoryButNotTheFile) {
    KeyValueStore store;
    store.open(file_);
    store.setIntegerForKey("coins", 12);
    ASSERT_TRUE(store.flush());
    // No flush follows the clear, so the file keeps its 12 coins for the next store that opens it.
    store.clear();
    EXPECT_FALSE(store.has("coins"));

    KeyValueStore fresh;
    fresh.open(file_);
    EXPECT_EQ(fresh.getIntegerForKey("coins"), 12);
}

TEST_F(StoreTest, ReadsAHandWrittenFileWhateverTheEditorAdded) {
    // After the C++ escapes the last line holds a, backslash, t, b and two backslashes, then a
    // real tab and false. The store has to decode the key to a, tab, b, backslash; the real tab
    // alone separates key and value.
    const std::string body = "zel-store 1\nsound\ttrue\nlevel\t-3\na\\tb\\\\\tfalse\n";
    std::string crlf;
    for (char c : body) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const struct { const char* what; std::string bytes; } cases[] = {
        {"as written", body},
        {"byte-order mark", "\xEF\xBB\xBF" + body},
        {"CRLF line ends", crlf},
        {"both", "\xEF\xBB\xBF" + crlf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog::instance().clear();
        writeBytes(file_, c.bytes);
        KeyValueStore store;
        store.open(file_);
        // A silent log and no copy set aside show that the file was accepted as it is and not
        // recovered from.
        EXPECT_TRUE(debugLines().empty());
        EXPECT_TRUE(store.getBoolForKey("sound"));
        EXPECT_EQ(store.getIntegerForKey("level"), -3);
        EXPECT_EQ(store.kind("a\tb\\"), Kind::Bool);
        EXPECT_FALSE(fs::exists(aside(1)));
    }
}

TEST_F(StoreTest, CorruptFilesAreKeptAsideAndTheStoreStartsEmpty) {
    const std::string valid = "zel-store 1\n";
    struct Case { const char* what; std::string bytes; };
    // All but a few cases begin with a good header, so that the line after it is what gets
    // refused. The integers lie one past either end of int32. The garbage needs its length of 11
    // spelled out because it starts with a nul. "b\t2" without a line end would parse, but it may
    // be the front of a longer number, so the whole file is refused.
    const std::vector<Case> cases = {
        {"binary garbage", std::string("\x00\xff\x13garbage\n", 11)},
        {"empty file", ""},
        {"no header", "sound\ttrue\n"},
        {"future version", "zel-store 2\nsound\ttrue\n"},
        {"above int32", valid + "n\t2147483648\n"},
        {"below int32", valid + "n\t-2147483649\n"},
        {"not a number", valid + "n\t12x\n"},
        {"plus sign", valid + "n\t+1\n"},
        {"empty value", valid + "n\t\n"},
        {"bad bool", valid + "n\tTrue\n"},
        {"no separator", valid + "sound true\n"},
        {"blank line", valid + "\n"},
        {"unknown escape", valid + "a\\qb\t1\n"},
        {"dangling backslash", valid + "ab\\\t1\n"},
        {"duplicate key", valid + "k\t1\nk\t2\n"},
        {"truncated last line", valid + "a\t1\nb\t2"},
        {"bare CR endings", "zel-store 1\ra\t1\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EventLog::instance().clear();
        // Frees the first number again, so that each case finds its copy under the same name.
        fs::remove(aside(1));
        writeBytes(file_, c.bytes);

        KeyValueStore store;
        store.setIntegerForKey("stale", 1);   // whatever was in memory goes too
        store.open(file_);
        EXPECT_TRUE(store.keys().empty());
        // The file is moved and not copied: its old path is free afterwards, and the bytes survive
        // unchanged under the new name.
        EXPECT_FALSE(fs::exists(file_));
        ASSERT_TRUE(fs::exists(aside(1)));
        EXPECT_EQ(readBytes(aside(1)), c.bytes);

        auto lines = debugLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file_.string()), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(aside(1).string()), std::string::npos) << lines[0];
    }
}

TEST_F(StoreTest, SuccessiveCorruptFilesKeepEveryCopy) {
    writeBytes(aside(2), "kept by hand");   // a gap in the numbering is reused, a taken name never
    const std::vector<std::string> garbage = {"first junk", "second junk", "third junk"};
    // The first file takes number 1. The second finds 1 and 2 taken and goes to 3, and the third
    // goes to 4, so the copy placed by hand keeps its contents.
    for (const auto& bytes : garbage) {
        writeBytes(file_, bytes);
        KeyValueStore store;
        store.open(file_);
        EXPECT_TRUE(store.keys().empty());
    }
    EXPECT_EQ(readBytes(aside(1)), "first junk");
    EXPECT_EQ(readBytes(aside(2)), "kept by hand");
    EXPECT_EQ(readBytes(aside(3)), "second junk");
    EXPECT_EQ(readBytes(aside(4)), "third junk");
    EXPECT_EQ(debugLines().size(), 3u);

    // The store still works on the same path afterwards.
    KeyValueStore store;
    store.open(file_);
    store.setBoolForKey("ok", true);
    ASSERT_TRUE(store.flush());
    KeyValueStore fresh;
    fresh.open(file_);
    EXPECT_TRUE(fresh.getBoolForKey("ok"));
}

// What cannot be opened as a regular file may be the player's progress behind a wrong permission,
// or not ours at all: it is left exactly as it is, the game runs on defaults in memory, and opening
// never blocks (a FIFO with no writer) or reads without end (a device).
TEST_F(StoreTest, UnusablePathsAreLeftAloneAndTheStoreRunsInMemory) {
    struct Case {
        const char* what;
        // A function and not a ready-made file, because all cases use the same path and each must
        // be created after the one before it is removed.
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directories(file_ / "inside"); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0644), 0); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", file_); }},
        {"a file far too large", [&] {
             writeBytes(file_, "zel-store 1\n");
             // 300 << 20 is 314572800 bytes. The header is valid, so the size alone is the reason
             // to refuse the file.
             fs::resize_file(file_, std::uintmax_t{300} << 20);   // sparse: costs no disk
         }},
        {"no read permission", [&] {
             writeBytes(file_, "zel-store 1\nlevel\t4\n");
             fs::permissions(file_, fs::perms::none);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "no read permission" && ::geteuid() == 0) continue;  // root reads anyway
        fs::remove_all(file_);
        fs::remove_all(aside(1));
        EventLog::instance().clear();
        c.make();
        // symlink_status looks at the link itself and not at its target, so replacing the link to
        // the device by a regular file would be noticed.
        const auto before = fs::symlink_status(file_).type();

        KeyValueStore store;
        store.open(file_);
        EXPECT_TRUE(store.keys().empty());
        // An empty path is how the store tells that it works in memory. From then on flush reports
        // success without touching the disk.
        EXPECT_TRUE(store.file().empty()) << "runs in memory";
        EXPECT_EQ(fs::symlink_status(file_).type(), before) << "left as it was";
        EXPECT_FALSE(fs::exists(aside(1)));
        auto lines = debugLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(file_.string()), std::string::npos) << lines[0];
        store.setIntegerForKey("x", 1);
        EXPECT_TRUE(store.flush());   // in memory: nothing written over it
        EXPECT_EQ(fs::symlink_status(file_).type(), before);
        // Gives the owner access back after the case without permissions. nofollow keeps the
        // change away from the device behind the link, and the overload with an error code doesn't
        // throw where a link's mode can't be changed. The temporary code object lives until the
        // call is over.
        fs::permissions(file_, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                        *std::make_unique<std::error_code>());
    }
}

TEST_F(StoreTest, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    fs::create_directories(dir_ / "real");
    const fs::path target = dir_ / "real" / "progress.txt";
    writeBytes(target, "zel-store 1\nlevel\t2\n");
    // A relative target is resolved from the folder that holds the link and not from the working
    // directory.
    fs::create_symlink(fs::path("real") / "progress.txt", file_);   // relative, as users make them

    KeyValueStore store;
    store.open(file_);
    EXPECT_EQ(store.getIntegerForKey("level"), 2);
    store.setIntegerForKey("level", 3);
    ASSERT_TRUE(store.flush());
    // A rename onto the link's own path would put a regular file in its place. The link must
    // survive and the new bytes must arrive in the target.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(readBytes(target), "zel-store 1\nlevel\t3\n");
    for (const auto& entry : fs::directory_iterator(dir_ / "real"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A second game process on the same store reads it but never writes it; the first one's saves
// go on landing whole.
TEST_F(StoreTest, ASecondProcessOnTheSameStoreKeepsItsChangesInMemory) {
    {
        // The block ends this store before the fork, so the child can open the file as its owner.
        KeyValueStore first;
        first.open(file_);
        first.setIntegerForKey("level", 5);
        ASSERT_TRUE(first.flush());
    }
    // Two pipes set the order of events: the child reports through ready that it has saved, and
    // the parent lets it continue through done.
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child saves 6, reports it and keeps the store open while it waits. After the parent's
    // refused save it must still be able to save 7. It leaves through _exit, so it runs neither
    // the fixture's teardown nor the remaining tests, and its exit code carries the result of the
    // last save.
    if (child == 0) {
        KeyValueStore owner;
        owner.open(file_);
        owner.setIntegerForKey("level", 6);
        const bool ok = owner.flush();
        char c = ok ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        owner.setIntegerForKey("level", 7);
        ::_exit(owner.flush() ? 0 : 1);
    }
    char c = 0;
    // Blocks until the child holds the file and has saved 6. Opening earlier could make the parent
    // the owner instead.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');

    KeyValueStore second;
    second.open(file_);
    EXPECT_TRUE(second.sharedWithAnotherProcess());
    EXPECT_EQ(second.getIntegerForKey("level"), 6) << "it still reads the progress";
    second.setIntegerForKey("level", 99);
    EXPECT_FALSE(second.flush()) << "a save that did not happen is not reported as done";
    EXPECT_EQ(readBytes(file_), "zel-store 1\nlevel\t6\n");
    auto lines = debugLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.front().find("another game process"), std::string::npos) << lines.front();

    (void)!::write(done[1], &c, 1);
    int status = 0;
    // Waiting for the child to end makes sure its last save has landed before the file is read
    // again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(file_), "zel-store 1\nlevel\t7\n");
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
}

// A process killed at any point of its saves leaves the old or the new state, whole: keys saved
// together in one flush are all there or none.
TEST_F(StoreTest, KilledWhileSavingLeavesTheOldOrTheNewStateWhole) {
    std::mt19937 rng(12345);
    int lastSeen = -1;
    // The rounds share one file, so each child continues from what the killed one before it left.
    for (int round = 0; round < 200; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KeyValueStore store;
            store.open(file_);
            // Starts one above the saved number, or at 1 when there is no file yet, so the numbers
            // grow across rounds. The loop has no end of its own; the kill stops it. The three
            // keys carry the same number, b with its sign turned, so a mix of two saves would
            // show.
            for (int i = store.getIntegerForKey("n") + 1;; ++i) {
                store.setIntegerForKey("n", i);
                store.setIntegerForKey("a", i);
                store.setIntegerForKey("b", -i);
                store.flush();
            }
        }
        ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(rng));
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the parent opens the store, otherwise the file would still
        // belong to it.
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        EventLog::instance().clear();
        KeyValueStore store;
        store.open(file_);
        // The text after << is evaluated only when the check fails, so front() isn't called on an
        // empty list.
        ASSERT_TRUE(debugLines().empty()) << "round " << round << ": " << debugLines().front();
        ASSERT_FALSE(fs::exists(aside(1)));
        // No saved state is acceptable only while none has been seen in an earlier round, for
        // example when the first child dies before its first save.
        if (!store.has("n")) {
            ASSERT_FALSE(store.has("a"));
            ASSERT_EQ(lastSeen, -1) << "progress went missing in round " << round;
            continue;
        }
        const int n = store.getIntegerForKey("n");
        ASSERT_EQ(store.getIntegerForKey("a"), n);
        ASSERT_EQ(store.getIntegerForKey("b"), -n);
        // Equal is allowed: a child killed before its first save leaves the previous number in
        // place.
        ASSERT_GE(n, lastSeen) << "an older state came back in round " << round;
        lastSeen = n;
    }
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        leftovers += entry.path().filename().string().find(".tmp") != std::string::npos;
    EXPECT_LE(leftovers, 1u) << "each opening clears what killed saves left behind";
}

TEST_F(StoreTest, InterruptedFlushLeavesThePreviousStateReadable) {
    // The temporary name has a varying ending, so files are matched by how they start: rfind with
    // position 0 can find the prefix only at the very front.
    auto temporaries = [&] {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().rfind("save.txt.tmp", 0) == 0) out.push_back(entry.path());
        return out;
    };
    KeyValueStore store;
    store.open(file_);

    // Even the very first flush must not leave a half-made file behind.
    store.setIntegerForKey("level", 1);
    int calls = 0;
    // The hook runs when the new contents are on disk but not yet renamed, and returning false
    // abandons the save there. The counter proves that it ran, since a check inside a hook that is
    // not called can't fail.
    store.setFlushInterruptForTesting([&] {
        ++calls;
        EXPECT_EQ(temporaries().size(), 1u) << "the new contents are written before the rename";
        return false;
    });
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(fs::exists(file_));

    // An empty function takes the hook out, so the next flush runs through to the rename.
    store.setFlushInterruptForTesting({});
    ASSERT_TRUE(store.flush());
    const std::string before = readBytes(file_);

    store.setIntegerForKey("level", 2);
    store.setBoolForKey("won", true);
    store.setFlushInterruptForTesting([&] {
        EXPECT_EQ(readBytes(file_), before) << "the old file is untouched until the rename";
        return false;
    });
    EventLog::instance().clear();
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(debugLines().size(), 1u);
    EXPECT_EQ(temporaries().size(), 1u);
    EXPECT_EQ(store.getIntegerForKey("level"), 2) << "a failed flush keeps the values in memory";

    KeyValueStore fresh;
    fresh.open(file_);
    EXPECT_EQ(fresh.getIntegerForKey("level"), 1);
    EXPECT_FALSE(fresh.has("won"));
    // Looks for the word instead of demanding an empty log, because the list still holds the line
    // of the failed flush.
    for (const auto& line : debugLines())
        EXPECT_EQ(line.find("corrupt"), std::string::npos) << "the leftover temp file is not treated as corrupt: " << line;

    // The next successful flush lands the new state; the next opening clears the leftover.
    store.setFlushInterruptForTesting({});
    ASSERT_TRUE(store.flush());
    // Gives up the file, so that the next store opens it as a new process would and can clear the
    // leftover.
    store.openInMemory();
    KeyValueStore after;
    after.open(file_);
    EXPECT_EQ(after.getIntegerForKey("level"), 2);
    EXPECT_TRUE(after.getBoolForKey("won"));
    EXPECT_TRUE(temporaries().empty());
}

// Without the file's sync a power cut after the rename can leave an empty or torn file; without the
// folder's, the rename itself can be lost. Neither shows in the files, so the steps are watched.
TEST_F(StoreTest, FlushSyncsTheNewFileBeforeTheRenameAndTheFolderAfterIt) {
    using Step = KeyValueStore::FlushStep;
    fs::path tmp;   // the temporary file's name is unique per save: taken from the first step
    KeyValueStore store;
    store.open(file_);
    store.setIntegerForKey("level", 1);
    ASSERT_TRUE(store.flush());
    const std::string before = readBytes(file_);

    // A snapshot of both files taken at one step. It has to be taken inside the observer, because
    // the temporary file is gone once flush returns.
    struct Seen {
        Step step;
        fs::path path;
        std::string fileBytes, tmpBytes;
        bool tmpExists;
    };
    std::vector<Seen> seen;
    // The path passed along depends on the step: the temporary file, then the final file, then the
    // folder. The observer is called before the step is carried out, which is why the Rename
    // snapshot still shows the old contents.
    store.setFlushObserverForTesting([&](Step step, const fs::path& p) {
        if (step == Step::SyncFile) tmp = p;
        seen.push_back({step, p, readBytes(file_), fs::exists(tmp) ? readBytes(tmp) : "", fs::exists(tmp)});
    });
    store.setIntegerForKey("level", 2);
    store.setBoolForKey("won", true);
    ASSERT_TRUE(store.flush());
    const std::string after = readBytes(file_);
    ASSERT_NE(after, before);

    // Must hold before the entries are indexed, and it also rules out a repeated or additional
    // step.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].step, Step::SyncFile);
    EXPECT_EQ(seen[0].path.parent_path(), dir_);
    EXPECT_EQ(seen[0].path.filename().string().rfind("save.txt.tmp", 0), 0u) << seen[0].path;
    EXPECT_EQ(seen[0].tmpBytes, after) << "the whole new contents are written before they are synced";
    EXPECT_EQ(seen[0].fileBytes, before);
    EXPECT_EQ(seen[1].step, Step::Rename);
    EXPECT_EQ(seen[1].path, file_);
    EXPECT_EQ(seen[1].fileBytes, before) << "nothing replaced yet";
    EXPECT_EQ(seen[2].step, Step::SyncFolder);
    EXPECT_EQ(seen[2].path, dir_);
    EXPECT_EQ(seen[2].fileBytes, after) << "the folder is synced once the rename is done";
    EXPECT_FALSE(seen[2].tmpExists);

    // A flush cut short before the rename has synced its file and taken no later step.
    seen.clear();
    store.setFlushInterruptForTesting([] { return false; });
    store.setIntegerForKey("level", 3);
    EXPECT_FALSE(store.flush());
    store.setFlushInterruptForTesting({});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].step, Step::SyncFile);

    // In memory there is nothing to sync.
    seen.clear();
    // A store that was never opened works in memory, so its flush succeeds without passing a
    // single step.
    KeyValueStore memory;
    memory.setFlushObserverForTesting([&](Step step, const fs::path& p) { seen.push_back({step, p, "", "", false}); });
    memory.setIntegerForKey("level", 1);
    EXPECT_TRUE(memory.flush());
    EXPECT_TRUE(seen.empty());
}

TEST_F(StoreTest, FailedFlushKeepsValuesAndSaysWhy) {
    // A regular file takes the place of the parent folder, so the folder can't be created and the
    // save has to fail. Opening the path adds no message of its own: the one line expected below
    // covers both calls.
    writeBytes(dir_ / "blocker", "a file where a directory is needed");
    KeyValueStore store;
    store.open(dir_ / "blocker" / "save.txt");
    store.setIntegerForKey("coins", 3);
    EXPECT_FALSE(store.flush());
    EXPECT_EQ(store.getIntegerForKey("coins"), 3);
    auto lines = debugLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("blocker"), std::string::npos) << lines[0];
}

TEST_F(StoreTest, AwkwardKeysRoundTrip) {
    const std::vector<std::string> keys = {
        "tab\there",      "new\nline",   "back\\slash",        "trailing\\",       "\\t not a tab",
        "cr\rlf\r\n",     "",            std::string("nul\0byte", 8), "tart\u00e9 \U0001F422",
        "zel-store 1",    "\t",          "\\",                 "a\tb\tc",          "sp ace=1",
    };
    // The values run from -5 to 8 by index, so two keys that merge or swap in the file give a
    // wrong number. The default of 999 below lies outside that range and exposes a key that was
    // lost.
    KeyValueStore store;
    store.open(file_);
    for (std::size_t i = 0; i < keys.size(); ++i) store.setIntegerForKey(keys[i], static_cast<int>(i) - 5);
    ASSERT_TRUE(store.flush());
    const std::vector<std::string> written = store.keys();
    store.openInMemory();

    const std::string text = readBytes(file_);
    // Counts raw line ends. The 14 keys and the header make 15; a key whose own line break was
    // written unescaped would raise the count.
    EXPECT_EQ(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), keys.size() + 1)
        << "one line per key plus the header";

    KeyValueStore fresh;
    fresh.open(file_);
    EXPECT_TRUE(debugLines().empty());
    EXPECT_EQ(fresh.keys(), written);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(fresh.getIntegerForKey(keys[i], 999), static_cast<int>(i) - 5) << "key #" << i;
}

TEST_F(StoreTest, SetsAndFlushesAreLogged) {
    KeyValueStore store;
    store.openInMemory();
    EXPECT_TRUE(store.file().empty());
    store.setBoolForKey("sound", false);
    store.setIntegerForKey("level", -4);

    auto sets = EventLog::instance().find("store", "key", "sound");
    ASSERT_EQ(sets.size(), 1u);
    // The log keeps the type of the value: a bool stays a bool and an integer is stored as 64
    // bits, so neither may be turned into the other or into text.
    ASSERT_TRUE(std::holds_alternative<bool>(*sets[0]->get("value")));
    EXPECT_FALSE(sets[0]->flag("value"));
    sets = EventLog::instance().find("store", "key", "level");
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(*sets[0]->get("value")));
    EXPECT_EQ(sets[0]->integer("value"), -4);

    // Adds up the flush flags of the "store" records. Records of set calls lie in the same list
    // and count as 0.
    auto countFlushes = [] {
        int n = 0;
        for (const auto* r : EventLog::instance().find("store")) n += r->flag("flush");
        return n;
    };
    EXPECT_TRUE(store.flush());   // in memory: logs, writes nothing
    EXPECT_EQ(countFlushes(), 1);
    EXPECT_EQ(debugLines().size(), 1u);

    // Moves the same store from memory to a file. The log isn't cleared, so the total of 3 is the
    // flush in memory, the interrupted one and the one that succeeds.
    store.open(file_);
    store.setFlushInterruptForTesting([] { return false; });
    EXPECT_FALSE(store.flush());   // a failed flush is still a flush
    store.setFlushInterruptForTesting({});
    EXPECT_TRUE(store.flush());
    EXPECT_EQ(countFlushes(), 3);
}

} // namespace
