// Drawing: nodes describe what they show as commands to a DrawContext, which a backend executes
// (the software renderer in zel_render; a GPU backend could replace it without touching nodes).
//
// Coordinates: commands carry node-space geometry and the node's `DrawState`, whose transform maps
// node space to world (design) space, origin bottom left. Texture coordinates are image pixels
// with the origin at the image's top-left corner, as in the image file.
//
// Colours: pixels are premultiplied. A command's colour is straight (not premultiplied): its rgb
// tints (multiplies) the image and its alpha scales it, on top of the state's cascaded opacity.
#pragma once

#include "engine/math.h"
#include "engine/sprite.h"

#include <optional>
#include <span>
#include <string_view>

namespace zel {

struct DrawState {
    AffineTransform transform;  // node space → world (design) space
    float opacity = 1;          // 0..1: the node's own opacity times its ancestors'
};

// An image rectangle: `source` (image pixels; an empty rectangle means the whole image) stretched
// over `dest` (node space).
struct ImageCommand {
    TextureHandle texture;
    Rect source;
    Rect dest;
    Color4B color{255, 255, 255, 255};
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    bool flipX = false, flipY = false;
};

// Triangles, three vertices each. `texCoord` is a fraction of the texture (0..1, origin top left).
// Without a texture the triangles are filled with their colour. A backend may use one colour per
// triangle (the mean of its vertices').
struct Vertex {
    Vec2 position;
    Vec2 texCoord;
    Color4B color{255, 255, 255, 255};
};
struct TrianglesCommand {
    TextureHandle texture;
    std::span<const Vertex> vertices;
    BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
};

// A label's text laid out in the box (0, 0)–(box) of node space, lines centred horizontally, the
// first line's top at the box's top.
struct TextCommand {
    std::string_view text;
    std::string_view fontFile;
    float fontSize = 12;
    Size box;
    Color4B textColor{255, 255, 255, 255};
    Color3B tint;  // the node's colour, multiplied into text and shadow
    bool bold = false;
    bool shadow = false;
    Color4B shadowColor{0, 0, 0, 255};
    Size shadowOffset;  // node space: width to the right, height upwards
};

class DrawContext {
public:
    virtual ~DrawContext() = default;

    virtual void drawImage(const DrawState& state, const ImageCommand& cmd) = 0;
    virtual void drawTriangles(const DrawState& state, const TrianglesCommand& cmd) = 0;
    virtual void drawText(const DrawState& state, const TextCommand& cmd) = 0;

    // Clipping, in three steps: after beginStencil, draws build the stencil instead of showing
    // (a stencil pixel counts where the drawn alpha exceeds `alphaThreshold`; a threshold of 1 or
    // more counts the whole shape of every drawn primitive, whatever its alpha); after
    // beginClipped, draws show only where the stencil counts (`inverted`: only where it does not),
    // and inside any clip that encloses this one; endClip returns to the enclosing state.
    virtual void beginStencil(float alphaThreshold) = 0;
    virtual void beginClipped(bool inverted) = 0;
    virtual void endClip() = 0;

    // The part of world (design) space the target shows, for nodes that can skip work wholly
    // outside it; nullopt when the target does not say.
    virtual std::optional<Rect> visibleWorldRect() const { return std::nullopt; }

    // A solid rectangle of node space.
    void fillRect(const DrawState& state, const Rect& rect, const Color4B& color,
                  const BlendFunc& blend = BlendFunc::ALPHA_PREMULTIPLIED);
};

// Draws `node` and its subtree (when the node is visible) as a child of a parent whose state is
// `parent`: identity for the root of a frame or of a render texture's drawing.
void drawNode(const Node& node, DrawContext& ctx, const DrawState& parent = {});

} // namespace zel
