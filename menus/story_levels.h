// The story: which activity screen each story level opens once its video has played.
#pragma once

#include <array>
#include <string_view>

namespace game {

inline constexpr int kStoryLevels = 8;

// Class names as registered by the activity screens; index = level − 1.
inline constexpr std::array<std::string_view, kStoryLevels> kStoryActivities{
    "Sorting_SuperMarket",  // 1 supermarket
    "card_view",            // 2 greeting card
    "SpaView",              // 3 spa
    "MackUpView",           // 4 makeup
    "dressupview",          // 5 dress-up
    "rangoli_color",        // 6 rangoli
    "Crackers_View",        // 7 firecrackers
    "GiftView",             // 8 gift wrapping
};

// The activity of story level `level`, empty when the level has none.
constexpr std::string_view storyActivity(int level) {
    return level >= 1 && level <= kStoryLevels ? kStoryActivities[static_cast<std::size_t>(level - 1)] : std::string_view();
}

} // namespace game
