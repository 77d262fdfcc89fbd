// check_pack: checks an asset pack folder against the manifest and prints what is missing,
// unreadable, of the wrong kind, of another size or unused. Exit status 1 when the game would miss
// a file, 2 when the manifest itself cannot be read.
#include "engine/asset_check.h"
#include "engine/assets.h"
#include "engine/event_log.h"

#include <filesystem>
#include <iostream>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: check_pack [--manifest FOLDER_OR_TSV] [--errors-only] PACK_FOLDER\n"
                 "  --manifest      the manifest (default: assets/manifest under the current folder)\n"
                 "  --errors-only   leave out warnings (other sizes, extra files)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path manifest = "assets/manifest";
    std::filesystem::path pack;
    bool errorsOnly = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--manifest" && i + 1 < argc) {
            manifest = argv[++i];
        } else if (a == "--errors-only") {
            errorsOnly = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            return usage();
        } else if (pack.empty()) {
            pack = a;
        } else {
            return usage();
        }
    }
    if (pack.empty()) return usage();
    if (!std::filesystem::is_directory(pack)) {
        std::cerr << "check_pack: " << pack.string() << " is not a folder\n";
        return 2;
    }
    zel::Assets& assets = zel::Assets::instance();
    if (!assets.loadManifest(manifest) || assets.manifest().empty()) {
        std::cerr << "check_pack: cannot read the manifest " << manifest.string() << "\n";
        for (const auto& r : zel::EventLog::instance().records())
            if (r.ev == "log") std::cerr << "  " << r.str("text") << "\n";
        return 2;
    }
    zel::AssetCheckReport report = zel::checkAssetPack(pack, assets.manifest());
    if (errorsOnly) {
        // The summary still counts the warnings that were left out.
        for (const zel::AssetIssue& i : report.issues)
            if (i.isError()) std::cout << (i.problem == zel::AssetProblem::Missing ? "missing    " : i.problem == zel::AssetProblem::Unreadable ? "unreadable " : "wrong kind ")
                                       << i.name << ": " << i.detail << "\n";
        std::cout << report.summary() << "\n";
    } else {
        std::cout << report.text();
    }
    return report.exitStatus();
}
