// Definitions and initial values of the process-wide game state.
#include "app/globals.h"

#include "zelvora/build_settings.h"

#include <cstring>
#include <string>

// Every global once: its type, name and process-start value. The same table defines them, puts
// them back for a new process and lets scripts and tests read them by name.
#define ZEL_READABLE_GLOBALS(X)                                                                           \
    X(int, isSound, 1)                                                                                    \
    X(int, isWhichLevel, 1)                                                                               \
    X(int, WichMinigame, 0)                                                                               \
    X(int, which_level_start, 0)                                                                          \
    X(bool, isFromMain, false)                                                                            \
    X(bool, isExitPopupVisible, false)                                                                    \
    X(bool, isIphon5, false)                                                                              \
    X(int, SettingHeight, 0)                                                                              \
    X(float, heightY, 0)                                                                                  \
    X(int, how_open, 0)                                                                                   \
    X(float, ScaleXY, 1.0f)                                                                               \
    X(int, Total_Card, 4)                                                                                 \
    X(int, JigsawLevel, 1)                                                                                \
    X(int, JigsawDifficulty, 0)                                                                           \
    X(int, UnlockedJigsawCategory, 1)                                                                     \
    X(int, UnlockedJigsawEasy, 1)                                                                         \
    X(int, UnlockedJigsawNormal, 1)                                                                       \
    X(int, UnlockedJigsawHard, 1)                                                                         \
    X(int, Temp, 0)                                                                                       \
    X(int, EyeBall, 0)                                                                                    \
    X(int, EyeLash, 0)                                                                                    \
    X(int, EyeShadow, 0)                                                                                  \
    X(int, Blush, 0)                                                                                      \
    X(int, Lips, 0)                                                                                       \
    X(int, Nath, 0)                                                                                       \
    X(int, Earing, 0)                                                                                     \
    X(int, Neclash, 0)                                                                                    \
    X(int, Tika, 0)                                                                                       \
    X(int, Hair, 0)                                                                                       \
    X(int, Dress, 0)                                                                                      \
    X(int, Shoes, 0)                                                                                      \
    X(int, Diva, 0)                                                                                       \
    X(int, Bangles, 0)

// Arrays of ints, all zero at the start: name and length.
#define ZEL_READABLE_ARRAYS(X) \
    X(CheckCurrentLevel, 50)   \
    X(CheckJigsawCatagory, 5)  \
    X(Puzzle_Sequence, 20)

// The registry pointers, null at the start and never read by name.
#define ZEL_REGISTRY_POINTERS(X)                                                                          \
    X(setting_panel, setting_market)                                                                      \
    X(setting_panel, Cardview_setting)                                                                    \
    X(Hand_Indication, card_view_hand)                                                                    \
    X(setting_panel, SpaSetting)                                                                          \
    X(Hand_Indication, SV_Indication)                                                                     \
    X(setting_panel, MackUpSetting)                                                                       \
    X(setting_panel, setting_DressUpArbic)                                                                \
    X(Hand_Indication, dressup_indication)                                                                \
    X(setting_panel, rangoli_setting)                                                                     \
    X(setting_panel, Crackers_setting)                                                                    \
    X(Hand_Indication, CV_Hint)                                                                           \
    X(Hand_Indication, Gift_Hint)                                                                         \
    X(setting_panel, setting_Zelvora_fruit_ninja)                                                         \
    X(setting_panel, Jigsaw_setting)                                                                      \
    X(setting_panel, setting_spot)                                                                        \
    X(Hand_Indication, Hand_spot)

// Turns a row into a definition: X(int, Total_Card, 4) becomes int Total_Card = 4. The rows expand
// outside any namespace to match the extern declarations in globals.h, so a type changed in only
// one of the two places does not compile.
#define ZEL_DEFINE_GLOBAL(type, name, start) type name = start;
// The empty braces set every element to zero. The length is also written in globals.h, and the two
// have to agree.
#define ZEL_DEFINE_ARRAY(name, size) int name[size] = {};
// The forward declarations in globals.h are enough here, because only pointers to the classes are
// defined.
#define ZEL_DEFINE_POINTER(type, name) type* name = nullptr;
// The lists put nothing between their rows, so each helper macro brings its own semicolon or
// comma. The argument is the helper's name without parentheses; the list applies it to every row.
ZEL_READABLE_GLOBALS(ZEL_DEFINE_GLOBAL)
ZEL_READABLE_ARRAYS(ZEL_DEFINE_ARRAY)
ZEL_REGISTRY_POINTERS(ZEL_DEFINE_POINTER)
#undef ZEL_DEFINE_GLOBAL
#undef ZEL_DEFINE_ARRAY
#undef ZEL_DEFINE_POINTER

