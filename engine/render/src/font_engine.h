// TrueType text through FreeType: the metrics labels are sized by, and the rasters they are drawn
// from. Faces are found through the asset lookup; a font the pack lacks is drawn with a free
// stand-in face (DejaVu Sans from the system), with one debug line per font name.
#pragma once

#include "engine/draw.h"
#include "engine/sprite.h"

#include <pixman.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

namespace zel::render {

inline const char* const kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A label's text as premultiplied pixels, drawn `scale` raster pixels per node unit. `origin` is
// the node-space point of the raster's top-left corner.
struct TextRaster {
    pixman_image_t* image = nullptr;
    int width = 0, height = 0;
    float scale = 1;
    Vec2 origin;
    std::uint64_t lastUsed = 0;
    ~TextRaster();
};

class FontEngine : public FontMetrics {
public:
    FontEngine();
    ~FontEngine() override;
    FontEngine(const FontEngine&) = delete;
    FontEngine& operator=(const FontEngine&) = delete;

    Size measure(const std::string& fontFile, float fontSize, const std::string& utf8Text) override;

    // The text of `cmd` rasterised at `scale` raster pixels per node unit; null when there is
    // nothing to draw. Kept until `prune` finds it unused for a while.
    const TextRaster* raster(const TextCommand& cmd, float scale, std::uint64_t now);
    void prune(std::uint64_t now);

    // The face used for fonts the pack lacks (tests point it elsewhere).
    void setFallbackFont(std::filesystem::path file) { fallbackPath_ = std::move(file); }

private:
    struct Face {
        FT_FaceRec_* face = nullptr;
        std::unordered_map<std::uint32_t, int> advances;  // glyph index → font units
    };
    struct Line {
        std::vector<std::uint32_t> glyphs;
        std::vector<float> x;  // pen position of each glyph, in ems
        float width = 0;       // ems
    };

    Face* face(std::string_view fontFile);
    Face* openFace(const std::filesystem::path& path);
    std::vector<Line> layout(Face& f, std::string_view text);
    int advance(Face& f, std::uint32_t glyph);

    FT_LibraryRec_* library_ = nullptr;
    std::filesystem::path fallbackPath_ = kFallbackFont;
    std::unordered_map<std::string, Face*> byName_;                    // font file name → face (may be null)
    std::unordered_map<std::string, std::unique_ptr<Face>> byPath_;    // resolved path → face
    std::unordered_map<std::string, std::unique_ptr<TextRaster>> rasters_;
    std::unordered_set<std::string> reported_;  // font names whose stand-in was logged
};

} // namespace zel::render
