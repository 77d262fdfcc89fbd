// The headless driver: its script language, and scripts played against the real game.
#include "desktop/cli.h"
#include "desktop/script.h"

#include "harness.h"

#include "app/build_info.h"
#include "app/globals.h"
#include "app/screen.h"
#include "engine/director.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

using testing_support::GameTest;

namespace {

// Every line is parsed as number 7, an arbitrary value that GoodLines looks for in the command to
// prove that the number given is the one kept.
script::LineResult parse(const std::string& text) { return script::parseLine(text, 7); }


// Splits on newlines. A final newline adds no empty entry, so "a\nb\n" gives two strings and empty
// text gives none. The tests below rely on this when they compare the size with a number of
// records or messages.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

} // namespace

// ---- The language -----------------------------------------------------------------------------

TEST(ScriptParse, GoodLines) {
    using namespace script;
    // One script line and the action it must turn into. The whole action is compared, so a wrong
    // default, such as the finger of a touch or the occurrence of a tap-node, fails as surely as a
    // wrong command.
    struct Case {
        const char* text;
        Action want;
    };
    // Several rows sit on the edge of what is accepted and have a partner in BadLines just past
    // it: 86400 seconds against 86400.5, finger 9 against 10, opacity 255 against 256. Move both
    // rows together if a limit changes. The words true and false become 1 and 0 for a global,
    // while for the store they also select the Bool kind.
    const Case cases[] = {
        {"wait 1.5", Wait{1.5}},
        {"  wait 0   # nothing yet", Wait{0}},
        {"wait 2\r", Wait{2}},
        {"tap 697 227", Tap{697, 227}},
        {"tap -3.5 +1e2", Tap{-3.5f, 100}},
        {"press 1 2", Touch{Touch::Phase::Press, 1, 2}},
        {"move 3 4", Touch{Touch::Phase::Move, 3, 4}},
        {"release 5 6", Touch{Touch::Phase::Release, 5, 6}},
        {"press 1 2 3", Touch{Touch::Phase::Press, 1, 2, 3}},
        {"move 3 4 9", Touch{Touch::Phase::Move, 3, 4, 9}},
        {"release 5 6 0", Touch{Touch::Phase::Release, 5, 6, 0}},
        {"cancel", Cancel{0}},
        {"cancel 2", Cancel{2}},
        {"wait 86400", Wait{86400}},
        {"drag 10 20 30 40 0.5", Drag{10, 20, 30, 40, 0.5}},
        {"tap-node Btn_sound_on.png", TapNode{"Btn_sound_on.png", 1}},
        {"tap-node tap button.png", TapNode{"tap button.png", 1}},
        {"tap-node tap button.png 3", TapNode{"tap button.png", 3}},
        {"tap-node tap  button.png", TapNode{"tap  button.png", 1}},  // spacing kept as written
        {"tap-node 2", TapNode{"2", 1}},                              // a lone integer is the name
        {"tap-node \"tap button.png\" 2", TapNode{"tap button.png", 2}},
        {"tap-node \"level 2\"", TapNode{"level 2", 1}},              // quoted: the number is part of it
        {"tap-node \"odd#name.png\"", TapNode{"odd#name.png", 1}},
        {"tap-node a#b.png", TapNode{"a#b.png", 1}},                  // '#' inside a word is not a comment
        {"key back", BackKey{}},
        {"text \"say \\\"hi\\\" \\\\ # not a comment\"", TextInput{"say \"hi\" \\ # not a comment"}},
        {"text \"\"", TextInput{""}},
        {"ime close", ImeClose{}},
        {"host banner 100", HostBanner{100}},
        {"host reward", HostReward{}},
        {"host video-failed", HostVideoFailed{}},
        {"host reward-after 0.5", HostRewardAfter{0.5}},
        {"host reward-after 0", HostRewardAfter{0}},
        {"expect scene Main_Screen", ExpectScene{"Main_Screen"}},
        {"expect global isSound 1", ExpectGlobal{"isSound", 1}},
        {"expect global isFromMain true", ExpectGlobal{"isFromMain", 1}},
        {"expect global isFromMain false", ExpectGlobal{"isFromMain", 0}},
        {"expect global CheckCurrentLevel[2] 0.5", ExpectGlobal{"CheckCurrentLevel[2]", 0.5}},
        {"expect store First true", ExpectStore{ExpectStore::Want::Bool, "First", 1}},
        {"expect store First false", ExpectStore{ExpectStore::Want::Bool, "First", 0}},
        {"expect store UnlockedJigsawEasy -2147483648", ExpectStore{ExpectStore::Want::Integer, "UnlockedJigsawEasy", INT32_MIN}},
        {"expect store Level_2_open absent", ExpectStore{ExpectStore::Want::Absent, "Level_2_open", 0}},
        {"expect store \"key with space\" 3", ExpectStore{ExpectStore::Want::Integer, "key with space", 3}},
        {"expect node Btn_sound_on.png visible", ExpectNode{ExpectNode::Want::Visible, "Btn_sound_on.png", 0}},
        {"expect node tap button.png hidden", ExpectNode{ExpectNode::Want::Hidden, "tap button.png", 0}},
        {"expect node tap button.png opacity 0", ExpectNode{ExpectNode::Want::Opacity, "tap button.png", 0}},
        {"expect node \"a b.png\" opacity 255", ExpectNode{ExpectNode::Want::Opacity, "a b.png", 255}},
        {"shot title screen.png", Shot{"title screen.png"}},
        {"tree", Tree{}},
    };
    // The two ASSERTs come first because the checks after them dereference the command. They leave
    // the test at the first row that does not parse, so later rows go unchecked until that one is
    // mended.
    for (const Case& c : cases) {
        LineResult r = parse(c.text);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.error;
        ASSERT_TRUE(r.command) << c.text;
        EXPECT_TRUE(r.command->action == c.want) << c.text;
        EXPECT_EQ(r.command->line, 7) << c.text;
    }
}

