// FreeType faces, text layout and label rasters.
#include "font_engine.h"

#include "engine/assets.h"
#include "engine/event_log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zel::render {

namespace {

// Rasters not drawn for this many frames are dropped (a counter label makes a new one a second).
constexpr std::uint64_t kRasterLifetime = 120;
// Enforced only by prune(), so more rasters than this can pile up between two calls of it.
constexpr std::size_t kMaxRasters = 512;
// In raster pixels, padding and shadow included. A label larger than this on either side is not
// drawn.
constexpr int kMaxRasterSide = 4096;

// Decodes UTF-8; a byte that does not start a valid sequence stands for U+FFFD.
std::vector<std::uint32_t> codePoints(std::string_view s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the length. A stray continuation byte matches no pattern
        // and gets 0, which fails below. For C3 A9, C3 gives length 2 and payload 3, then A9 adds
        // 0x29: (3 << 6) | 0x29 = 0xE9.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding picks up again at the next possible lead byte.
            // E2 82 at the end of the text becomes two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// Premultiplied ARGB of a straight colour at `coverage` (0..255).
std::uint32_t shade(const Color4B& c, unsigned coverage) {
    // Rounded to nearest: alpha 128 at coverage 128 gives (16384 + 127) / 255 = 64. A channel of
    // 255 then also becomes 64, so no channel exceeds its alpha, as premultiplied pixels require.
    const unsigned a = (c.a * coverage + 127) / 255;
    auto ch = [a](unsigned v) { return (v * a + 127) / 255; };
    return (a << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

std::uint32_t over(std::uint32_t top, std::uint32_t bottom) {
    const unsigned inv = 255 - (top >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned t = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
        // With premultiplied input t is at most the top's alpha and the scaled bottom at most
        // `inv`, so the sum fits. The clamp keeps other input from carrying into the next channel.
        out |= std::min(255u, t + (b * inv + 127) / 255) << shift;
    }
    return out;
}

} // namespace

TextRaster::~TextRaster() {
    if (image) pixman_image_unref(image);
}

// A null `library_` is the failure state that openFace() and raster() test. The fallbacks are only
// noted as paths here, and opened when a character first needs them.
FontEngine::FontEngine() {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        logDebug("FreeType could not start: labels are measured by estimate and not drawn");
    }
    buffer_ = hb_buffer_create();
    for (const char* path : kScriptFallbacks) scriptFallbackPaths_.emplace_back(path);
}

// The shaper holds its own reference to the FreeType face. Destroying it drops that one, and
// FT_Done_Face drops ours.
FontEngine::Face::~Face() {
    if (shaper) hb_font_destroy(shaper);
    if (face) FT_Done_Face(face);
}

// The faces in `byPath_` must go before the library, because FT_Done_FreeType frees every face
// still open and ~Face would then touch freed memory.
FontEngine::~FontEngine() {
    rasters_.clear();
    layouts_.clear();
    byPath_.clear();
    if (buffer_) hb_buffer_destroy(buffer_);
    if (library_) FT_Done_FreeType(library_);
}

// Cached layouts and rasters may have used faces from the old list, so both are dropped. `byPath_`
// stays: faces already open are reused and pointers to them remain valid.
void FontEngine::setScriptFallbacks(std::vector<std::filesystem::path> files) {
    scriptFallbackPaths_ = std::move(files);
    scriptFallbacks_.clear();
    scriptFallbacksOpened_ = false;
    layouts_.clear();
    rasters_.clear();
}

// Opened once, until setScriptFallbacks() resets the flag. The order matters, as faceFor() takes
// the first face that has the character: the pack's faces come first, then the given paths. Files
// that are missing or unreadable are left out.
const std::vector<FontEngine::Face*>& FontEngine::fallbackFaces() {
    if (!scriptFallbacksOpened_) {
        scriptFallbacksOpened_ = true;
        for (const char* name : kPackScriptFallbacks)
            if (auto path = Assets::instance().fullPath(name))
                if (Face* f = openFace(*path)) scriptFallbacks_.push_back(f);
        std::error_code ec;
        for (const auto& path : scriptFallbackPaths_)
            if (std::filesystem::exists(path, ec))
                if (Face* f = openFace(path)) scriptFallbacks_.push_back(f);
    }
    return scriptFallbacks_;
}

// Failures are remembered too, as a null entry, so a bad file is tried once. `byPath_` owns the
// face, and callers may keep the raw pointer for as long as the engine lives.
FontEngine::Face* FontEngine::openFace(const std::filesystem::path& path) {
    const std::string key = path.string();
    if (auto it = byPath_.find(key); it != byPath_.end()) return it->second.get();
    std::unique_ptr<Face> f;
    FT_Face face = nullptr;
    if (library_ && FT_New_Face(library_, key.c_str(), 0, &face) == 0) {
        // Bitmap-only faces are refused: everything later divides by units_per_EM and scales
        // outlines.
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
            f = std::make_unique<Face>();
            f->face = face;
            // Shaping in font units: positions then scale to any size without rounding.
            f->shaper = hb_ft_font_create_referenced(face);
            // Metrics are read from the font's own tables and not through the FreeType face, whose
            // size raster() changes as it draws.
            hb_ot_font_set_funcs(f->shaper);
            hb_font_set_scale(f->shaper, face->units_per_EM, face->units_per_EM);
        } else {
            FT_Done_Face(face);
        }
    }
    Face* raw = f.get();
    byPath_[key] = std::move(f);
    return raw;
}

FontEngine::Face* FontEngine::face(std::string_view fontFile) {
    const std::string name(fontFile);
    const auto path = Assets::instance().fullPath(name);
    if (path)
        if (Face* f = openFace(*path)) return f;
    Face* fallback = openFace(fallbackPath_);
    // The insert succeeds once per name, so a label measured every frame logs its font a single
    // time.
    if (reported_.insert(name).second) {
        const std::string standIn = fallbackPath_.filename().string();
        if (!fallback)
            logDebug("font " + name + ": neither it nor the stand-in face " + fallbackPath_.string() + " can be read");
        else if (path)
            logDebug("font " + name + " could not be read; drawing it with " + standIn);
        else if (Assets::instance().exists(name))
            logDebug("font " + name + " has no file in the asset pack; drawing it with " + standIn);
        // A font unknown to the pack was already reported when its label was made.
    }
    return fallback;
}

// Marks, joiners and variation selectors belong to the character before them: splitting them
// off into another face would break the cluster a reader sees as one letter.
bool clingsToPrevious(std::uint32_t cp) {
    if (cp == 0x200C || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F)) return true;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT: return true;
    default: return false;
    }
}

