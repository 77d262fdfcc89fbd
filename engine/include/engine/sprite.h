// Image nodes: sprites (with sprite-frame animation support), labels and particle systems.
#pragma once

#include "engine/node.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel {

// An image known by file name. Its size comes from the asset lookup; a missing image has size 0.
struct Texture {
    std::string file;
    Size size;
    bool missing = false;
};
using TextureHandle = std::shared_ptr<const Texture>;

// One entry per file name, so every sprite showing the same file shares one texture.
class TextureCache {
public:
    static TextureCache& instance();
    // Logs one debug line per missing file.
    TextureHandle get(const std::string& file);
    void clear() { textures_.clear(); }

private:
    std::unordered_map<std::string, TextureHandle> textures_;
};

enum class BlendFactor { ZERO, ONE, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, DST_ALPHA, ONE_MINUS_DST_ALPHA, SRC_COLOR, ONE_MINUS_SRC_COLOR, DST_COLOR, ONE_MINUS_DST_COLOR };
struct BlendFunc {
    BlendFactor src = BlendFactor::ONE;
    BlendFactor dst = BlendFactor::ONE_MINUS_SRC_ALPHA;
    bool operator==(const BlendFunc&) const = default;
    static const BlendFunc ALPHA_PREMULTIPLIED, ADDITIVE, ERASE;
};
inline const BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{BlendFactor::ONE, BlendFactor::ONE_MINUS_SRC_ALPHA};
inline const BlendFunc BlendFunc::ADDITIVE{BlendFactor::SRC_ALPHA, BlendFactor::ONE};
inline const BlendFunc BlendFunc::ERASE{BlendFactor::ZERO, BlendFactor::ONE_MINUS_SRC_ALPHA};

class Sprite : public Node {
public:
    // A missing file still gives a sprite: zero size, and a debug line naming the file.
    static Sprite* create(const std::string& file);
    static Sprite* create();
    static Sprite* createWithTexture(TextureHandle texture);

    // Shows another image and takes its full size as the texture rectangle.
    void setTexture(const std::string& file);
    // Shows another image but keeps the current texture rectangle and content size.
    void setTexture(TextureHandle texture);
    const TextureHandle& getTexture() const { return texture_; }
    // Shows a named frame (a frame is an image file of its own here): image and size change.
    void setSpriteFrame(const std::string& frameName) { setTexture(frameName); }
    void setTextureRect(const Rect& r);
    const Rect& getTextureRect() const { return textureRect_; }

    void setFlippedX(bool f) { flippedX_ = f; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedX() const { return flippedX_; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendFunc(const BlendFunc& b) { blend_ = b; }
    const BlendFunc& getBlendFunc() const { return blend_; }

    std::string displayedFile() const override { return texture_ ? texture_->file : std::string(); }

protected:
    Sprite();
    bool initWithTexture(TextureHandle texture);

private:
    TextureHandle texture_;
    Rect textureRect_;
    bool flippedX_ = false, flippedY_ = false;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;
};

// Text measurement. The core estimates; a renderer with real fonts installs its own.
class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    virtual Size measure(const std::string& fontFile, float fontSize, const std::string& utf8Text) = 0;
    static FontMetrics& current();
    static void install(std::shared_ptr<FontMetrics> metrics);  // null restores the estimate
};

// Number of whole UTF-8 characters (code points) in `s`; invalid bytes count as one each.
std::size_t utf8Length(const std::string& s);

class Label : public Node {
public:
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setTextColor(const Color4B& c) { textColor_ = c; }
    const Color4B& getTextColor() const { return textColor_; }
    void setSystemFontSize(float size);
    float getFontSize() const { return fontSize_; }
    const std::string& getFontFile() const { return fontFile_; }
    void enableBold() { bold_ = true; }
    bool isBold() const { return bold_; }
    void enableShadow(const Color4B& color, const Size& offset) { shadow_ = true; shadowColor_ = color; shadowOffset_ = offset; }
    bool hasShadow() const { return shadow_; }

    std::string displayedFile() const override { return fontFile_; }
    const std::string* displayedText() const override { return &text_; }

protected:
    Label() = default;

private:
    void remeasure();
    std::string text_, fontFile_;
    float fontSize_ = 12;
    Color4B textColor_;
    bool bold_ = false, shadow_ = false;
    Color4B shadowColor_{0, 0, 0, 255};
    Size shadowOffset_;
};

// A particle emitter loaded from a property-list file. Emission itself is the renderer's business;
// the node keeps whether it is emitting, which is all the game's logic reads.
class ParticleSystem : public Node {
public:
    static ParticleSystem* create(const std::string& plistFile);
    void stopSystem() { active_ = false; }
    void resetSystem() { active_ = true; ++restarts_; }
    bool isActive() const { return active_; }
    int restartCount() const { return restarts_; }
    const std::string& getFile() const { return file_; }
    std::string displayedFile() const override { return file_; }

protected:
    ParticleSystem() = default;

private:
    std::string file_;
    bool active_ = true;
    int restarts_ = 0;
};
using ParticleSystemQuad = ParticleSystem;

} // namespace zel
