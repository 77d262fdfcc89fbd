/*
 * Answers whether an asset exists, where it lies and how large it is. In manifest mode existence
 * and size come from the loaded table alone, without touching the disk. Otherwise a name is looked
 * up in the search folders and the size is read from the PNG header. Folders, table and mode
 * belong to one shared instance and last until reset().
 */
#include "engine/assets.h"

#include "engine/event_log.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace zel {

Assets& Assets::instance() {
    static Assets a;
    return a;
}

void Assets::addSearchPath(const std::filesystem::path& dir) { paths_.push_back(dir); }

void Assets::addManifestEntry(ManifestEntry e) {
    // The key is copied before the entry is moved from. An entry with a known name replaces the
    // older one.
    std::string key = e.name;
    manifest_[key] = std::move(e);
}

// Gives nullptr for an unknown name. The pointer leads into the table, so it must not be kept
// across reset().
const ManifestEntry* Assets::manifestEntry(const std::string& name) const {
    auto it = manifest_.find(name);
    return it == manifest_.end() ? nullptr : &it->second;
}

// Empty columns are kept, so positions stay fixed: two tabs in a row give an empty field between
// them, and a tab at the end gives an empty last one.
static std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '\t') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool Assets::loadManifest(const std::filesystem::path& file) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        // One file per screen or area; read in name order so a later file can refine an earlier one.
        std::vector<std::filesystem::path> parts;
        // Only .tsv files directly in the folder are taken. A folder without any counts as loaded.
        for (const auto& entry : std::filesystem::directory_iterator(file, ec))
            if (entry.path().extension() == ".tsv") parts.push_back(entry.path());
        std::sort(parts.begin(), parts.end());
        bool ok = true;
        // The call stands on the left of && so that the remaining files are still loaded after one
        // has failed.
        for (const auto& part : parts) ok = loadManifest(part) && ok;
        return ok;
    }
    std::ifstream in(file);
    if (!in) {
        logDebug("asset manifest not readable: " + file.string());
        return false;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Removes the carriage return that files with Windows line ends leave behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto cols = splitTabs(line);
        // A bad line ends the reading, but entries from the lines before it stay in the table.
        if (cols.size() < 4) {
            logDebug("asset manifest " + file.string() + ":" + std::to_string(lineNo) + ": expected kind, name, width, height");
            return false;
        }
        ManifestEntry e;
        e.kind = cols[0];
        e.name = cols[1];
        try {
            // stof throws both for text that is not a number and for values out of range; either
            // one rejects the file.
            e.size = {std::stof(cols[2]), std::stof(cols[3])};
        } catch (...) {
            logDebug("asset manifest " + file.string() + ":" + std::to_string(lineNo) + ": bad size");
            return false;
        }
        if (cols.size() > 4) e.screen = cols[4];
        if (cols.size() > 5) e.description = cols[5];
        addManifestEntry(std::move(e));
    }
    return true;
}

std::optional<std::filesystem::path> Assets::fullPath(const std::string& name) const {
    if (name.empty()) return std::nullopt;
    std::filesystem::path rel(name);
    // Asset names are plain names from the game's tables; anything that could climb out of the
    // pack is refused rather than resolved.
    if (rel.is_absolute()) return std::nullopt;
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    // The folders are tried in the order they were added, and the first one holding the file wins.
    // This looks on the disk in manifest mode too.
    for (const auto& dir : paths_) {
        std::error_code ec;
        auto p = dir / rel;
        if (std::filesystem::is_regular_file(p, ec)) return p;
    }
    return std::nullopt;
}

bool Assets::exists(const std::string& name) const {
    if (manifestMode_) return manifestEntry(name) != nullptr;
    return fullPath(name).has_value();
}

std::optional<Size> Assets::imageSize(const std::string& name) const {
    if (manifestMode_) {
        const ManifestEntry* e = manifestEntry(name);
        if (!e) return std::nullopt;
        return e->size;
    }
    auto p = fullPath(name);
    if (!p) return std::nullopt;
    return readPngSize(*p);
}

void Assets::reset() {
    paths_.clear();
    manifest_.clear();
    manifestMode_ = false;
}

std::optional<Size> readPngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24];
    // 24 bytes cover the signature, the length and type of the first chunk, and the width and
    // height. A shorter file fails the read.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return std::nullopt;
    static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (h[i] != sig[i]) return std::nullopt;
    if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R') return std::nullopt;
    auto be32 = [&](int o) {
        return (std::uint32_t(h[o]) << 24) | (std::uint32_t(h[o + 1]) << 16) | (std::uint32_t(h[o + 2]) << 8) | h[o + 3];
    };
    // Width is at byte 16 and height at byte 20. No checksum is tested here, unlike in the pack
    // check.
    return Size(static_cast<float>(be32(16)), static_cast<float>(be32(20)));
}

} // namespace zel