// Spaces and punctuation stay with the run they sit in when its face has them, so a name of two
// Arabic words is one run (shaped and ordered as one) rather than three.
bool isNeutral(std::uint32_t cp) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), cp)) {
    case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
    case HB_UNICODE_GENERAL_CATEGORY_OTHER_PUNCTUATION:
    case HB_UNICODE_GENERAL_CATEGORY_DASH_PUNCTUATION: return true;
    default: return false;
    }
}

// `previous` is the face of the run in progress, null at the start of a line, where a mark has
// nothing to cling to and is looked up like any other character. Between two Arabic words a space
// stays with the Arabic face if that has one, but a Latin letter after them returns to the primary
// face.
FontEngine::Face* FontEngine::faceFor(Face& primary, Face* previous, std::uint32_t cp) {
    if (previous && clingsToPrevious(cp)) return previous;
    if (previous && previous != &primary && isNeutral(cp) && FT_Get_Char_Index(previous->face, cp)) return previous;
    if (FT_Get_Char_Index(primary.face, cp)) return &primary;
    for (Face* f : fallbackFaces())
        if (FT_Get_Char_Index(f->face, cp)) return f;
    return &primary;  // its missing-glyph box, as any text tool shows
}

// Positions and widths are in ems, so one layout serves every font size. There is at least one
// line, even for empty text, and text ending in a newline has an empty last line.
std::vector<FontEngine::Line> FontEngine::shapeLines(Face& primary, std::string_view text) {
    std::vector<Line> lines(1);
    const std::vector<std::uint32_t> cps = codePoints(text);
    float pen = 0;
    auto shapeRun = [&](Face* f, std::size_t from, std::size_t to) {
        // Also covers a null face: `runFace` is null only while the run is still empty.
        if (from >= to) return;
        hb_buffer_clear_contents(buffer_);
        // The whole text is passed with the run's range, so the shaper sees the characters on
        // either side of it, which decide how letters join at a run's edges.
        hb_buffer_add_codepoints(buffer_, cps.data(), static_cast<int>(cps.size()), static_cast<unsigned>(from),
                                 static_cast<int>(to - from));
        // Clearing the buffer also reset script and direction, so each run gets its own guess from
        // its characters.
        hb_buffer_guess_segment_properties(buffer_);
        hb_shape(f->shaper, buffer_, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer_, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer_, &count);
        const float em = static_cast<float>(f->face->units_per_EM);
        for (unsigned i = 0; i < count; ++i) {
            // After shaping, `codepoint` holds a glyph index in face `f`, no longer a character,
            // so it is meaningless without that face.
            lines.back().glyphs.push_back(Glyph{f, info[i].codepoint, pen + static_cast<float>(pos[i].x_offset) / em,
                                                static_cast<float>(pos[i].y_offset) / em});
            pen += static_cast<float>(pos[i].x_advance) / em;
        }
    };
    std::size_t runStart = 0;
    Face* runFace = nullptr;
    // Runs one past the end so that the last run is shaped by the same branch as a line break.
    for (std::size_t i = 0; i <= cps.size(); ++i) {
        const bool end = i == cps.size();
        if (end || cps[i] == '\n' || cps[i] == '\r') {
            shapeRun(runFace, runStart, i);
            runFace = nullptr;
            runStart = i + 1;
            // A carriage return ends the run but not the line, and is never shaped. "a\r\nb"
            // therefore makes two lines, not three.
            if (!end && cps[i] == '\n') {
                lines.back().width = pen;
                lines.emplace_back();
                pen = 0;
            }
            continue;
        }
        Face* f = faceFor(primary, runFace, cps[i]);
        if (f != runFace) {
            shapeRun(runFace, runStart, i);
            runFace = f;
            runStart = i;
        }
    }
    lines.back().width = pen;
    return lines;
}

