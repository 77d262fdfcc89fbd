// Finding asset files by name. Files are looked up under search paths, the first path first; in
// manifest mode (tests, layout checks) a table of names and sizes stands in for the files.
#pragma once

#include "engine/math.h"

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel {

struct ManifestEntry {
    std::string name;
    std::string kind;      // image, frame, particle, skeleton, atlas, font, sound, music, video
    Size size;             // pixel size for images, 0 otherwise
    std::string screen;
    std::string description;
};

class Assets {
public:
    static Assets& instance();

    void addSearchPath(const std::filesystem::path& dir);
    void clearSearchPaths() { paths_.clear(); }
    const std::vector<std::filesystem::path>& searchPaths() const { return paths_; }

    // Loads a manifest: tab-separated lines of kind, name, width, height, screen, description;
    // '#' starts a comment line. A folder loads every .tsv file in it. Returns false (and logs which line) when the file is unreadable
    // or malformed; entries read before the bad line are kept.
    bool loadManifest(const std::filesystem::path& file);
    const ManifestEntry* manifestEntry(const std::string& name) const;
    const std::unordered_map<std::string, ManifestEntry>& manifest() const { return manifest_; }
    void addManifestEntry(ManifestEntry e);
    void clearManifest() { manifest_.clear(); }

    // In manifest mode a name exists when the manifest lists it and images take their size from
    // it; no file is opened.
    void setManifestMode(bool on) { manifestMode_ = on; }
    bool isManifestMode() const { return manifestMode_; }

    // A name with a path separator or ".." never leaves the search paths.
    std::optional<std::filesystem::path> fullPath(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Image size in pixels from the file's PNG header, or from the manifest in manifest mode.
    std::optional<Size> imageSize(const std::string& name) const;

    void reset();

private:
    std::vector<std::filesystem::path> paths_;
    std::unordered_map<std::string, ManifestEntry> manifest_;
    bool manifestMode_ = false;
};

// Reads width and height from a PNG file's header; nullopt when it is not a PNG.
std::optional<Size> readPngSize(const std::filesystem::path& file);

} // namespace zel
