/*
 * Turns short UTF-8 strings into SDL textures with FreeType and copies them to the renderer's
 * current target. A string is decoded to code points, its glyphs are rendered and laid along one
 * baseline, and the blended result becomes one texture. Drawing and measuring share a cache keyed
 * by text, size and colour, so a repeated string costs one lookup and one copy. Without a usable
 * face, both return 0 and draw nothing.
 */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

namespace window {

namespace {

// The same stand-in faces the renderer falls back on (fonts-dejavu-core).
const char* const kFaces[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
};

// Decodes UTF-8; a broken sequence becomes U+FFFD rather than ending the text.
std::vector<char32_t> codepoints(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A stray continuation byte, or a lead byte whose sequence would run past the end, costs
        // one byte and yields one U+FFFD.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra bytes.
        // For C2 B7, 2 shifted left by 6 and joined with 0x37 gives U+00B7.
        char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a broken sequence only the lead byte is skipped, so C2 41 gives U+FFFD and then
        // the letter A.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

} // namespace

TextPainter::TextPainter(SDL_Renderer* renderer) : renderer_(renderer) {
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        return;
    }
    for (const char* file : kFaces)
        if (FT_New_Face(library_, file, 0, &face_) == 0) return;
    face_ = nullptr;
}

// The textures belong to a renderer this class does not own, so the painter must be destroyed
// before it. The face goes before the library that made it.
TextPainter::~TextPainter() {
    for (auto& [key, e] : cache_) SDL_DestroyTexture(e.texture);
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
}

TextPainter::Entry TextPainter::make(const std::string& text, int pixels, SDL_Color colour) {
    Entry e;
    if (!face_ || FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixels)) != 0) return e;
    // FreeType metrics are in 1/64 pixel. The descender is negative, so subtracting it adds the
    // part below the baseline: 1920 and -512 give an ascender of 30 and a height of 38.
    const int ascender = static_cast<int>(face_->size->metrics.ascender >> 6);
    const int height = static_cast<int>((face_->size->metrics.ascender - face_->size->metrics.descender) >> 6);

    struct Glyph {
        // A copy, because the next FT_Load_Char overwrites the face's single glyph slot.
        std::vector<std::uint8_t> coverage;
        int w, h, pitch, left, top, x;
    };
    std::vector<Glyph> glyphs;
    // Fractions add up here and are dropped only when a glyph is placed: advances of 672 (10.5
    // pixels) put glyphs at 0, 10 and 21.
    long pen = 0;  // 26.6
    for (char32_t cp : codepoints(text)) {
        if (FT_Load_Char(face_, cp, FT_LOAD_RENDER) != 0) continue;
        FT_GlyphSlot g = face_->glyph;
        Glyph out{{}, static_cast<int>(g->bitmap.width), static_cast<int>(g->bitmap.rows), g->bitmap.pitch,
                  g->bitmap_left, g->bitmap_top, static_cast<int>(pen >> 6)};
        if (g->bitmap.buffer && out.pitch > 0)
            out.coverage.assign(g->bitmap.buffer, g->bitmap.buffer + static_cast<std::size_t>(out.pitch) * out.h);
        glyphs.push_back(std::move(out));
        pen += g->advance.x;
    }
    e.w = std::max(1, static_cast<int>(pen >> 6) + 1);
    e.h = std::max(1, height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, e.w, e.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return e;
    SDL_FillRect(surface, nullptr, 0);
    auto* px = static_cast<std::uint32_t*>(surface->pixels);
    const int stride = surface->pitch / 4;
    const std::uint32_t rgb = (static_cast<std::uint32_t>(colour.r) << 16) | (static_cast<std::uint32_t>(colour.g) << 8) | colour.b;
    for (const Glyph& g : glyphs) {
        if (g.coverage.empty()) continue;
        for (int row = 0; row < g.h; ++row) {
            // Row 0 is the ascender line and the bitmap's top is measured up from the baseline, so
            // ascender 30 and top 22 start at row 8.
            const int y = ascender - g.top + row;
            if (y < 0 || y >= e.h) continue;
            for (int col = 0; col < g.w; ++col) {
                const int x = g.x + g.left + col;
                if (x < 0 || x >= e.w) continue;
                const unsigned cover = g.coverage[static_cast<std::size_t>(row * g.pitch + col)];
                std::uint32_t& dst = px[y * stride + x];
                // Overlapping glyph edges keep the stronger coverage rather than adding up.
                const unsigned a = std::max<unsigned>(dst >> 24, cover * colour.a / 255);
                // The colour stays unmultiplied, as SDL_BLENDMODE_BLEND expects; coverage 128 at
                // colour alpha 200 gives alpha 100.
                dst = (a << 24) | rgb;
            }
        }
    }
    e.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (e.texture) SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
    return e;
}

// The returned reference lasts only until a later call empties the cache, so use it before asking
// for another entry.
const TextPainter::Entry& TextPainter::entry(const std::string& text, int pixels, SDL_Color colour) {
    const std::uint32_t packed = (static_cast<std::uint32_t>(colour.r) << 24) | (static_cast<std::uint32_t>(colour.g) << 16) |
                                 (static_cast<std::uint32_t>(colour.b) << 8) | colour.a;
    Key key{text, pixels, packed};
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        // The countdown makes new texts every second; an unbounded cache would grow all session.
        if (cache_.size() > 256) {
            for (auto& [k, e] : cache_) SDL_DestroyTexture(e.texture);
            cache_.clear();
        }
        // A failed entry is cached too, so it is not retried until the cache is emptied.
        it = cache_.emplace(key, make(text, pixels, colour)).first;
    }
    return it->second;
}

int TextPainter::width(const std::string& text, int pixels) {
    if (!face_ || text.empty() || pixels <= 0) return 0;
    return entry(text, pixels, SDL_Color{255, 255, 255, 255}).w;
}

int TextPainter::draw(const std::string& text, int pixels, SDL_Color colour, int x, int y, Align align) {
    if (!face_ || text.empty() || pixels <= 0) return 0;
    const Entry& e = entry(text, pixels, colour);
    if (!e.texture) return 0;
    SDL_Rect dst{align == Align::Centre ? x - e.w / 2 : x, y, e.w, e.h};
    SDL_RenderCopy(renderer_, e.texture, nullptr, &dst);
    return e.w;
}

} // namespace window
