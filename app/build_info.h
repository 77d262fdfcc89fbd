// What this build is, for the record that opens every event log.
#pragma once

namespace game {
// The commit the game was built from, with "-dirty" when the tree had changes; "unknown" when the
// build could not tell.
const char* buildId();
} // namespace game
