/*
 * Collects per-frame timings twice, once for the whole run and once under the frame's scene, and
 * turns either collection into a line of text. Adding a frame only appends and sums; sorting and
 * averaging wait until a report is asked for.
 */
#include "frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace window {

void FrameStats::addTo(Run& r, const FrameTimes& t, double sinceLastMs) {
    r.work.push_back(t.work());
    r.sum.logic += t.logic;
    r.sum.draw += t.draw;
    r.sum.scale += t.scale;
    r.sum.compose += t.compose;
    r.sum.present += t.present;
    // Leaving out zero gaps keeps the gap sum above zero whenever there are gaps, so the rate can
    // divide by it.
    if (sinceLastMs > 0) r.gaps.push_back(sinceLastMs);
}

void FrameStats::add(const std::string& scene, const FrameTimes& t, double sinceLastMs) {
    addTo(all_, t, sinceLastMs);
    auto [it, fresh] = byScene_.try_emplace(scene);
    // The map sorts by name, so first appearances are recorded here for the table.
    if (fresh) order_.push_back(scene);
    addTo(it->second, t, sinceLastMs);
}

// Needs at least one frame: the means divide by the count and the slowest is the last element.
std::string FrameStats::line(const Run& r, double budgetMs) {
    std::vector<double> w = r.work;
    std::sort(w.begin(), w.end());
    const auto n = static_cast<double>(w.size());
    double gapSum = 0;
    int late = 0;
    for (double g : r.gaps) {
        gapSum += g;
        // With a budget of 16 ms, a gap counts as late above 24 ms.
        late += g > budgetMs * 1.5 ? 1 : 0;
    }
    // The rate the frames came at: the gaps' count over their length, so the first frame (no gap
    // before it) does not count twice.
    const double fps = r.gaps.empty() ? 0.0 : 1000.0 * static_cast<double>(r.gaps.size()) / gapSum;
    double sum = 0;
    for (double v : w) sum += v;
    char buf[384];
    // The percentile index rounds down: 200 frames give sorted element 190, 10 frands give element
    // 9, the slowest.
    std::snprintf(buf, sizeof buf,
                  "%zu frames drawn, %.1f fps; work per frame %.2f ms mean (logic %.2f, drawing %.2f, scaling %.2f, "
                  "composing %.2f, presenting %.2f), %.2f ms 95th percentile, %.2f ms slowest; %d of %zu gaps over "
                  "1.5 frames",
                  w.size(), fps, sum / n, r.sum.logic / n, r.sum.draw / n, r.sum.scale / n, r.sum.compose / n,
                  r.sum.present / n, w[w.size() * 95 / 100], w.back(), late, r.gaps.size());
    return buf;
}

std::string FrameStats::summary(double budgetMs) const {
    if (all_.work.empty()) return "frame time: no frames drawn";
    return "frame time: " + line(all_, budgetMs);
}

std::string FrameStats::table(double budgetMs) const {
    std::string out;
    // A scene enters the order together with its first frame, so only the whole run can be empty.
    for (const std::string& scene : order_) out += "  " + scene + ": " + line(byScene_.at(scene), budgetMs) + '\n';
    out += "  all: " + (all_.work.empty() ? std::string("no frames drawn") : line(all_, budgetMs)) + '\n';
    return out;
}

} // namespace window
