// Image nodes: sprites (with sprite-frame animation support), labels and particle systems.
#pragma once

#include "engine/node.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zel {

class PixelImage;
struct ParticleConfig;
class ParticleSimulation;

// An image known by file name. Its size comes from the asset lookup; a missing image has size 0.
struct Texture {
    std::string file;
    Size size;
    bool missing = false;
    // Pixels held in memory (a render texture's image); null for image files.
    std::shared_ptr<PixelImage> pixels;
    // A PNG carried inside another file (a particle file's embedded image), zlib- or
    // gzip-compressed; null for image files.
    std::shared_ptr<const std::vector<std::uint8_t>> compressedPng;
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
    void draw(DrawContext& ctx, const DrawState& state) const override;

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
    void draw(DrawContext& ctx, const DrawState& state) const override;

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

// A particle emitter loaded from a property-list file (engine/particles.h). It simulates on the
// engine's frames while it runs, so whether it is emitting (`isActive`) is the same with or without
// a renderer: it stops by itself when the file's duration has passed (-1 emits until stopped). The
// file is read on first use; a system whose file is absent keeps emitting nothing until stopped,
// and one whose file is malformed starts stopped, with a debug line.
class ParticleSystem : public Node {
public:
    static ParticleSystem* create(const std::string& plistFile);
    // An emitter built in code rather than read from a file.
    static ParticleSystem* create(const ParticleConfig& config);
    // Stops emitting; the particles in flight live out their lives.
    void stopSystem() { active_ = false; }
    // Removes every particle and starts emitting again from the beginning of the duration.
    void resetSystem();
    bool isActive() const;
    int restartCount() const { return restarts_; }
    const std::string& getFile() const { return file_; }
    std::string displayedFile() const override { return file_; }
    // Null when the file is absent or malformed.
    const ParticleConfig* getConfig() const;
    std::size_t getParticleCount() const;

    void onEnter() override;
    void update(float dt) override;
    void draw(DrawContext& ctx, const DrawState& state) const override;

protected:
    ParticleSystem() = default;

private:
    ParticleSimulation& simulation() const;

    std::string file_;
    bool active_ = true;
    int restarts_ = 0;
    // Created on first use; shared_ptr because the type is only complete in the particle sources.
    mutable std::shared_ptr<ParticleSimulation> sim_;
};
using ParticleSystemQuad = ParticleSystem;

} // namespace zel
