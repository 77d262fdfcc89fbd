// Clipping nodes: the stencil's lifecycle and the masked drawing walk.
#include "engine/clipping_node.h"

#include "engine/draw.h"

namespace zel {

ClippingNode* ClippingNode::create() {
    auto* c = new ClippingNode();
    c->autorelease();
    return c;
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* c = create();
    c->setStencil(stencil);
    return c;
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_.get()) return;
    // The old stencil must leave while stencil_ still holds it, because the assignment below may
    // release it. ownsStencilLifecycle() guards each use of the pointer in these methods, so it
    // has to be false when there is no stencil.
    if (isRunning() && ownsStencilLifecycle() && stencil_->isRunning()) stencil_->onExit();
    stencil_ = RefPtr<Node>(stencil);
    if (isRunning() && ownsStencilLifecycle() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (ownsStencilLifecycle() && !stencil_->isRunning()) stencil_->onEnter();
}

void ClippingNode::onExit() {
    // The reverse of onEnter(): the stencil leaves before the node itself does.
    if (ownsStencilLifecycle() && stencil_->isRunning()) stencil_->onExit();
    Node::onExit();
}

void ClippingNode::cleanup() {
    if (ownsStencilLifecycle()) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::drawSubtree(DrawContext& ctx, const DrawState& state) const {
    // Nothing to clip with: an inverted clip hides nothing, a plain one shows nothing.
    if (!stencil_ || !stencil_->isVisible()) {
        if (inverted_) Node::drawSubtree(ctx, state);
        return;
    }
    // The order is fixed: what is drawn after beginStencil() forms the mask, what follows
    // beginClipped() is cut by it, and endClip() closes the pair.
    ctx.beginStencil(alphaThreshold_);
    drawNode(*stencil_, ctx, state);
    ctx.beginClipped(inverted_);
    Node::drawSubtree(ctx, state);
    ctx.endClip();
}

} // namespace zel
