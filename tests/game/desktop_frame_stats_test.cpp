// The window's frame times: the rate frames came at and where their time went, scene by scene.
#include "desktop/window/frame_stats.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using window::FrameStats;
using window::FrameTimes;

TEST(DesktopFrameStats, SplitsTheRunByScene) {
    FrameStats stats;
    const FrameTimes title{0.5, 2, 1, 0.25, 0.25};  // 4 ms of work
    const FrameTimes map{1, 6, 1, 0.5, 1.5};        // 10 ms
    stats.add("Title", title, 0);                   // the first frame has no gap before it
    stats.add("Title", title, 16);
    stats.add("Title", title, 16);
    stats.add("Map", map, 50);  // the map's first frame came late, after its loading
    stats.add("Map", map, 16);

    std::istringstream table(stats.table(1000.0 / 60));
    std::vector<std::string> lines;
    for (std::string line; std::getline(table, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    // In the order the scenes came, not by name; the rate is the gaps over their length.
    EXPECT_EQ(lines[0], "  Title: 3 frames drawn, 62.5 fps; work per frame 4.00 ms mean (logic 0.50, drawing 2.00, "
                        "scaling 1.00, composing 0.25, presenting 0.25), 4.00 ms 95th percentile, 4.00 ms slowest; "
                        "0 of 2 gaps over 1.5 frames");
    EXPECT_EQ(lines[1], "  Map: 2 frames drawn, 30.3 fps; work per frame 10.00 ms mean (logic 1.00, drawing 6.00, "
                        "scaling 1.00, composing 0.50, presenting 1.50), 10.00 ms 95th percentile, 10.00 ms slowest; "
                        "1 of 2 gaps over 1.5 frames");
    EXPECT_EQ(lines[2].rfind("  all: 5 frames drawn, 40.8 fps; work per frame 6.40 ms mean", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("1 of 4 gaps over 1.5 frames"), std::string::npos) << lines[2];
    EXPECT_EQ(stats.summary(1000.0 / 60).rfind("frame time: 5 frames drawn, 40.8 fps;", 0), 0u);
    EXPECT_EQ(FrameStats().summary(16), "frame time: no frames drawn");
}
