// Sprites, labels and particle system nodes.
#include "engine/sprite.h"

#include "engine/assets.h"
#include "engine/event_log.h"

#include <algorithm>

namespace zel {

TextureCache& TextureCache::instance() {
    static TextureCache c;
    return c;
}

// Entries are keyed by the exact string passed in, and a first request builds the Texture that
// later callers share. Failed loads are stored as well, with `missing` set, so each bad name is
// checked and logged on its first request only, and callers get a usable handle instead of null.
TextureHandle TextureCache::get(const std::string& file) {
    if (auto it = textures_.find(file); it != textures_.end()) return it->second;
    auto tex = std::make_shared<Texture>();
    tex->file = file;
    const Assets& assets = Assets::instance();
    if (auto size = assets.imageSize(file)) {
        tex->size = *size;
        if (!assets.isManifestMode() && (size->width <= 0 || size->height <= 0))
            logDebug("image " + file + " has no pixels (0 x 0 in its header); it draws as nothing");
    } else {
        tex->missing = true;
        // A file that is there but is no PNG is a different fault for an artist than no file.
        if (!assets.isManifestMode() && assets.fullPath(file))
            logDebug("image " + file + " is not a readable PNG (empty, cut short or another kind of file); it draws as nothing");
        else
            logDebug("missing image: " + file);
    }
    textures_.emplace(file, tex);
    return tex;
}

// ---- Sprite -----------------------------------------------------------------------------------

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite* Sprite::create(const std::string& file) {
    return createWithTexture(TextureCache::instance().get(file));
}

Sprite* Sprite::create() {
    Sprite* s = new Sprite();
    s->autorelease();
    return s;
}

Sprite* Sprite::createWithTexture(TextureHandle texture) {
    Sprite* s = new Sprite();
    s->initWithTexture(std::move(texture));
    s->autorelease();
    return s;
}

bool Sprite::initWithTexture(TextureHandle texture) {
    texture_ = std::move(texture);
    // A null handle is accepted and gives a 0 x 0 rectangle, so the sprite then has no content
    // size either.
    setTextureRect(Rect(0, 0, texture_ ? texture_->size.width : 0, texture_ ? texture_->size.height : 0));
    return true;
}

void Sprite::setTexture(const std::string& file) {
    auto tex = TextureCache::instance().get(file);
    texture_ = tex;
    setTextureRect(Rect(0, 0, tex->size.width, tex->size.height));
}

// Swaps the handle alone. The texture rectangle and content size stay as they were, unlike the
// overload above, which resets both to the whole image. A caller that needs another area must call
// setTextureRect() afterwards.
void Sprite::setTexture(TextureHandle texture) { texture_ = std::move(texture); }

// The node's content size follows the rectangle, so this also changes the area that touch tests
// measure against.
void Sprite::setTextureRect(const Rect& r) {
    textureRect_ = r;
    setContentSize(r.size);
}

// ---- Text -------------------------------------------------------------------------------------

std::size_t utf8Length(const std::string& s) {
    // Counts code points, not bytes. A byte that starts no well-formed sequence counts as one
    // character, so bad input still moves the loop forward: C3 A9 counts as 1, while C3 followed
    // by 'a' counts as 2.
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the string is taken byte by byte; without this the
        // check below would index past the end.
        if (i + len > s.size()) len = 1;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                len = 1;
                break;
            }
        i += len;
        ++n;
    }
    return n;
}

namespace {
// Average glyph proportions of a sans-serif face: good enough for layout until real metrics exist.
class EstimatedMetrics : public FontMetrics {
public:
    // Width comes from the longest line and height from the number of lines; the font file is
    // ignored. "Hi\nyou" at size 20 gives 0.6 * 20 * 3 = 36 wide and 1.2 * 20 * 2 = 48 high. A
    // trailing '\n' adds one more empty line to the height.
    Size measure(const std::string&, float fontSize, const std::string& text) override {
        if (text.empty()) return {0, 0};
        std::size_t lines = 1, longest = 0, current = 0;
        std::string line;
        for (char c : text) {
            if (c == '\n') {
                longest = std::max(longest, utf8Length(line));
                line.clear();
                ++lines;
            } else {
                line += c;
            }
        }
        // The last line has no '\n' behind it, so the loop has not counted it yet. For text
        // without line breaks this is the only width taken.
        current = utf8Length(line);
        longest = std::max(longest, current);
        return {0.6f * fontSize * static_cast<float>(longest), 1.2f * fontSize * static_cast<float>(lines)};
    }
};

std::shared_ptr<FontMetrics>& installedMetrics() {
    static std::shared_ptr<FontMetrics> m = std::make_shared<EstimatedMetrics>();
    return m;
}
} // namespace

// Don't keep this reference across install(), which may destroy the object behind it.
FontMetrics& FontMetrics::current() { return *installedMetrics(); }

void FontMetrics::install(std::shared_ptr<FontMetrics> metrics) {
    // Null brings the estimate back, so current() has an object to return. Existing labels are not
    // measured again here and keep their size until remeasure() runs on them.
    installedMetrics() = metrics ? std::move(metrics) : std::make_shared<EstimatedMetrics>();
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize) {
    Label* l = new Label();
    l->setAnchorPoint({0.5f, 0.5f});
    l->fontFile_ = fontFile;
    l->fontSize_ = fontSize;
    l->text_ = text;
    if (!Assets::instance().exists(fontFile)) logDebug("missing font: " + fontFile + " (using the default face)");
    // Has to come after the font, size and text are set, because remeasure() reads all three.
    l->remeasure();
    l->autorelease();
    return l;
}

void Label::setString(const std::string& text) {
    // Equal text returns early and saves a measurement, so calling this every frame with the same
    // string is cheap.
    if (text == text_) return;
    text_ = text;
    remeasure();
}

void Label::setSystemFontSize(float size) {
    fontSize_ = size;
    remeasure();
}

void Label::remeasure() { setContentSize(FontMetrics::current().measure(fontFile_, fontSize_, text_)); }

// ---- Particles --------------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    ParticleSystem* p = new ParticleSystem();
    p->file_ = plistFile;
    p->setAnchorPoint({0.5f, 0.5f});
    if (!Assets::instance().exists(plistFile)) logDebug("missing particle file: " + plistFile);
    p->autorelease();
    return p;
}

} // namespace zel