const std::vector<FontEngine::Line>& FontEngine::layout(Face& primary, std::string_view text) {
    // The face's address is a fixed number of bytes, so no separator is needed before the text. It
    // can serve as a key because faces are not closed while the engine lives.
    std::string key(reinterpret_cast<const char*>(&primary), sizeof(Face*));
    key.append(text);
    if (auto it = layouts_.find(key); it != layouts_.end()) return it->second;
    // Counters and names change now and then; an unbounded cache would grow with every value.
    if (layouts_.size() > 1024) layouts_.clear();
    // The reference lasts until the cache is next emptied, which a later layout() call may do, so
    // it must not be kept across one.
    return layouts_.emplace(std::move(key), shapeLines(primary, text)).first->second;
}

Size FontEngine::measure(const std::string& fontFile, float fontSize, const std::string& text) {
    if (text.empty()) return {0, 0};
    Face* f = face(fontFile);
    if (!f) {
        // The same proportions the engine estimates with, so layout still works without faces.
        std::size_t lines = 1, longest = 0, current = 0;
        for (std::uint32_t cp : codePoints(text)) {
            if (cp == '\n') {
                longest = std::max(longest, current);
                current = 0;
                ++lines;
            } else {
                ++current;
            }
        }
        longest = std::max(longest, current);
        return {0.6f * fontSize * static_cast<float>(longest), 1.2f * fontSize * static_cast<float>(lines)};
    }
    float widest = 0;
    const auto& lines = layout(*f, text);
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const float lineHeight = static_cast<float>(f->face->height) / static_cast<float>(f->face->units_per_EM);
    return {widest * fontSize, lineHeight * fontSize * static_cast<float>(lines.size())};
}