std::atomic<int> video_complete{0};
// A pointer row expands to a single pointer, so this pair cannot be in the list. It is defined by
// hand and needs its own line in resetGlobalsForNewProcess.
Hand_Indication* MV_Indication[2] = {nullptr, nullptr};

// Outside the lists too: it is neither reset nor readable by name, and keeps the build's value
// unless something assigns it.
const char* AppActivityClassName = ZELVORA_ACTIVITY_CLASS;

namespace game {

// Expands the same lists as the definitions, this time into assignments, so a new row is reset
// without any change here. A global defined outside the lists has to be added by hand, as
// video_complete and MV_Indication are.
void resetGlobalsForNewProcess() {
#define ZEL_RESET_GLOBAL(type, name, start) name = start;
// The name is the array itself, not a pointer to it, so sizeof covers all its elements: for
// CheckJigsawCatagory, five ints.
#define ZEL_RESET_ARRAY(name, size) std::memset(name, 0, sizeof name);
// Only forgets the object. The registry does not own panels or hands, so nothing is deleted here.
#define ZEL_RESET_POINTER(type, name) name = nullptr;
    ZEL_READABLE_GLOBALS(ZEL_RESET_GLOBAL)
    ZEL_READABLE_ARRAYS(ZEL_RESET_ARRAY)
    ZEL_REGISTRY_POINTERS(ZEL_RESET_POINTER)
#undef ZEL_RESET_GLOBAL
#undef ZEL_RESET_ARRAY
#undef ZEL_RESET_POINTER
    video_complete.store(0);
    MV_Indication[0] = MV_Indication[1] = nullptr;
}

namespace {
// Pairs a name with a function that reads the variable at the time of the call, so a lookup gives
// the current value and not the one at start-up. Returning double lets int, bool and float share
// one signature; a true bool reads as 1.
struct ScalarGlobal {
    const char* name;
    double (*read)();
};
// The # turns the row's name into text, so the isSound row yields the string "isSound" and a
// lambda returning isSound. The lambda captures nothing, which is what lets it convert to a plain
// function pointer. The start value is not used.
#define ZEL_READ_GLOBAL(type, name, start) {#name, [] { return static_cast<double>(name); }},
// The atomic video_complete is not in the lists and is read through load, so it gets a handwritten
// entry at the end.
const ScalarGlobal kScalars[] = {
    ZEL_READABLE_GLOBALS(ZEL_READ_GLOBAL)
    {"video_complete", [] { return static_cast<double>(video_complete.load()); }},
};
#undef ZEL_READ_GLOBAL

// Describes an int array by its name, its first element and its length; the length is what
// readGlobal checks an index against.
struct ArrayGlobal {
    const char* name;
    // Points into the live array, so later writes are seen without rebuilding the table.
    const int* data;
    int size;
};
// Name and length come from the row that also defined the array, so the bounds check cannot drift
// from the real size.
#define ZEL_READ_ARRAY(name, size) {#name, name, size},
const ArrayGlobal kArrays[] = {ZEL_READABLE_ARRAYS(ZEL_READ_ARRAY)};
#undef ZEL_READ_ARRAY
} // namespace

// A name without a bracket is looked up among the scalars only, one with a bracket among the
// arrays only. So "Puzzle_Sequence" and "Total_Card[0]" both give false. Names must match exactly,
// including case, and value is left untouched on false. The name must not be null, since a
// std::string is built from it.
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
    // For "CheckCurrentLevel[2]" the bracket is at 17 and the size is 20, so the base is the first
    // 17 characters and the only digit is at 18. Empty brackets fail the next check, because
    // bracket + 2 then equals the size.
    std::string base = n.substr(0, bracket);
    // Only NAME[digits] is a valid element name.
    if (n.back() != ']' || bracket + 2 >= n.size()) return false;
    int index = 0;
    for (std::size_t i = bracket + 1; i + 1 < n.size(); ++i) {
        // The limit is tested before the next digit is added, so index never exceeds 1000 * 10 + 9
        // = 10009 and cannot overflow, however many digits the name has. Leading zeros are
        // accepted: "[02]" reads element 2.
        if (n[i] < '0' || n[i] > '9' || index > 1000) return false;
        index = index * 10 + (n[i] - '0');
    }
    for (const auto& a : kArrays)
        if (base == a.name) {
            // The last valid index is size - 1: CheckJigsawCatagory[4] can be read,
            // CheckJigsawCatagory[5] gives false.
            if (index < 0 || index >= a.size) return false;
            value = a.data[index];
            return true;
        }
    return false;
}

} // namespace game
