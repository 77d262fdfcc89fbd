// Process-wide game state that carries choices from one screen to the next, and the non-owning
// registry pointers through which an activity's callbacks reach its own panel and hint hand.
#pragma once

#include <atomic>

class setting_panel;
class Hand_Indication;

extern int isSound;
extern int isWhichLevel;
extern int WichMinigame;
extern int which_level_start;
extern bool isFromMain;
extern bool isExitPopupVisible;
extern bool isIphon5;
extern int SettingHeight;
extern float heightY;
extern int how_open;
extern float ScaleXY;
// Written by host callbacks on any thread; read once per frame by the waiting screen.
extern std::atomic<int> video_complete;
extern int Total_Card;
extern int JigsawLevel;
extern int JigsawDifficulty;
extern int UnlockedJigsawCategory;
extern int UnlockedJigsawEasy;
extern int UnlockedJigsawNormal;
extern int UnlockedJigsawHard;
extern int CheckCurrentLevel[50];
extern int CheckJigsawCatagory[5];
extern int Temp;
extern int Puzzle_Sequence[20];

extern int EyeBall, EyeLash, EyeShadow, Blush, Lips, Nath;
extern int Earing, Neclash, Tika, Hair;
extern int Dress, Shoes, Diva, Bangles;

// Host activity class path (slash-separated), a build setting.
extern const char* AppActivityClassName;

extern setting_panel* setting_market;
extern setting_panel* Cardview_setting;
extern Hand_Indication* card_view_hand;
extern setting_panel* SpaSetting;
extern Hand_Indication* SV_Indication;
extern setting_panel* MackUpSetting;
extern Hand_Indication* MV_Indication[2];
extern setting_panel* setting_DressUpArbic;
extern Hand_Indication* dressup_indication;
extern setting_panel* rangoli_setting;
extern setting_panel* Crackers_setting;
extern Hand_Indication* CV_Hint;
extern Hand_Indication* Gift_Hint;
extern setting_panel* setting_Zelvora_fruit_ninja;
extern setting_panel* Jigsaw_setting;
extern setting_panel* setting_spot;
extern Hand_Indication* Hand_spot;

namespace game {
// Puts every global back to its process-start value: one process per test run is not an option
// for a test suite, so the harness restarts "the process" with this.
void resetGlobalsForNewProcess();
// Reads a global by name for scripts and tests ("isSound", "CheckCurrentLevel[2]"); false if unknown.
bool readGlobal(const char* name, double& value);
} // namespace game
