// Progress indicators: a sprite revealed as a bar or a radial sweep by a percentage, and the timed
// actions that fill it.
//
// The indicator keeps the sprite it was made with (not as a child: it is the indicator's picture)
// and exposes everything a renderer needs to draw it: the type, the midpoint, the bar change rate,
// the percentage, the reverse flag, and the visible part worked out by barVisibleRect() and
// radialSweep(); draw() turns that part into draw commands.
#pragma once

#include "engine/action.h"
#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"

#include <string>

namespace zel {

class ProgressTimer : public Node {
public:
    enum class Type {
        // Swept clockwise from 12 o'clock about the midpoint (counter-clockwise when reversed).
        RADIAL,
        // Grows from the midpoint along the axes whose change rate is 1.
        BAR,
    };

    // `sprite` may be null (an empty indicator that a sprite can be given later). The indicator
    // starts as a radial one at 0 %, midpoint (0.5, 0.5), change rate (1, 1).
    static ProgressTimer* create(Sprite* sprite);

    // The indicator takes the picture's size; after giving the picture another image, hand it
    // over again so the size follows.
    void setSprite(Sprite* sprite);
    Sprite* getSprite() const { return sprite_.get(); }

    void setType(Type type) { type_ = type; }
    Type getType() const { return type_; }

    // 0..100; values outside are clamped, NaN counts as 0.
    void setPercentage(float percentage);
    float getPercentage() const { return percentage_; }

    // In the sprite's unit square, (0, 0) bottom left. Clamped to 0..1 on each axis.
    void setMidpoint(const Vec2& midpoint);
    const Vec2& getMidpoint() const { return midpoint_; }

    // Bar type only: per axis, 1 lets the bar grow along that axis, 0 keeps it whole; values in
    // between mix the two. Clamped to 0..1.
    void setBarChangeRate(const Vec2& rate);
    const Vec2& getBarChangeRate() const { return barChangeRate_; }

    // Radial: sweep counter-clockwise. Bar: grow from the mirrored midpoint, so a bar that
    // fills from the left fills from the right.
    void setReverseDirection(bool reverse) { reverse_ = reverse; }
    bool isReverseDirection() const { return reverse_; }

    // Bar type: the shown part of the sprite, in the sprite's content coordinates (the whole
    // sprite is (0, 0, width, height)). Meaningful for the bar type only.
    Rect barVisibleRect() const;

    // Radial type: the sweep, in clockwise degrees from 12 o'clock (negative when reversed),
    // about the centre given by the midpoint in content coordinates.
    struct Sweep {
        Vec2 centre;
        float degrees;
    };
    Sweep radialSweep() const;

    // The sprite's colour and opacity follow the indicator's, so fading the indicator fades the
    // picture.
    void setOpacity(std::uint8_t o) override;
    void setColor(const Color3B& c) override;

    std::string displayedFile() const override { return sprite_ ? sprite_->displayedFile() : std::string(); }

    // The shown part of the picture: the bar's rectangle, or the radial sweep as a fan of
    // triangles about the midpoint, in the picture's colour, blend and the indicator's opacity.
    void draw(DrawContext& ctx, const DrawState& state) const override;

protected:
    ProgressTimer();

private:
    RefPtr<Sprite> sprite_;
    Type type_ = Type::RADIAL;
    float percentage_ = 0;
    Vec2 midpoint_{0.5f, 0.5f};
    Vec2 barChangeRate_{1, 1};
    bool reverse_ = false;
};

// Fills a progress indicator from its percentage at the start to `percent` within `duration`.
// On a node that is not a progress indicator it does nothing (and says so once in the log).
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressTo* clone() const override { return create(duration_, to_); }

private:
    float to_ = 100, from_ = 0;
    ProgressTimer* timer_ = nullptr;
};

// Fills a progress indicator from `from` to `to` within `duration`, whatever it showed before.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float from, float to);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    ProgressFromTo* clone() const override { return create(duration_, from_, to_); }
    ProgressFromTo* reverse() const override { return create(duration_, to_, from_); }

private:
    float from_ = 0, to_ = 100;
    ProgressTimer* timer_ = nullptr;
};

} // namespace zel