// A parsed line has three outcomes: a command, an error, or neither. Blank and comment lines are
// the third, so ok() alone does not mean that there is a command to run. The "\t\r" case is what
// an empty line with a Windows line ending looks like.
TEST(ScriptParse, BlankAndCommentLinesAreNotCommands) {
    for (const char* text : {"", "   ", "\t\r", "# a comment", "   # indented comment"}) {
        script::LineResult r = parse(text);
        EXPECT_TRUE(r.ok()) << '"' << text << "\": " << r.error;
        EXPECT_FALSE(r.command) << '"' << text << '"';
    }
}

TEST(ScriptParse, BadLines) {
    // Each line must give an error and no command. Besides unknown words and wrong argument
    // counts, the rows cover values one step out of range, such as 2147483648, which is one more
    // than a 32-bit signed integer holds, and names that are missing although the rest is there,
    // as in "expect node visible".
    const char* cases[] = {
        "jump 1",
        "wait",
        "wait 1 2",
        "wait -1",
        "wait soon",
        "wait nan",
        "wait inf",
        "tap 1",
        "tap 1 2 3",
        "tap 1x 2",
        "drag 1 2 3 4",
        "drag 1 2 3 4 -1",
        // Longer than a day of play: as frames it would overflow and silently run nothing.
        "wait 4e7",
        "wait 86400.5",
        "drag 1 2 3 4 1e9",
        "press 1 2 10",
        "press 1 2 -1",
        "press 1 2 one",
        "move 1 2 3 4",
        "cancel 1 2",
        "cancel x",
        "tap-node",
        "tap-node a.png 0",
        "tap-node a.png -1",
        "tap-node \"a.png",
        "tap-node \"a\"b.png",
        "tap-node \"a b\" c.png",
        "key",
        "key home",
        "text",
        "ime",
        "ime open",
        "host",
        "host banner",
        "host banner -5",
        "host banner tall",
        "host reward now",
        "host reward-after",
        "host reward-after -1",
        "host reward-after soon",
        "host reward-after 1 2",
        "host thunder",
        "expect",
        "expect weather sunny",
        "expect scene",
        "expect scene A B",
        "expect global isSound",
        "expect global noSuchGlobal 1",
        "expect global CheckCurrentLevel[50] 1",
        "expect global isSound loud",
        "expect store First",
        "expect store First yes",
        "expect store First 2147483648",
        "expect node a.png",
        "expect node visible",
        "expect node a.png bright",
        "expect node a.png opacity",
        "expect node a.png opacity 256",
        "expect node a.png opacity half",
        "shot",
        "tree now",
        "\"wait\" 1",
    };
    // Only EXPECT is used here, so one run reports every line that is wrongly accepted.
    for (const char* text : cases) {
        script::LineResult r = parse(text);
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_FALSE(r.command) << text;
    }
}

