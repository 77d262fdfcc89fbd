// The one way the game is started on a platform: each platform (the device through JNI, the
// headless session, the desktop window) fills in a Platform with its parts, and boot wires the
// engine to them. A further platform (a video backend, a recorder) plugs in here.
#pragma once

#include "app/host.h"
#include "engine/audio.h"
#include "engine/ui/video_player.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct Platform {
    int frameWidth = 768;  // device pixels
    int frameHeight = 1024;
    // Asset pack folders, searched in order. None: the manifest stands in for the files.
    std::vector<std::filesystem::path> assetDirs;
    std::filesystem::path manifest;  // a .tsv file or a folder of them, read when set
    // Null: the engine keeps the calls in its log only, and nothing is heard.
    std::shared_ptr<zel::AudioBackend> audio;
    // Null: no host at all, every host call reports "missing".
    std::shared_ptr<HostBackend> host;
    // How a link (the store page) is opened; null: the engine's own, which only logs it.
    std::function<void(const std::string&)> urlOpener;
    std::filesystem::path storeFile;  // empty: the progress lasts as long as the process
    std::ostream* logSink = nullptr;  // the event log's JSON lines as they happen
    bool keepLog = true;              // keep the records for reading back
    // Set: every random source starts from it, so the same seed plays the same game.
    std::optional<std::uint32_t> seed;
    // How story videos play; null: the timing-only backend (lengths from the manifest, no pictures).
    std::shared_ptr<zel::ui::VideoBackend> video;
};

// Wires the engine's singletons (director and view, assets, audio, host, store, randomness, log)
// to `platform` and puts the game's state where a new process has it: the running scene, the
// globals and the bridge's registrations are gone; the store holds what its file holds. The launch
// (AppDelegate) comes after.
void boot(const Platform& platform);

// Ends a run: the scenes go, queued main-thread work is dropped, and the engine lets go of the
// platform's audio, host, link opener and log sink.
void shutdown();

} // namespace game
