// FreeType faces, text layout and label rasters.
#include "font_engine.h"

#include "engine/assets.h"
#include "engine/event_log.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zel::render {

namespace {

// Rasters not drawn for this many frames are dropped (a counter label makes a new one a second).
constexpr std::uint64_t kRasterLifetime = 120;
constexpr std::size_t kMaxRasters = 512;
constexpr int kMaxRasterSide = 4096;

// Decodes UTF-8; a byte that does not start a valid sequence stands for U+FFFD.
std::vector<std::uint32_t> codePoints(std::string_view s) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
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
    const unsigned a = (c.a * coverage + 127) / 255;
    auto ch = [a](unsigned v) { return (v * a + 127) / 255; };
    return (a << 24) | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
}

std::uint32_t over(std::uint32_t top, std::uint32_t bottom) {
    const unsigned inv = 255 - (top >> 24);
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned t = (top >> shift) & 0xFF, b = (bottom >> shift) & 0xFF;
        out |= std::min(255u, t + (b * inv + 127) / 255) << shift;
    }
    return out;
}

} // namespace

TextRaster::~TextRaster() {
    if (image) pixman_image_unref(image);
}

FontEngine::FontEngine() {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        logDebug("FreeType could not start: labels are measured by estimate and not drawn");
    }
}

FontEngine::~FontEngine() {
    rasters_.clear();
    for (auto& [path, f] : byPath_)
        if (f && f->face) FT_Done_Face(f->face);
    byPath_.clear();
    if (library_) FT_Done_FreeType(library_);
}

