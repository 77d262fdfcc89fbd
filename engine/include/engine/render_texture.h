// Render textures: an image the game paints into (brush stamps, snapshots of a layer) and shows as
// a sprite. Painting happens when the game asks for it, not when a frame is drawn, so it works
// headless too whenever a drawing backend has installed its painter. Without a painter (pure logic
// tests) the texture keeps its size, its clear colour and the count of what was drawn into it.
//
//     canvas->begin();
//     brush->setPosition(p);
//     brush->visit();        // drawn into `canvas` now
//     canvas->end();
//
// A node drawn into a render texture takes the texture's origin as its parent space: its own
// position, scale and rotation apply, its parents' do not, and world point (x, y) lands on pixel
// (x, height − y). That is why a snapshot of a layer inside a scaled screen comes out at design
// scale, and why a stamp is placed in window coordinates.
#pragma once

#include "engine/node.h"
#include "engine/pixel_image.h"
#include "engine/sprite.h"

#include <cstddef>
#include <memory>

namespace zel {

// What a drawing backend provides: draw `node` (and its subtree) into `target` now.
class RenderTexturePainter {
public:
    virtual ~RenderTexturePainter() = default;
    virtual void paint(PixelImage& target, const Node& node) = 0;
};

class RenderTexture : public Node {
public:
    // Sizes are whole pixels (design units); a size that is not positive gives an empty texture
    // and a debug line, sizes above 8192 are capped.
    static RenderTexture* create(int width, int height);

    // Fills the whole image with a straight colour, components 0..1; also forgets the draw count.
    void clear(float r, float g, float b, float a);
    // Opens the texture for drawing: until end(), Node::visit() draws into it. Textures can be
    // opened inside one another; visit() draws into the innermost.
    void begin();
    void beginWithClear(float r, float g, float b, float a);
    void end();
    bool isDrawing() const { return openDepth_ > 0; }

    // Draws `node` into this texture now, open or not.
    void paint(const Node& node);

    // The sprite showing the image: a child of this node, centred on it.
    Sprite* getSprite() const { return sprite_; }
    const PixelImage& getImage() const { return *image_; }
    const std::shared_ptr<PixelImage>& imageHandle() const { return image_; }
    // Nodes drawn into it since it was made or last cleared (each visit counts once).
    std::size_t getDrawCount() const { return drawCount_; }

    // The backend's painter; null removes it.
    static void setPainter(std::shared_ptr<RenderTexturePainter> painter);
    static RenderTexturePainter* painter();
    // The innermost open render texture, or null.
    static RenderTexture* current();

protected:
    RenderTexture() = default;
    ~RenderTexture() override;

private:
    bool initWithSize(int width, int height);

    std::shared_ptr<PixelImage> image_;
    Sprite* sprite_ = nullptr;
    std::size_t drawCount_ = 0;
    int openDepth_ = 0;
};

} // namespace zel