TEST(ScriptParse, WholeScriptReportsEveryBadLineByNumber) {
    std::istringstream in("# demo\nwait 1\n\nwait later\ntap 1 2\nfly away\ntree\n");
    script::Script s = script::parseScript(in);
    ASSERT_EQ(s.errors.size(), 2u);
    EXPECT_EQ(s.errors[0].line, 4);
    EXPECT_EQ(s.errors[1].line, 6);
    ASSERT_EQ(s.commands.size(), 3u);
    EXPECT_EQ(s.commands[0].line, 2);
    EXPECT_EQ(s.commands[1].line, 5);
    EXPECT_EQ(s.commands[2].line, 7);
    // The command keeps its text as written. Failure messages quote the script line, as in
    // "failed: expect scene Video_View".
    EXPECT_EQ(s.commands[1].source, "tap 1 2");
}

// ---- Scripts against the game -----------------------------------------------------------------

class ScriptRunTest : public GameTest {
protected:
    // Boots the game and plays `text`, which must parse.
    int play(const std::string& text) {
        // Boots on the first call only, so a second play() in the same test carries on with the
        // same game and clock. A test that needs the game before its first script calls boot()
        // itself, and this check then leaves that session alone.
        if (!session_) boot();
        std::istringstream in(text);
        script::Script parsed = script::parseScript(in);
        // ADD_FAILURE marks the test as failed without leaving the function, so the commands that
        // did parse are still played.
        for (const auto& e : parsed.errors) ADD_FAILURE() << "line " << e.line << ": " << e.message;
        // Returns the run's exit status, 0 when everything held and 1 when something failed, not a
        // number of failures. "play.txt" is just the name that diagnostics put in front of the
        // line number.
        return script::runScript(s(), parsed, diagnostics_, "play.txt");
    }
    // Searches the whole event log, so the result also holds expectations from earlier scripts of
    // the same test. Take back() for the latest one, or clear the log between scripts.
    std::vector<const zel::LogRecord*> expects() const { return zel::EventLog::instance().find("expect"); }
    // Reads the first child of the running scene, so the scene must already have one.
    float layerScaleY() { return s().scene()->getChildren().front()->getScaleY(); }

    // Collects the messages of every play() in a test and is not emptied between them.
    std::ostringstream diagnostics_;
};

// The heightY line asks for 1024.00001 and still passes, because numbers are compared with a small
// tolerance. The next test shows that 1024.001 is already too far off.
TEST_F(ScriptRunTest, TitleScreenExpectationsHold) {
    EXPECT_EQ(play("wait 1.5\n"
                   "expect scene Main_Screen\n"
                   "expect global isSound 1\n"
                   "expect global isFromMain false\n"
                   "expect global heightY 1024.00001\n"
                   "expect store First true\n"
                   "expect store UnlockedJigsawEasy 1\n"
                   "expect store Level_2_open absent\n"
                   "expect node Btn_sound_on.png visible\n"
                   "expect node Btn_sound_on.png opacity 255\n"),
              0)
        << diagnostics_.str();
    auto got = expects();
    ASSERT_EQ(got.size(), 9u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(got[i]->flag("ok")) << i << ": " << got[i]->str("found");
        EXPECT_EQ(got[i]->integer("line"), static_cast<std::int64_t>(i + 2));
        // All nine are logged at 1.5 s: checking a settled scene takes no game time, and the clock
        // moves only through the wait.
        EXPECT_NEAR(got[i]->t, 1.5, 1e-9);
    }
    EXPECT_EQ(got[0]->str("found"), "Main_Screen");
    EXPECT_EQ(got[1]->str("found"), "1");
    EXPECT_EQ(diagnostics_.str(), "");
}

