// Where the window's frames spend their time, scene by scene: the game's logic, the software
// renderer's drawing, scaling the frame to the window, composing the host on top and presenting.
// No SDL here, so the tests can feed it times of their own.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace window {

// One shown frame's work, in milliseconds.
struct FrameTimes {
    double logic = 0;    // the game's frames (one, or several when catching up), less their drawing
    double draw = 0;     // the software renderer drawing the frame that is shown
    double scale = 0;    // the frame scaled to the window's size and uploaded
    double compose = 0;  // the scaled frame and the host's overlays put into the back buffer
    double present = 0;  // the back buffer to the screen
    double work() const { return logic + draw + scale + compose + present; }
};

class FrameStats {
public:
    // `sinceLastMs`: from the previous present to this one (0 for the first frame shown). The
    // gap belongs to the scene shown at its end.
    void add(const std::string& scene, const FrameTimes& t, double sinceLastMs);

    // The whole run on one line, for the event log.
    std::string summary(double budgetMs) const;
    // A heading and one line per scene, in the order the scenes first came, for a person
    // measuring the window (--fps).
    std::string table(double budgetMs) const;

private:
    struct Run {
        std::vector<double> work, gaps;
        FrameTimes sum;
    };
    static void addTo(Run& r, const FrameTimes& t, double sinceLastMs);
    static std::string line(const Run& r, double budgetMs);

    Run all_;
    std::map<std::string, Run> byScene_;
    std::vector<std::string> order_;
};

} // namespace window
