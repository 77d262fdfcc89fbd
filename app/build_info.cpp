/*
 * Supplies the build id, or "unknown" when no generated header defines it.
 */
#include "app/build_info.h"

#if __has_include("zelvora_build_id.h")
#include "zelvora_build_id.h"
#endif
#ifndef ZELVORA_BUILD_ID
#define ZELVORA_BUILD_ID "unknown"
#endif

namespace game {
const char* buildId() { return ZELVORA_BUILD_ID; }
} // namespace game