TEST_F(ScriptRunTest, FailedExpectationsAreCountedAndDescribed) {
    const char* failing[] = {
        "expect scene Video_View",
        "expect global isSound 0",
        "expect global heightY 1024.001",   // beyond the tolerance
        "expect store First 1",             // a bool is not the integer 1
        "expect store UnlockedJigsawEasy true",
        "expect store Level_1_open false",
        "expect store Level_2_open true",
        "expect store First absent",
        "expect node Btn_sound_on.png hidden",
        "expect node Btn_sound_on.png opacity 254",
        "expect node nowhere.png visible",
    };
    std::string text = "wait 1\n";
    for (const char* line : failing) text += std::string(line) + "\n";
    // Eleven expectations fail and the status is still 1. That all of them ran is shown by the
    // records and messages counted below.
    EXPECT_EQ(play(text), 1);

    auto got = expects();
    // The sizes must match before the loop, which uses the same index for both lists.
    ASSERT_EQ(got.size(), std::size(failing));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_FALSE(got[i]->flag("ok")) << failing[i];
    // The found text shows the kind of the stored value: a bool reads "true" and an integer reads
    // "1". That is how a reader can tell why "First 1" and "UnlockedJigsawEasy true" do not match.
    EXPECT_EQ(got[3]->str("found"), "true");
    EXPECT_EQ(got[4]->str("found"), "1");
    EXPECT_EQ(got[10]->str("found"), "no node showing 'nowhere.png'");

    auto errs = lines(diagnostics_.str());
    ASSERT_EQ(errs.size(), std::size(failing));
    EXPECT_EQ(errs[0], "play.txt:2: failed: expect scene Video_View (found Main_Screen)");
}

// Every touch phase that reaches the game is logged with the node that took it, so a tap that
// missed shows where it landed.
TEST_F(ScriptRunTest, TouchRecordsNameTheNodeThatTookEachPhase) {
    EXPECT_EQ(play("wait 1.5\n"
                   "press 384 1000\n"     // the title's background: no listener claims it there
                   "release 384 1000\n"),
              0)
        << diagnostics_.str();
    auto touches = s().log().find("touch");
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0]->str("phase"), "began");
    EXPECT_EQ(touches[1]->str("phase"), "ended");
    // The script names no finger, and a touch without one belongs to finger 0.
    EXPECT_EQ(touches[0]->integer("finger"), 0);
    EXPECT_NEAR(touches[0]->number("x"), 384, 0.01);
    EXPECT_NEAR(touches[0]->number("y"), 1000, 0.01);

    // The play button's listener is on its holder; the record names the node it is attached to,
    // which the tree shows as the button's parent.
    zel::EventLog::instance().clear();
    play("tap 663 512\n");
    touches = s().log().find("touch");
    ASSERT_EQ(touches.size(), 2u);
    // The field holds an integer id when a node took the touch, so its type is tested before
    // integer() reads it.
    ASSERT_TRUE(std::holds_alternative<std::int64_t>(*touches[0]->get("node"))) << "the play button takes it";
    const std::int64_t taker = touches[0]->integer("node");
    // This local hides the fixture's play() for the rest of the test. Any further script has to be
    // played above this line or the variable renamed.
    zel::Node* play = s().findNode("MS_Play_Button.png");
    ASSERT_NE(play, nullptr);
    bool onPath = false;
    // Walks from the button's image up to the root and accepts a match at any step, so the test
    // holds whether the listener sits on the image or on one of its ancestors.
    for (zel::Node* n = play; n; n = n->getParent()) onPath = onPath || static_cast<std::int64_t>(n->getId()) == taker;
    EXPECT_TRUE(onPath) << "node " << taker << " is not the play button or one of its holders";
}

TEST_F(ScriptRunTest, FingersTouchIndependentlyAndACancelEndsOnlyItsOwn) {
    // Seven touch commands give six records, because the move of finger 3 after its cancel is
    // dropped. The move and the release without a number act on finger 0, which the cancel of
    // finger 3 leaves down.
    EXPECT_EQ(play("wait 1.5\n"
                   "press 100 100 0\n"
                   "press 200 200 3\n"
                   "move 210 210 3\n"
                   "move 110 110\n"
                   "cancel 3\n"
                   "move 300 300 3\n"      // finger 3 is up: nothing
                   "release 120 120\n"),
              0)
        << diagnostics_.str();
    std::vector<std::string> got;
    // Joins phase and finger into one word, such as "began3", so that a single comparison checks
    // the kind, the finger and the order of all records.
    for (const auto* r : s().log().find("touch")) got.push_back(r->str("phase") + std::to_string(r->integer("finger")));
    EXPECT_EQ(got, (std::vector<std::string>{"began0", "began3", "moved3", "moved0", "cancelled3", "ended0"}));
}

