// Clipping nodes: children show only where a stencil subtree is drawn (or, inverted, only where it
// is not). The stencil is not a child: it is drawn as if it were one (the clipping node's transform
// is its parent's) and runs its actions and timers while the clipping node runs.
#pragma once

#include "engine/node.h"

namespace zel {

class ClippingNode : public Node {
public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    // Retains the stencil. A stencil that has a parent elsewhere keeps that parent's lifecycle.
    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_.get(); }
    // A stencil pixel counts where the drawn alpha exceeds the threshold. At 1 (the default) the
    // whole shape of everything the stencil draws counts, transparent pixels included.
    void setAlphaThreshold(float threshold) { alphaThreshold_ = threshold; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inverted) { inverted_ = inverted; }
    bool isInverted() const { return inverted_; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void drawSubtree(DrawContext& ctx, const DrawState& state) const override;

protected:
    ClippingNode() = default;

private:
    bool ownsStencilLifecycle() const { return stencil_ && !stencil_->getParent(); }

    RefPtr<Node> stencil_;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

} // namespace zel