FontEngine::Face* FontEngine::openFace(const std::filesystem::path& path) {
    const std::string key = path.string();
    if (auto it = byPath_.find(key); it != byPath_.end()) return it->second.get();
    std::unique_ptr<Face> f;
    FT_Face face = nullptr;
    if (library_ && FT_New_Face(library_, key.c_str(), 0, &face) == 0) {
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
            f = std::make_unique<Face>();
            f->face = face;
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

int FontEngine::advance(Face& f, std::uint32_t glyph) {
    if (auto it = f.advances.find(glyph); it != f.advances.end()) return it->second;
    int units = 0;
    if (FT_Load_Glyph(f.face, glyph, FT_LOAD_NO_SCALE) == 0) units = static_cast<int>(f.face->glyph->advance.x);
    f.advances.emplace(glyph, units);
    return units;
}

std::vector<FontEngine::Line> FontEngine::layout(Face& f, std::string_view text) {
    std::vector<Line> lines(1);
    const float em = static_cast<float>(f.face->units_per_EM);
    std::uint32_t previous = 0;
    float pen = 0;
    for (std::uint32_t cp : codePoints(text)) {
        if (cp == '\n') {
            lines.back().width = pen;
            lines.emplace_back();
            pen = 0;
            previous = 0;
            continue;
        }
        if (cp == '\r') continue;
        const std::uint32_t glyph = FT_Get_Char_Index(f.face, cp);
        if (previous && glyph && FT_HAS_KERNING(f.face)) {
            FT_Vector k{};
            if (FT_Get_Kerning(f.face, previous, glyph, FT_KERNING_UNSCALED, &k) == 0)
                pen += static_cast<float>(k.x) / em;
        }
        lines.back().glyphs.push_back(glyph);
        lines.back().x.push_back(pen);
        pen += static_cast<float>(advance(f, glyph)) / em;
        previous = glyph;
    }
    lines.back().width = pen;
    return lines;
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
    auto lines = layout(*f, text);
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const float lineHeight = static_cast<float>(f->face->height) / static_cast<float>(f->face->units_per_EM);
    return {widest * fontSize, lineHeight * fontSize * static_cast<float>(lines.size())};
}

const TextRaster* FontEngine::raster(const TextCommand& cmd, float scale, std::uint64_t now) {
    if (cmd.text.empty() || cmd.fontSize <= 0 || !library_) return nullptr;
    Face* f = face(cmd.fontFile);
    if (!f) return nullptr;

    const float px = cmd.fontSize * scale;  // raster pixels per em
    std::string key;
    key.reserve(cmd.text.size() + cmd.fontFile.size() + 64);
    key.append(cmd.fontFile).append("|");
    char buf[160];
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
        return it->second->image ? it->second.get() : nullptr;
    }

    FT_Face face = f->face;
    const float em = static_cast<float>(face->units_per_EM);
    const float ascent = static_cast<float>(face->ascender) / em * px;
    const float lineHeight = static_cast<float>(face->height) / em * px;
    const auto lines = layout(*f, cmd.text);

    // Room around the box for glyphs that overhang their advance, emboldening and the shadow.
    const int pad = static_cast<int>(std::ceil(px * 0.2f)) + 2;
    const float sx = cmd.shadow ? cmd.shadowOffset.width * scale : 0;
    const float sy = cmd.shadow ? -cmd.shadowOffset.height * scale : 0;  // raster rows go down
    const int left = pad + static_cast<int>(std::ceil(std::max(0.0f, -sx)));
    const int top = pad + static_cast<int>(std::ceil(std::max(0.0f, -sy)));
    const int width = left + static_cast<int>(std::ceil(cmd.box.width * scale + std::max(0.0f, sx))) + pad;
    const int height = top + static_cast<int>(std::ceil(cmd.box.height * scale + std::max(0.0f, sy))) + pad;

    auto entry = std::make_unique<TextRaster>();
    entry->lastUsed = now;
    if (width > kMaxRasterSide || height > kMaxRasterSide || width <= 0 || height <= 0) {
        rasters_.emplace(std::move(key), std::move(entry));
        return nullptr;
    }

    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72);
    const FT_Pos strength = cmd.bold ? static_cast<FT_Pos>(std::lround(px * 64 / 24)) : 0;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        const float baseline = static_cast<float>(top) + ascent + static_cast<float>(li) * lineHeight;
        const float x0 = static_cast<float>(left) + (cmd.box.width * scale - line.width * px) / 2;
        for (std::size_t g = 0; g < line.glyphs.size(); ++g) {
            const float penX = x0 + line.x[g] * px;
            const float whole = std::floor(penX);
            FT_Vector delta{static_cast<FT_Pos>(std::lround((penX - whole) * 64)), 0};
            FT_Set_Transform(face, nullptr, &delta);
            if (FT_Load_Glyph(face, line.glyphs[g], FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) continue;
            FT_GlyphSlot slot = face->glyph;
            // Synthetic bold: the outline grows about itself, so the pen positions stay.
            if (strength && slot->format == FT_GLYPH_FORMAT_OUTLINE) FT_Outline_Embolden(&slot->outline, strength);
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
            const FT_Bitmap& bm = slot->bitmap;
            const int bx = static_cast<int>(whole) + slot->bitmap_left;
            const int by = static_cast<int>(std::lround(baseline)) - slot->bitmap_top;
            for (unsigned r = 0; r < bm.rows; ++r) {
                const int y = by + static_cast<int>(r);
                if (y < 0 || y >= height) continue;
                const unsigned char* src = bm.buffer + static_cast<std::ptrdiff_t>(r) * bm.pitch;
                std::uint8_t* dst = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (unsigned c = 0; c < bm.width; ++c) {
                    const int x = bx + static_cast<int>(c);
                    if (x < 0 || x >= width) continue;
                    dst[x] = static_cast<std::uint8_t>(std::min(255, dst[x] + src[c]));
                }
            }
        }
    }
    FT_Set_Transform(face, nullptr, nullptr);

    pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, nullptr, width * 4);
    if (!img) return nullptr;
    auto* out = reinterpret_cast<std::uint32_t*>(pixman_image_get_data(img));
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
    entry->origin = {-static_cast<float>(left) / scale, cmd.box.height + static_cast<float>(top) / scale};
    const TextRaster* result = entry.get();
    rasters_.emplace(std::move(key), std::move(entry));
    return result;
}

void FontEngine::prune(std::uint64_t now) {
    if (rasters_.size() <= 16) return;
    std::erase_if(rasters_, [&](const auto& kv) { return now - kv.second->lastUsed > kRasterLifetime; });
    if (rasters_.size() > kMaxRasters) {
        // Still too many in use at once: keep the most recently drawn.
        std::vector<std::pair<std::uint64_t, std::string>> ages;
        for (const auto& [k, r] : rasters_) ages.emplace_back(r->lastUsed, k);
        std::sort(ages.begin(), ages.end());
        for (std::size_t i = 0; i + kMaxRasters < ages.size(); ++i) rasters_.erase(ages[i].second);
    }
}

} // namespace zel::render