TEST_F(ScriptRunTest, BackKeyAfterTwoSecondsAsksForTheExitPrompt) {
    EXPECT_EQ(play("wait 2.5\nkey back\n"), 0);
    EXPECT_EQ(hostCalls("popup1"), 1u);
}

TEST_F(ScriptRunTest, BannerHeightSqueezesTheLayerFromTheNextFrame) {
    // Booted here rather than by play(), so that the unsqueezed scale can be read before any
    // script has run.
    boot();
    s().advance(0.5);
    EXPECT_FLOAT_EQ(layerScaleY(), 1.0f);
    play("host banner 100\n");
    play("wait 0.017\n");  // one frame
    // The layer gives up the banner's share of the 1024-unit height: 1 - 100 / 1024 = 0.90234375.
    EXPECT_FLOAT_EQ(layerScaleY(), 1.0f - 100.0f / 1024.0f);
}

TEST_F(ScriptRunTest, TapNodeTapsTheShownNodeAndFailsWithoutOne) {
    EXPECT_EQ(play("wait 2.5\n"
                   "tap-node Btn_sound_on.png\n"
                   "expect global isSound 0\n"),
              0)
        << diagnostics_.str();
    EXPECT_EQ(sounds("tap button.mp3"), 1u);

    // The first script switched the sound off, so the picture is now Btn_sound_off.png and the
    // "on" one is no longer shown. Both lines fail and both are logged, which shows that a failed
    // tap-node does not stop the script. Line numbers start again at 1 with each script.
    EXPECT_EQ(play("tap-node Btn_sound_on.png\n"
                   "tap-node Btn_sound_off.png 2\n"),
              1);
    auto errors = s().log().find("error");
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0]->integer("line"), 1);
    EXPECT_EQ(errors[0]->str("text"), "no shown node showing 'Btn_sound_on.png'");
    EXPECT_EQ(errors[1]->str("text"), "only 1 shown node(s) showing 'Btn_sound_off.png', not 2");
    EXPECT_EQ(sounds("tap button.mp3"), 1u);
}

TEST_F(ScriptRunTest, RewardAfterSetsTheFramesAVideoTakes) {
    boot();
    EXPECT_EQ(s().host().rewardAfterFrames(), std::optional<int>(game::SimulatedHost::kDefaultRewardFrames));
    EXPECT_EQ(play("host reward-after 0.25\n"), 0) << diagnostics_.str();
    // Seconds become frames at 60 a second: 0.25 × 60 = 15.
    EXPECT_EQ(s().host().rewardAfterFrames(), std::optional<int>(15));
    EXPECT_EQ(play("host reward-after 1e300\n"), 0) << diagnostics_.str();
    // A huge time is capped at 1000000000 frames, since 1e300 seconds would not fit the int that
    // holds the count.
    EXPECT_EQ(s().host().rewardAfterFrames(), std::optional<int>(1000000000));
}

TEST_F(ScriptRunTest, HostVideoCallbacksFromOtherThreads) {
    // No wait stands between a host line and the check after it, so the callback must have taken
    // effect before the next command runs.
    EXPECT_EQ(play("wait 1\n"
                   "host reward\n"
                   "expect global video_complete 1\n"
                   "host video-failed\n"
                   "expect global video_complete 0\n"),
              0)
        << diagnostics_.str();
}

