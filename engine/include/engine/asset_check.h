// Checks an asset pack (a folder of files) against the manifest: what is missing, unreadable, of
// the wrong kind, of another size than the layout expects, or not used by the game at all.
#pragma once

#include "engine/assets.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel {

enum class AssetProblem {
    Missing,     // the game loads it and the pack lacks it
    Unreadable,  // present, but damaged, truncated or not loadable as its kind
    WrongKind,   // another kind of file than the manifest says (a JPEG where a PNG belongs)
    WrongSize,   // an image or video of another pixel size than the manifest's (layout and hit tests shift)
    Extra,       // in the pack, but nothing loads it
};

struct AssetIssue {
    AssetProblem problem;
    std::string name;    // file name inside the pack
    std::string detail;  // what was found, in words for an artist

    // Missing, unreadable and wrong-kind files break the game; the others are warnings.
    bool isError() const { return problem == AssetProblem::Missing || problem == AssetProblem::Unreadable || problem == AssetProblem::WrongKind; }
};

struct AssetCheckReport {
    std::vector<AssetIssue> issues;  // sorted by file name
    int checked = 0;                 // manifest entries looked at

    int count(AssetProblem p) const;
    bool ok() const;         // no errors
    int exitStatus() const { return ok() ? 0 : 1; }
    // "2041 files checked: 0 missing, 0 unreadable, 0 of the wrong kind, 2 of another size, 1 extra - OK"
    std::string summary() const;
    // One line per issue ("missing     Btn_Done.png: ..."), then the summary.
    std::string text() const;
};

// Files referenced by other files (a particle list's texture, an atlas's page images) count as
// loaded by the game. A file name with a path separator or ".." is never looked up outside `dir`.
AssetCheckReport checkAssetPack(const std::filesystem::path& dir,
                                const std::unordered_map<std::string, ManifestEntry>& manifest);

} // namespace zel
