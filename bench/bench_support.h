// Shared set-up of the game benchmarks: the whole game in manifest mode, no drawing.
#pragma once

#include "harness/session.h"

namespace bench {

inline game::SessionOptions sessionOptions() {
    game::SessionOptions o;
    o.manifest = game::defaultManifestPath();
    // Minutes of records would measure the log, not the frame.
    o.keepLog = false;
    return o;
}

} // namespace bench