TEST_F(ScriptRunTest, ExpectSceneWaitsOutATransitionButNotForever) {
    boot();
    auto* d = zel::Director::getInstance();
    // A plain scene reports its class as "Scene", which is the name the script expects. The fade
    // of one second keeps the change under way when the script starts.
    d->replaceScene(zel::Scene::create(), zel::Transition::fade(1.0f));
    double start = s().time();
    EXPECT_EQ(play("expect scene Scene\n"), 0) << diagnostics_.str();
    EXPECT_GE(s().time() - start, 1.0);
    // The lower bound proves that the expectation waited for the fade to end, and the upper one
    // leaves 0.2 s, or 12 frames, for the change to settle.
    EXPECT_LT(s().time() - start, 1.2);

    // A fade of 30 s outlasts the 10 s that an expectation will wait. The class name matches here
    // as well, so the failure comes from the unfinished transition alone, and the found text says
    // so.
    d->replaceScene(zel::Scene::create(), zel::Transition::fade(30.0f));
    start = s().time();
    EXPECT_EQ(play("expect scene Scene\n"), 1);
    EXPECT_NEAR(s().time() - start, 10.0, 0.02);
    EXPECT_EQ(expects().back()->str("found"), "Scene (still changing scenes after 10 s)");
}

TEST_F(ScriptRunTest, TreeTextAndShotOnlyLog) {
    // Typing, closing the keyboard and taking a shot cannot do anything here, yet the status is 0:
    // each just leaves a log line. The text and the ime close account for the two "no text field"
    // messages.
    EXPECT_EQ(play("wait 2\ntree\ntext \"hi\"\nime close\nshot a.png\n"), 0);
    auto nodes = s().log().find("node");
    EXPECT_EQ(nodes.size(), s().allNodes().size());
    EXPECT_EQ(s().log().count("node", "file", "Btn_sound_on.png"), 1u);
    EXPECT_EQ(s().log().count("log", "text", "no text field is focused"), 2u);
    EXPECT_EQ(s().log().count("log", "text", "screenshots need the renderer"), 1u);
}

TEST_F(ScriptRunTest, TextAndImeCloseDriveTheFocusedField) {
    boot();
    s().advance(1.0);
    game::replaceWithScreen("card_view", zel::Transition::fade(1.0f));
    // The wait outlasts the one-second fade, so the tap reaches the new screen and not the
    // transition.
    EXPECT_EQ(play("wait 1.2\n"
                   "expect scene card_view\n"
                   "tap 300 840\n"  // the name field opens the keyboard
                   "text \"Asha7\"\n"
                   "ime close\n"
                   "text \"x\"\n"),
              0)
        << diagnostics_.str();
    // The field is looked up by its font file, which is what a text node shows as its file.
    zel::Node* field = s().findNode("KrinkesDecorPERSONAL.ttf");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(*field->displayedText(), "Asha") << "typed into the field; the card takes the digit back out";
    EXPECT_EQ(s().log().count("log", "text", "no text field is focused"), 1u) << "only for the line after the close";
    EXPECT_EQ(sounds("tool_particle.mp3"), 1u) << "the close completed the card";
}

// ---- The program ------------------------------------------------------------------------------

// Hides the display from the program for a scope, so that no window opens on a developer's desktop.
class NoDisplay {
public:
    // Only variables that were set are remembered, with their values copied into strings before
    // unsetenv, because the pointer from getenv may not stay valid after it.
    NoDisplay() {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
            unsetenv(name);
        }
    }
    // Puts back what was saved, overwriting any value set meanwhile. A variable that was not set
    // at the start gets no entry and is not touched here.
    ~NoDisplay() {
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    // Not copyable, since each copy would write the environment back when its own scope ends.
    NoDisplay(const NoDisplay&) = delete;
    NoDisplay& operator=(const NoDisplay&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Runs the whole program inside the test process, with string streams in place of its input and
// outputs. Each test gets its own temporary folder, which holds the store, the script and any log,
// and which goes away when the test ends.
class DriverProgramTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testing_support::freshTempDir("zelvora-driver"); }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(dir_, ec);
    }
    // Takes the arguments by value because it appends to them, and callers use their lists again.
    // Both outputs are emptied first, so they show the latest run only, but the store file stays
    // from one run() to the next within a test.
    int run(std::vector<std::string> args, const std::string& input = {}) {
        args.push_back("--store");
        args.push_back((dir_ / "store.txt").string());
        std::istringstream in(input);
        out_.str({});
        err_.str({});
        return cli::runProgram(args, in, out_, err_);
    }
    std::string writeScript(const std::string& text) {
        auto path = (dir_ / "play.txt").string();
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the path is returned. The name is fixed: a second call replaces the script,
        // and the path from the first call then leads to the new one.
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path dir_;
    std::ostringstream out_, err_;
};

