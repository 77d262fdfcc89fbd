// Text for the window's own overlays (the simulated host's advertisements, prompts and notices),
// drawn with FreeType into SDL textures. The game's labels go through the software renderer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace window {

class TextPainter {
public:
    explicit TextPainter(SDL_Renderer* renderer);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // False when no face could be opened; then nothing is drawn and the overlays show no words.
    bool ready() const { return face_ != nullptr; }

    enum class Align { Left, Centre };
    // Draws UTF-8 `text` `pixels` high with its top at y; x is its left edge or its centre.
    // Returns the width drawn.
    int draw(const std::string& text, int pixels, SDL_Color colour, int x, int y, Align align = Align::Centre);
    // The width `text` would be drawn at, in output pixels.
    int width(const std::string& text, int pixels);

private:
    struct Key {
        std::string text;
        int pixels;
        std::uint32_t colour;
        bool operator<(const Key& o) const {
            return std::tie(text, pixels, colour) < std::tie(o.text, o.pixels, o.colour);
        }
    };
    struct Entry {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
    };
    Entry make(const std::string& text, int pixels, SDL_Color colour);
    const Entry& entry(const std::string& text, int pixels, SDL_Color colour);

    SDL_Renderer* renderer_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    std::map<Key, Entry> cache_;
};

} // namespace window
