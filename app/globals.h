// Process-wide game state that carries choices from one screen to the next, and the non-owning
// registry pointers through which an activity's callbacks reach its own panel and hint hand.
#pragma once

#include <atomic>

class setting_panel;
class Hand_Indication;

// Each global: its values, who writes it → who reads it. All live on the main thread except
// video_complete. None is stored; the store keeps only level unlocks, "First" and jigsaw progress.

// 1 sound on, 0 off; every process starts on. Title screen and panel sound buttons → both, and the
// music volume rule (0.1 on, 0 off).
extern int isSound;
// Current story level 1..8; 9 is the closing video after level 8. Level map, story video, gift
// level → launch (the unlock it stores), level map, story video (which activity follows), gift.
extern int isWhichLevel;
// 0 story mode; the mini-game chosen in the mini-game menu: 1 fruit slicing, 2 jigsaw, 3 spot the
// difference. Level map sets 0, mini-game menu 1..3 → the ad loading screen (where it leads) and
// the completion popup's replay and next. Any other value leads to the level map.
extern int WichMinigame;
// The spot-the-difference picture in play, from 1. Mini-game menu sets 1, the popup's next adds 1
// → spot the difference.
extern int which_level_start;
// The next story video is the introduction (title screen's play). Title screen sets, story video
// clears when it moves on → story video (introduction leads to the ad loading screen).
extern bool isFromMain;
// The panel's exit popup is open. Panel → panel's back-key handling (a second back closes it).
extern bool isExitPopupVisible;
// Phone layout wanted; launch sets 1 on every device. Launch → title, level map, panel.
extern bool isIphon5;
// Design units added to the panel's drop-down button heights; launch sets 80. Launch → panel.
extern int SettingHeight;
// The device frame's height in pixels, measured at launch. Launch → the banner fit factor.
extern float heightY;
// The panel's drop-down layout, 0, 1 or 2; set before a screen makes its panel, otherwise inherited
// from the last screen that set it. Spa and makeup 1; fruit, dress-up, spot 2 → panel.
extern int how_open;
// Extra factor on some pulses' end scale; never changed from 1. → level map, spa, rangoli.
extern float ScaleXY;
// 1: a rewarded video was watched and its reward is pending. Host callbacks (any thread), spot
// the difference (clears it) → spot the difference, once a frame.
extern std::atomic<int> video_complete;
// Pieces of the running jigsaw (4, 6 or 9). Jigsaw puzzle → jigsaw puzzle.
extern int Total_Card;
// Jigsaw level within the chosen category, from 1. Level menu, puzzle → puzzle.
extern int JigsawLevel;
// Chosen jigsaw category 1..3 (easy, normal, hard). Category menu → level menu, puzzle.
extern int JigsawDifficulty;
// Categories the player may open; mirrors the stored key. Launch (from the store), puzzle →
// category menu, puzzle.
extern int UnlockedJigsawCategory;
// Highest unlocked level of category 1, 2, 3; mirror the stored keys. Launch, puzzle → level
// menu, puzzle.
extern int UnlockedJigsawEasy;
extern int UnlockedJigsawNormal;
extern int UnlockedJigsawHard;
// [d], d = 1..3: the highest jigsaw level reached in category d in this process. Puzzle → puzzle.
extern int CheckCurrentLevel[50];
// [1..3] set to 1 as whole categories are finished: caps category unlocks at three a process.
// Puzzle → puzzle.
extern int CheckJigsawCatagory[5];
// Scratch copy of the next jigsaw level number. Puzzle → puzzle.
extern int Temp;
// [1..] the shuffled order of spot-the-difference pictures. Spot → spot.
extern int Puzzle_Sequence[20];

// The item chosen in each makeup category, 0 none. Makeup → makeup; all but Nath also dress-up,
// which shows the made-up face. The title screen sets all fourteen item globals back to 0.
extern int EyeBall, EyeLash, EyeShadow, Blush, Lips, Nath;
// The item chosen, 0 none. Makeup and dress-up → both.
extern int Earing, Neclash, Tika, Hair;
// The dress-up item chosen, 0 none. Dress-up → dress-up.
extern int Dress, Shoes, Diva, Bangles;

// Host activity class path (slash-separated), a build setting.
extern const char* AppActivityClassName;

// Registry pointers: how a screen's own callbacks reach the panel or hint hand it made. Set
// through game::attachPanel / attachHand, cleared when that screen goes (app/registry_pointer.h);
// null whenever no such screen is running.
extern setting_panel* setting_market;        // supermarket's panel
extern setting_panel* Cardview_setting;      // greeting card's panel
extern Hand_Indication* card_view_hand;      // greeting card's hint hand
extern setting_panel* SpaSetting;            // spa's panel
extern Hand_Indication* SV_Indication;       // spa's hint hand
extern setting_panel* MackUpSetting;         // makeup's panel
extern Hand_Indication* MV_Indication[2];    // makeup's two hint hands
extern setting_panel* setting_DressUpArbic;  // dress-up's panel
extern Hand_Indication* dressup_indication;  // dress-up's hint hand
extern setting_panel* rangoli_setting;       // rangoli's panel
extern setting_panel* Crackers_setting;      // firecrackers' panel
extern Hand_Indication* CV_Hint;             // firecrackers' hint hand
extern Hand_Indication* Gift_Hint;           // gift wrapping's hint hand
extern setting_panel* setting_Zelvora_fruit_ninja;  // fruit slicing's panel
extern setting_panel* Jigsaw_setting;        // jigsaw puzzle's panel
extern setting_panel* setting_spot;          // spot the difference's panel
extern Hand_Indication* Hand_spot;           // spot the difference's hint hand

namespace game {
// Puts every global back to its process-start value: one process per test run is not an option
// for a test suite, so the harness restarts "the process" with this.
void resetGlobalsForNewProcess();
// Reads a global by name for scripts and tests ("isSound", "CheckCurrentLevel[2]"); false if unknown.
bool readGlobal(const char* name, double& value);
} // namespace game