TEST_F(DriverProgramTest, BadCommandLinesExitTwo) {
    // run() adds --store after these words, so the bare "--seconds" is followed by "--store" and
    // not by the end of the line. The seed 4294967296 is one more than 32 bits hold; the largest
    // that fits is accepted in a later test.
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--bogus"},
        {"--headless", "extra"},
        {"--headless", "--frame", "768"},
        {"--headless", "--frame", "0x1024"},
        {"--headless", "--frame", "axb"},
        {"--headless", "--seed", "-1"},
        {"--headless", "--seed", "4294967296"},
        {"--headless", "--seconds", "-2"},
        {"--headless", "--seconds"},
        {"--headless", "--headless=yes"},
        {"--headless", "--assets", "/no/such/folder"},
        {"--headless", "--script", "/no/such/script.txt"},
    };
    for (const auto& args : cases) {
        // Status 2 means the request itself was refused. The reason goes to the error stream and
        // the output stays empty, so a reader of the log gets no partial records.
        EXPECT_EQ(run(args), 2) << args.back();
        EXPECT_NE(err_.str(), "") << args.back();
        EXPECT_EQ(out_.str(), "") << args.back();
    }
}

TEST_F(DriverProgramTest, NoScriptRunsTheLaunchForTheGivenTime) {
    // Options take their value either after "=" or as the next word, and this line uses both
    // forms. A plain flag takes none, which is why "--headless=yes" is refused above.
    EXPECT_EQ(run({"--headless", "--seconds=0.5", "--frame", "1080x1920", "--seed", "7", "--draw"}), 0) << err_.str();
    auto out = lines(out_.str());
    ASSERT_FALSE(out.empty());
    for (const auto& l : out) {
        // rfind with position 0 matches at the start only, so this asks whether the line begins
        // with the time.
        EXPECT_EQ(l.rfind("{\"t\":", 0), 0u) << l;
        EXPECT_NE(l.find("\"ev\":"), std::string::npos) << l;
    }
    EXPECT_NE(out_.str().find("{\"t\":0.000,\"ev\":\"scene\",\"class\":\"Main_Screen\"}"), std::string::npos);
    EXPECT_NE(out_.str().find("\"frame height: 1920 px\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "store.txt"));

    // Without a display a window run falls back to headless, and says so.
    NoDisplay noDisplay;
    EXPECT_EQ(run({"--seconds", "0"}), 0);
    EXPECT_NE(err_.str().find("; running headless"), std::string::npos) << err_.str();
}

TEST_F(DriverProgramTest, EveryLogOpensWithTheSeedAndTheBuild) {
    // Ends with the closing brace, so the comparison below covers the whole first record and would
    // catch an extra field.
    const std::string build = std::string("\"build\":\"") + game::buildId() + "\"}";
    const struct {
        std::vector<std::string> args;
        std::string seed;
    } cases[] = {
        {{"--headless", "--seconds", "0.1"}, "1"},  // headless keeps its fixed default
        {{"--headless", "--seconds", "0.1"}, "1"},
        {{"--headless", "--seconds", "0.1", "--seed", "4294967295"}, "4294967295"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.args), 0) << err_.str();
        const auto out = lines(out_.str());
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.front(), "{\"t\":0.000,\"ev\":\"seed\",\"value\":" + c.seed + "," + build);
        // The seed record must open the log and also appear just once in it.
        EXPECT_EQ(std::count_if(out.begin(), out.end(), [](const std::string& l) { return l.find("\"seed\"") != std::string::npos; }), 1);
    }
    EXPECT_NE(std::string(game::buildId()), "");
    // What the window seeds from when it is given none: the clock, different from run to run.
    const std::uint32_t a = cli::clockSeed();
    // Gives the clock time to move on; two readings in the same tick would give equal seeds.
    std::this_thread::sleep_for(std::chrono::microseconds(10));
    EXPECT_NE(cli::clockSeed(), a);
}