// The result belongs to `rasters_` and is good until prune() or setScriptFallbacks() drops it.
// Null means nothing to draw: no text, no face, or a raster too large or not allocated.
const TextRaster* FontEngine::raster(const TextCommand& cmd, float scale, std::uint64_t now) {
    if (cmd.text.empty() || cmd.fontSize <= 0 || !library_) return nullptr;
    Face* f = face(cmd.fontFile);
    if (!f) return nullptr;

    const float px = cmd.fontSize * scale;  // raster pixels per em
    std::string key;
    key.reserve(cmd.text.size() + cmd.fontFile.size() + 64);
    key.append(cmd.fontFile).append("|");
    char buf[160];
    // Everything that changes the pixels must be in the key. Numbers are rounded, so sizes 24.0001
    // and 24.0002 share a raster. The text goes last because it may itself contain the separator.
    std::snprintf(buf, sizeof buf, "%.3f|%.3f|%.2f|%.2f|%d|%08x|%d|%08x|%.2f|%.2f|", cmd.fontSize, scale, cmd.box.width,
                  cmd.box.height, cmd.bold ? 1 : 0,
                  static_cast<unsigned>(cmd.textColor.r << 24 | cmd.textColor.g << 16 | cmd.textColor.b << 8 | cmd.textColor.a),
                  cmd.shadow ? 1 : 0,
                  static_cast<unsigned>(cmd.shadowColor.r << 24 | cmd.shadowColor.g << 16 | cmd.shadowColor.b << 8 |
                                        cmd.shadowColor.a),
                  cmd.shadowOffset.width, cmd.shadowOffset.height);
    key.append(buf).append(cmd.text);
    if (auto it = rasters_.find(key); it != rasters_.end()) {
        it->second->lastUsed = now;
        // An entry without an image records a label refused for its size.
        return it->second->image ? it->second.get() : nullptr;
    }

    FT_Face face = f->face;
    const float em = static_cast<float>(face->units_per_EM);
    const float ascent = static_cast<float>(face->ascender) / em * px;
    const float lineHeight = static_cast<float>(face->height) / em * px;
    const auto& lines = layout(*f, cmd.text);

    // Room around the box for glyphs that overhang their advance, emboldening and the shadow.
    const int pad = static_cast<int>(std::ceil(px * 0.2f)) + 2;
    const float sx = cmd.shadow ? cmd.shadowOffset.width * scale : 0;
    const float sy = cmd.shadow ? -cmd.shadowOffset.height * scale : 0;  // raster rows go down
    // A shadow to the left or upwards pushes the box's corner inwards; one to the right or
    // downwards only widens the far side. With pad 7, sx = -2 gives left 9, while sx = 2 gives
    // left 7 and a width 2 greater.
    const int left = pad + static_cast<int>(std::ceil(std::max(0.0f, -sx)));
    const int top = pad + static_cast<int>(std::ceil(std::max(0.0f, -sy)));
    const int width = left + static_cast<int>(std::ceil(cmd.box.width * scale + std::max(0.0f, sx))) + pad;
    const int height = top + static_cast<int>(std::ceil(cmd.box.height * scale + std::max(0.0f, sy))) + pad;

    auto entry = std::make_unique<TextRaster>();
    entry->lastUsed = now;
    if (width > kMaxRasterSide || height > kMaxRasterSide || width <= 0 || height <= 0) {
        // Kept without an image, so the next frames find the refusal by its key.
        rasters_.emplace(std::move(key), std::move(entry));
        return nullptr;
    }

    // Text and shadow are both coloured from this one mask. Gathering coverage first also means
    // that overlapping glyphs of a translucent label do not blend over each other.
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    // In 1/64 pixel: 24 pixels per em gives 64, one whole pixel.
    const FT_Pos strength = cmd.bold ? static_cast<FT_Pos>(std::lround(px * 64 / 24)) : 0;
    Face* sized = nullptr;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const float baseline = static_cast<float>(top) + ascent + static_cast<float>(li) * lineHeight;
        // Centres each line in the box. A line wider than the box starts left of it, and the
        // bounds tests below cut what leaves the raster.
        const float x0 = static_cast<float>(left) + (cmd.box.width * scale - line.width * px) / 2;
        for (const Glyph& glyph : line.glyphs) {
            FT_Face gf = glyph.face->face;
            if (glyph.face != sized) {
                // Faces are shared with other labels, so the shift must not stay set on one that
                // is left behind.
                if (sized) FT_Set_Transform(sized->face, nullptr, nullptr);
                // At 72 dpi a point is a pixel, so this is `px` in 1/64 units.
                FT_Set_Char_Size(gf, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72);
                sized = glyph.face;
            }
            const float penX = x0 + glyph.x * px;
            // The fraction of a pixel goes into the outline and the whole part into the bitmap's
            // position. Floor keeps the fraction positive: a pen at -0.25 becomes -1 and 48/64.
            const float whole = std::floor(penX);
            FT_Vector delta{static_cast<FT_Pos>(std::lround((penX - whole) * 64)), 0};
            FT_Set_Transform(gf, nullptr, &delta);
            // Unhinted outlines match the unrounded advances used in layout, and embedded bitmaps
            // could be neither shifted nor emboldened. A glyph that fails is skipped without
            // moving the others.
            if (FT_Load_Glyph(gf, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            FT_GlyphSlot slot = gf->glyph;
            // Synthetic bold: the outline grows about itself, so the pen positions stay.
            if (strength && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, strength);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& bm = slot->bitmap;
            const int bx = static_cast<int>(whole) + slot->bitmap_left;
            // glyph.y and bitmap_top both count upwards while rows go down, hence the
            // subtractions. Height is rounded to a whole pixel; only the horizontal position keeps
            // its fraction.
            const int by = static_cast<int>(std::lround(baseline - glyph.y * px)) - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int y = by + static_cast<int>(r);
                if (y < 0 || y >= height) continue;
                const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
                std::uint8_t* dst = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int x = bx + static_cast<int>(c);
                    if (x < 0 || x >= width) continue;
                    // Saturates, because neighbouring glyphs may overlap.
                    dst[x] = static_cast<std::uint8_t>(std::min(255, dst[x] + src[c]));
                }
            }
        }
    }
    if (sized) FT_Set_Transform(sized->face, nullptr, nullptr);

    pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, width * 4);
    // Unlike an oversized label this is not remembered, so the next draw tries again.
    if (!img) return nullptr;
    auto* out = reinterpret_cast<std::uint32_t*>(pixman_image_get_data(img));
    // Whole pixels, so the shadow can be read straight from the mask: with shX = 2, column 10
    // takes its shadow from column 8.
    const int shX = static_cast<int>(std::lround(sx)), shY = static_cast<int>(std::lround(sy));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
            std::uint32_t p = shade(cmd.textColor, coverage[i]);
            if (cmd.shadow) {
                const int ox = x - shX, oy = y - shY;
                if (ox >= 0 && oy >= 0 && ox < width && oy < height) {
                    const unsigned c = coverage[static_cast<std::size_t>(oy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(ox)];
                    if (c) p = over(p, shade(cmd.shadowColor, c));
                }
            }
            out[i] = p;
        }
    }
    entry->image = img;
    entry->width = width;
    entry->height = height;
    entry->scale = scale;
    // The raster's top left corner in the label's own units, y upwards from the bottom of the box.
    // For a box 20 high with left and top 7 at scale 2 it is (-3.5, 23.5).
    entry->origin = {-static_cast<float>(left) / scale, cmd.box.height + static_cast<float>(top) / scale};
    const TextRaster* result = entry.get();
    rasters_.emplace(std::move(key), std::move(entry));
    return result;
}

void FontEngine::prune(std::uint64_t now) {
    // A small cache is left alone, however old its entries are.
    if (rasters_.size() <= 16) return;
    // The ages are unsigned, so `now` must never be less than a raster's `lastUsed`; otherwise the
    // difference wraps and the raster is dropped.
    std::erase_if(rasters_, [&](const auto& kv) { return now - kv.second->lastUsed > kRasterLifetime; });
    if (rasters_.size() > kMaxRasters) {
        // Still too many in use at once: keep the most recently drawn.
        std::vector<std::pair<std::uint64_t, std::string>> ages;
        for (const auto& [k, r] : rasters_) ages.emplace_back(r->lastUsed, k);
        std::sort(ages.begin(), ages.end());
        // Oldest first: of 600 rasters the first 88 go and 512 stay.
        for (std::size_t i = 0; i + kMaxRasters < ages.size(); ++i) rasters_.erase(ages[i].second);
    }
}

} // namespace zel::render
