// TrueType text through FreeType and HarfBuzz: the metrics labels are sized by, and the rasters
// they are drawn from. Faces are found through the asset lookup; a font the pack lacks is drawn
// with a free stand-in face (DejaVu Sans from the system), with one debug line per font name.
// Characters a face lacks fall back, run by run, to the first face of the fallback list that has
// them (system Noto faces for Devanagari, Arabic and CJK), and every run is shaped, so conjuncts
// and joining scripts come out as their readers write them.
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
struct hb_font_t;
struct hb_buffer_t;

namespace zel::render {

inline const char* const kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Faces the asset pack may carry for scripts a device lacks, tried first.
inline const char* const kPackScriptFallbacks[] = {"NotoSansDevanagari-Regular.ttf", "NotoSansArabic-Regular.ttf"};
// Then these, in this order, for characters the label's face lacks; missing files are skipped.
// Android keeps its system faces in /system/fonts.
inline const char* const kScriptFallbacks[] = {
    "/system/fonts/NotoSansDevanagari-Regular.otf",
    "/system/fonts/NotoSansDevanagari-VF.ttf",
    "/system/fonts/NotoNaskhArabic-Regular.ttf",
    "/system/fonts/NotoSansCJK-Regular.ttc",
    "/system/fonts/Roboto-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansTamil-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansGujarati-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansGurmukhi-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansTelugu-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansKannada-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMalayalam-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
};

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
    // The faces tried for characters a label's face lacks, in order (an asset pack may add its own).
    void setScriptFallbacks(std::vector<std::filesystem::path> files);

private:
    struct Face {
        FT_FaceRec_* face = nullptr;
        hb_font_t* shaper = nullptr;  // in font units
        ~Face();
    };
    struct Glyph {
        Face* face = nullptr;
        std::uint32_t index = 0;
        float x = 0, y = 0;  // pen position and raise, in ems
    };
    struct Line {
        std::vector<Glyph> glyphs;
        float width = 0;  // ems
    };

    Face* face(std::string_view fontFile);
    Face* openFace(const std::filesystem::path& path);
    // Shaped lines of `text` in `primary` and the fallbacks, kept per font and text.
    const std::vector<Line>& layout(Face& primary, std::string_view text);
    std::vector<Line> shapeLines(Face& primary, std::string_view text);
    Face* faceFor(Face& primary, Face* previous, std::uint32_t cp);
    const std::vector<Face*>& fallbackFaces();

    FT_LibraryRec_* library_ = nullptr;
    std::filesystem::path fallbackPath_ = kFallbackFont;
    std::vector<std::filesystem::path> scriptFallbackPaths_;
    std::vector<Face*> scriptFallbacks_;
    bool scriptFallbacksOpened_ = false;
    hb_buffer_t* buffer_ = nullptr;
    std::unordered_map<std::string, std::vector<Line>> layouts_;  // face address + text → lines
    std::unordered_map<std::string, Face*> byName_;                    // font file name → face (may be null)
    std::unordered_map<std::string, std::unique_ptr<Face>> byPath_;    // resolved path → face
    std::unordered_map<std::string, std::unique_ptr<TextRaster>> rasters_;
    std::unordered_set<std::string> reported_;  // font names whose stand-in was logged
};

} // namespace zel::render