TEST_F(DriverProgramTest, BadScriptLineStopsTheRunBeforeAnythingPlays) {
    std::string path = writeScript("wait 1\nexpect scene Main_Screen\nwait forever\n");
    // The bad line is the third, yet the two good ones before it leave no output: a script file is
    // parsed in full before the game launches.
    EXPECT_EQ(run({"--headless", "--script", path}), 2);
    EXPECT_EQ(err_.str(), path + ":3: seconds 'forever' is not a number\n");
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "store.txt"));  // the launch never ran
}

TEST_F(DriverProgramTest, ScriptFileExitStatusAndLogFile) {
    std::string path = writeScript("wait 1.5\nexpect scene Main_Screen\n");
    EXPECT_EQ(run({"--headless", "--script", path}), 0) << err_.str();
    EXPECT_NE(out_.str().find("{\"t\":1.500,\"ev\":\"expect\",\"line\":2,\"ok\":true,\"found\":\"Main_Screen\"}"),
              std::string::npos);

    writeScript("wait 1.5\nexpect scene Video_View\nexpect scene Main_Screen\n");
    auto logPath = dir_ / "log.jsonl";
    // The script is the new one, as writeScript() reuses the path. With --log the records go to
    // the file and the output stays empty, while failure messages still go to the error stream.
    EXPECT_EQ(run({"--headless", "--script", path, "--log", logPath.string()}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), path + ":2: failed: expect scene Video_View (found Main_Screen)\n");
    std::ifstream logFile(logPath);
    std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_NE(log.find("\"line\":2,\"ok\":false"), std::string::npos);
    // The expectation after the failed one was still played and held, but the status stays 1.
    EXPECT_NE(log.find("\"line\":3,\"ok\":true"), std::string::npos);
}

TEST_F(DriverProgramTest, StdinRunsEveryLineAndAnswersEachWithDone) {
    EXPECT_EQ(run({"--headless", "--script", "-"}, "wait 1\n\nfly\nexpect scene Main_Screen\n"), 2);
    auto out = lines(out_.str());
    // Keeps the replies to script lines and drops the launch's own records, so the exact
    // comparison does not depend on what the game logs.
    std::vector<std::string> tail;
    for (const auto& l : out)
        if (l.find("\"ev\":\"done\"") != std::string::npos || l.find("\"ev\":\"error\"") != std::string::npos ||
            l.find("\"ev\":\"expect\"") != std::string::npos)
            tail.push_back(l);
    const std::vector<std::string> want = {
        "{\"t\":1.000,\"ev\":\"done\",\"line\":1}",
        "{\"t\":1.000,\"ev\":\"done\",\"line\":2}",
        "{\"t\":1.000,\"ev\":\"error\",\"line\":3,\"text\":\"unknown command 'fly'\"}",
        "{\"t\":1.000,\"ev\":\"done\",\"line\":3}",
        "{\"t\":1.000,\"ev\":\"expect\",\"line\":4,\"ok\":true,\"found\":\"Main_Screen\"}",
        "{\"t\":1.000,\"ev\":\"done\",\"line\":4}",
    };
    EXPECT_EQ(tail, want);
    EXPECT_EQ(err_.str(), "-:3: unknown command 'fly'\n");
    ASSERT_FALSE(out.empty());
    // The last thing written is the "done" of the last line. Every line gets one, blank and bad
    // ones included, so whoever feeds the input can wait for it before sending more.
    EXPECT_EQ(out.back(), want.back());

    // With no bad line, a failed expectation alone gives 1.
    EXPECT_EQ(run({"--headless", "--script", "-"}, "expect scene Video_View\n"), 1);
}

TEST_F(DriverProgramTest, CheckAssetsReportsWhatTheGameWouldMiss) {
    // The folder exists but is empty, so the check itself runs and finds files missing, which is
    // status 1. A folder that does not exist is a bad request and gives 2, as on the other command
    // lines.
    std::filesystem::create_directories(dir_ / "pack");
    EXPECT_EQ(run({"--check-assets", (dir_ / "pack").string()}), 1);
    EXPECT_NE(out_.str().find("missing    zelvora_background.mp3"), std::string::npos) << out_.str().substr(0, 300);
    EXPECT_NE(out_.str().find("FAILED"), std::string::npos);
    EXPECT_EQ(run({"--check-assets", (dir_ / "no such pack").string()}), 2);
}
