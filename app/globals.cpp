// Definitions and initial values of the process-wide game state.
#include "app/globals.h"

#include <cstring>
#include <string>

#ifndef ZELVORA_ACTIVITY_CLASS
#define ZELVORA_ACTIVITY_CLASS "org/zelvora/celebration/AppActivity"
#endif

int isSound = 1;
int isWhichLevel = 1;
int WichMinigame = 0;
int which_level_start = 0;
bool isFromMain = false;
bool isExitPopupVisible = false;
bool isIphon5 = false;
int SettingHeight = 0;
float heightY = 0;
int how_open = 0;
float ScaleXY = 1.0f;
std::atomic<int> video_complete{0};
int Total_Card = 4;
int JigsawLevel = 1;
int JigsawDifficulty = 0;
int UnlockedJigsawCategory = 1;
int UnlockedJigsawEasy = 1;
int UnlockedJigsawNormal = 1;
int UnlockedJigsawHard = 1;
int CheckCurrentLevel[50] = {};
int CheckJigsawCatagory[5] = {};
int Temp = 0;
int Puzzle_Sequence[20] = {};

int EyeBall = 0, EyeLash = 0, EyeShadow = 0, Blush = 0, Lips = 0, Nath = 0;
int Earing = 0, Neclash = 0, Tika = 0, Hair = 0;
int Dress = 0, Shoes = 0, Diva = 0, Bangles = 0;

const char* AppActivityClassName = ZELVORA_ACTIVITY_CLASS;

setting_panel* setting_market = nullptr;
setting_panel* Cardview_setting = nullptr;
Hand_Indication* card_view_hand = nullptr;
setting_panel* SpaSetting = nullptr;
Hand_Indication* SV_Indication = nullptr;
setting_panel* MackUpSetting = nullptr;
Hand_Indication* MV_Indication[2] = {nullptr, nullptr};
setting_panel* setting_DressUpArbic = nullptr;
Hand_Indication* dressup_indication = nullptr;
setting_panel* rangoli_setting = nullptr;
setting_panel* Crackers_setting = nullptr;
Hand_Indication* CV_Hint = nullptr;
Hand_Indication* Gift_Hint = nullptr;
setting_panel* setting_Zelvora_fruit_ninja = nullptr;
setting_panel* Jigsaw_setting = nullptr;
setting_panel* setting_spot = nullptr;
Hand_Indication* Hand_spot = nullptr;

namespace game {

void resetGlobalsForNewProcess() {
    isSound = 1;
    isWhichLevel = 1;
    WichMinigame = 0;
    which_level_start = 0;
    isFromMain = false;
    isExitPopupVisible = false;
    isIphon5 = false;
    SettingHeight = 0;
    heightY = 0;
    how_open = 0;
    ScaleXY = 1.0f;
    video_complete.store(0);
    Total_Card = 4;
    JigsawLevel = 1;
    JigsawDifficulty = 0;
    UnlockedJigsawCategory = UnlockedJigsawEasy = UnlockedJigsawNormal = UnlockedJigsawHard = 1;
    std::memset(CheckCurrentLevel, 0, sizeof CheckCurrentLevel);
    std::memset(CheckJigsawCatagory, 0, sizeof CheckJigsawCatagory);
    Temp = 0;
    std::memset(Puzzle_Sequence, 0, sizeof Puzzle_Sequence);
    EyeBall = EyeLash = EyeShadow = Blush = Lips = Nath = 0;
    Earing = Neclash = Tika = Hair = 0;
    Dress = Shoes = Diva = Bangles = 0;
    setting_market = Cardview_setting = SpaSetting = MackUpSetting = setting_DressUpArbic = nullptr;
    rangoli_setting = Crackers_setting = setting_Zelvora_fruit_ninja = Jigsaw_setting = setting_spot = nullptr;
    card_view_hand = SV_Indication = dressup_indication = CV_Hint = Gift_Hint = Hand_spot = nullptr;
    MV_Indication[0] = MV_Indication[1] = nullptr;
}

namespace {
struct ScalarGlobal {
    const char* name;
    double (*read)();
};
#define ZEL_GLOBAL(g) {#g, [] { return static_cast<double>(g); }}
const ScalarGlobal kScalars[] = {
    ZEL_GLOBAL(isSound), ZEL_GLOBAL(isWhichLevel), ZEL_GLOBAL(WichMinigame), ZEL_GLOBAL(which_level_start),
    ZEL_GLOBAL(isFromMain), ZEL_GLOBAL(isExitPopupVisible), ZEL_GLOBAL(isIphon5), ZEL_GLOBAL(SettingHeight),
    ZEL_GLOBAL(heightY), ZEL_GLOBAL(how_open), ZEL_GLOBAL(ScaleXY), {"video_complete", [] { return static_cast<double>(video_complete.load()); }},
    ZEL_GLOBAL(Total_Card), ZEL_GLOBAL(JigsawLevel), ZEL_GLOBAL(JigsawDifficulty),
    ZEL_GLOBAL(UnlockedJigsawCategory), ZEL_GLOBAL(UnlockedJigsawEasy), ZEL_GLOBAL(UnlockedJigsawNormal),
    ZEL_GLOBAL(UnlockedJigsawHard), ZEL_GLOBAL(Temp), ZEL_GLOBAL(EyeBall), ZEL_GLOBAL(EyeLash),
    ZEL_GLOBAL(EyeShadow), ZEL_GLOBAL(Blush), ZEL_GLOBAL(Lips), ZEL_GLOBAL(Nath), ZEL_GLOBAL(Earing),
    ZEL_GLOBAL(Neclash), ZEL_GLOBAL(Tika), ZEL_GLOBAL(Hair), ZEL_GLOBAL(Dress), ZEL_GLOBAL(Shoes),
    ZEL_GLOBAL(Diva), ZEL_GLOBAL(Bangles),
};
#undef ZEL_GLOBAL

struct ArrayGlobal {
    const char* name;
    const int* data;
    int size;
};
const ArrayGlobal kArrays[] = {
    {"CheckCurrentLevel", CheckCurrentLevel, 50},
    {"CheckJigsawCatagory", CheckJigsawCatagory, 5},
    {"Puzzle_Sequence", Puzzle_Sequence, 20},
};
} // namespace

bool readGlobal(const char* name, double& value) {
    std::string n = name;
    auto bracket = n.find('[');
    if (bracket == std::string::npos) {
        for (const auto& g : kScalars)
            if (n == g.name) {
                value = g.read();
                return true;
            }
        return false;
    }
    std::string base = n.substr(0, bracket);
    // Only NAME[digits] is a valid element name.
    if (n.back() != ']' || bracket + 2 >= n.size()) return false;
    int index = 0;
    for (std::size_t i = bracket + 1; i + 1 < n.size(); ++i) {
        if (n[i] < '0' || n[i] > '9' || index > 1000) return false;
        index = index * 10 + (n[i] - '0');
    }
    for (const auto& a : kArrays)
        if (base == a.name) {
            if (index < 0 || index >= a.size) return false;
            value = a.data[index];
            return true;
        }
    return false;
}

} // namespace game
