// Saved-progress files of every odd kind: read, changed and written back, and the written file
// must read back to the same values.
#include "engine/store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Writes the input bytes to a store file, loads them, adds one integer, flushes, and loads the
// written file into a second store, aborting if the added value was lost.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("zelvora-store-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::filesystem::path file = dir / "store.txt";
    {
        // The inner block closes the stream, so the bytes are in the file before the store opens
        // it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    zel::KeyValueStore store;
    store.open(file);
    const auto keys = store.keys();
    store.setIntegerForKey("Level_2_open", 1);
    if (!store.flush()) return 0;
    store.openInMemory();
    zel::KeyValueStore reread;
    reread.open(file);
    // Two defaults expose a lost key: falling back gives -7, then -8, which differ and abort,
    // while a stored 5 gives 5 twice.
    for (const auto& key : keys)
        if (key != "Level_2_open" && reread.getIntegerForKey(key, -7) != reread.getIntegerForKey(key, -8)) std::abort();
    if (reread.getIntegerForKey("Level_2_open") != 1) std::abort();
    reread.openInMemory();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(entry.path(), ec);
    return 0;
}
