// The drawing walk over the node tree, and what the core's own nodes draw.
#include "engine/draw.h"

#include "engine/node.h"
#include "engine/sprite.h"

#include <array>

namespace zel {

// An invisible node returns before its children are reached, so hiding a node hides its whole
// subtree. Opacity multiplies down the tree: a parent state of 0.5 and a node opacity of 128 give
// 0.5 * 128 / 255, about 0.25.
void drawNode(const Node& node, DrawContext& ctx, const DrawState& parent) {
    if (!node.isVisible()) return;
    DrawState state{parent.transform.concat(node.getNodeToParentTransform()),
                    parent.opacity * static_cast<float>(node.getOpacity()) / 255.0f};
    node.drawSubtree(ctx, state);
}

// The index carries over from the first loop to the second, so each child is drawn once: negative
// z orders behind this node, the rest in front. This relies on the children being sorted by local
// z order, since the first loop stops at the first non-negative one.
void Node::drawSubtree(DrawContext& ctx, const DrawState& state) const {
    const auto& kids = getChildren();
    std::size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) drawNode(*kids[i], ctx, state);
    draw(ctx, state);
    for (; i < kids.size(); ++i) drawNode(*kids[i], ctx, state);
}

void DrawContext::fillRect(const DrawState& state, const Rect& r, const Color4B& color, const BlendFunc& blend) {
    const Vec2 a{r.getMinX(), r.getMinY()}, b{r.getMaxX(), r.getMinY()}, c{r.getMaxX(), r.getMaxY()},
        d{r.getMinX(), r.getMaxY()};
    // Two triangles, a-b-c and a-c-d, share the diagonal a-c. The null texture leaves only the
    // vertex colours to fill them.
    const std::array<Vertex, 6> v{Vertex{a, {}, color}, Vertex{b, {}, color}, Vertex{c, {}, color},
                                  Vertex{a, {}, color}, Vertex{c, {}, color}, Vertex{d, {}, color}};
    drawTriangles(state, TrianglesCommand{nullptr, v, blend});
}

void Sprite::draw(DrawContext& ctx, const DrawState& state) const {
    if (!texture_ || texture_->missing) return;
    const Rect& r = getTextureRect();
    if (r.size.width <= 0 || r.size.height <= 0) return;
    const Color3B& c = getColor();
    // Alpha is fixed at 255 because the node's opacity already travels in the state.
    ctx.drawImage(state, ImageCommand{texture_, r, Rect(0, 0, r.size.width, r.size.height), Color4B{c.r, c.g, c.b, 255},
                                      blend_, flippedX_, flippedY_});
}

void Label::draw(DrawContext& ctx, const DrawState& state) const {
    if (text_.empty()) return;
    TextCommand cmd;
    cmd.text = text_;
    cmd.fontFile = fontFile_;
    cmd.fontSize = fontSize_;
    cmd.box = getContentSize();
    cmd.textColor = textColor_;
    cmd.tint = getColor();
    cmd.bold = bold_;
    cmd.shadow = shadow_;
    cmd.shadowColor = shadowColor_;
    cmd.shadowOffset = shadowOffset_;
    ctx.drawText(state, cmd);
}

} // namespace zel
