// Fruit slicing: the swipe, the cut, halves and juice, and bombs.
#include "minigames/fruit/Zelvora_fruit_ninja.h"

#include "app/effects.h"
#include "engine/audio.h"
#include "engine/random.h"

#include <string>

using namespace zel;

namespace {

// Both numbers count from 1: object 7 with half 2 gives Zelvora_FruitSlice_ObjUse7_2.png.
std::string halfFile(int number, int half) {
    return "Zelvora_FruitSlice_ObjUse" + std::to_string(number) + "_" + std::to_string(half) + ".png";
}
} // namespace

// ---- Touches ----------------------------------------------------------------------------------

bool Zelvora_fruit_ninja::onTouchBegan(Touch*) {
    // A finger put down during the demonstration is not a swipe of the game.
    if (!playing_) return false;
    // The streak has to be at the finger before the reset, so that the new trail starts there.
    streak->setPosition(touchPoint);
    // A new swipe draws its own trail instead of a line from where the last one ended.
    streak->reset();
    return true;
}

// Cuts are tested only while the finger moves; a tap that never moves slices nothing. The slice
// point must be placed before sliceAtPoint, which reads its position from there.
void Zelvora_fruit_ninja::onTouchMoved(Touch*) {
    slicePoint->setPosition(touchPoint);
    streak->setPosition(touchPoint);
    sliceAtPoint();
}

void Zelvora_fruit_ninja::onTouchEnded(Touch*) { streak->setPosition(touchPoint); }

// ---- Cutting ----------------------------------------------------------------------------------

void Zelvora_fruit_ninja::sliceAtPoint() {
    const Vec2 at = slicePoint->getPosition();
    // Every object under the finger goes in the same move.
    for (Sprite*& object : fruits) {
        // An object that has begun to fade, with opacity below 255, can no longer be cut.
        if (!object || object->getOpacity() != 255 || !object->getBoundingBox().containsPoint(at)) continue;
        Sprite* cutting = object;
        // The loop variable is a reference, so this empties the slot itself. cut takes the sprite
        // off the layer, and a pointer left here would be tested again on the next move.
        object = nullptr;
        cut(cutting, true);
    }
}

void Zelvora_fruit_ninja::cut(Sprite* object, bool withSound) {
    const float fx = game::fitX(), fy = game::fitY();
    object->stopAllActions();
    const Vec2 p = object->getPosition();
    const int number = object->getTag();
    const float rotation = object->getRotation();
    // The number indexes sliceAnchors, so only 1 to 22 may go on. Any other tag just removes the
    // object, with no halves, sound or lost life.
    if (number < 1 || number > kObjects) {
        object->removeFromParent();
        return;
    }

    // However many objects one move cuts, the swish plays once per half second.
    if (withSound && bg->getNumberOfRunningActions() == 0) {
        bg->runAction(DelayTime::create(0.5f));
        game::playEffectOnce("Plant_Fruit.mp3");
    }

    // The fraction is dropped toward zero: 37.8 becomes 37 and -0.6 becomes 0.
    const float wholeDegrees = static_cast<float>(static_cast<int>(rotation));
    const auto& anchors = sliceAnchors[static_cast<std::size_t>(number - 1)];
    Sprite* halves[2];
    for (int h = 0; h < 2; ++h) {
        Sprite* half = Sprite::create(halfFile(number, h + 1));
        half->setScale(fx, fy);
        // The anchors are points of the whole object's image, which may be turned and scaled.
        half->setPosition(convertFromNode(object, anchors[static_cast<std::size_t>(h)]));
        half->setRotation(wholeDegrees);
        addChild(half, 9);
        halves[h] = half;
        leftovers_.push_back(half);
    }
    // From here on sweepLeftovers spares this pair, and the previous pair becomes free to be
    // swept.
    pieceOne = halves[0];
    pieceTwo = halves[1];

    // Removal waits until both halves are placed, because convertFromNode works from the object's
    // own place on the layer.
    object->removeFromParent();

    // For a bomb only the second half is seen; it serves as the shell that shakes.
    if (number > kJuicy) {
        halves[0]->setVisible(false);
        blowUp(halves[1]);
    } else {
        splash(halves[0], halves[1], p, wholeDegrees, number);
    }
}

void Zelvora_fruit_ninja::blowUp(Sprite* shell) {
    shell->stopAllActions();
    // One round takes 0.2 s, so five last 1 s. The shell is hidden after 0.4 s, but the shake
    // still running keeps sweepLeftovers from removing it before the blast reads its position.
    shell->runAction(Repeat::create(Sequence::create({RotateTo::create(0.05f, -3), RotateTo::create(0.05f, 0),
                                                      RotateTo::create(0.05f, 3), RotateTo::create(0.05f, 0)}),
                                    5));
    // The blast goes where this bomb is, even if another cut follows within the wait.
    shell->runAction(Sequence::create({DelayTime::create(0.4f), CallFunc::create([this, shell] {
                                           bombBlast->setPosition(shell->getPositionX() + 50, shell->getPositionY());
                                           bombBlast->resetSystem();
                                           game::playEffectOnce("Bomb Blast.mp3");
                                       }),
                                       Hide::create()}));

    // Lives run from 4 down to 1 and the icons go from right to left: the first bomb makes it 3
    // and fades icon 2, the third makes it 1 and fades icon 0. Further bombs change nothing.
    if (lives > 1) {
        --lives;
        Sprite* icon = lifeIcons[static_cast<std::size_t>(lives - 1)];
        if (icon->getOpacity() == 255) icon->runAction(FadeTo::create(0.5f, 0));
    }
}

void Zelvora_fruit_ninja::splash(Sprite* half1, Sprite* half2, const Vec2& at, float rotation, int number) {
    const float fx = game::fitX(), fy = game::fitY();
    const int magnitude = random::randomInt(180, 360);
    // Both halves turn the way the object was leaning; a rotation of exactly 0 counts as negative.
    const int spin = rotation > 0 ? magnitude : -magnitude;

    const int d1 = random::randomInt(-200, 200);
    // The jump height shrinks the higher the cut is: 600 for a cut at y 300, 200 at y 700. Ending
    // at y -200 takes the half below the screen, where it can be swept.
    half1->runAction(Spawn::create({JumpTo::create(1.3f, {at.x + static_cast<float>(d1), -200}, 900 - at.y, 1),
                                    RotateBy::create(1.3f, static_cast<float>(spin))}));
    const int d2 = random::randomInt(-200, 200);
    // With no jump height this half simply falls, in less time and with half the spin.
    half2->runAction(Spawn::create({JumpTo::create(1.0f, {at.x + static_cast<float>(d2), -200}, 0, 1),
                                    RotateBy::create(1.0f, static_cast<float>(spin / 2))}));

    juice = Sprite::create("Fruit_Juice1.png");
    juice->setPosition(at);
    juice->setScale(fx, fy);
    // Only numbers 1 to 20 have a colour; cut sends bombs to blowUp instead.
    juice->setColor(juiceColours[static_cast<std::size_t>(number - 1)]);
    addChild(juice, 1);
    leftovers_.push_back(juice);
    const int wait = random::randomInt(5, 10);
    // The splash is gone 7 to 12 s after the cut.
    juice->runAction(Sequence::create({DelayTime::create(static_cast<float>(wait)), FadeOut::create(2.0f)}));
}

// ---- Clearing up ------------------------------------------------------------------------------

namespace {

// Nothing of it can show: hidden, faded out, or wholly off the screen.
bool outOfSight(const Sprite* s) {
    if (!s->isVisible() || s->getOpacity() == 0) return true;
    const Size win = Director::getInstance()->getWinSize();
    const Rect box = s->getBoundingBox();
    const AffineTransform toWorld = s->getParent() ? s->getParent()->getNodeToWorldTransform() : AffineTransform{};
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    const Vec2 corners[4] = {{box.getMinX(), box.getMinY()}, {box.getMaxX(), box.getMinY()},
                             {box.getMaxX(), box.getMaxY()}, {box.getMinX(), box.getMaxY()}};
    // All four corners are transformed, since a turned parent could make any of them the
    // outermost. The first corner seeds the limits; the starting zeros would otherwise count as a
    // point of the box.
    for (int i = 0; i < 4; ++i) {
        const Vec2 p = toWorld.apply(corners[i]);
        minX = i == 0 ? p.x : std::min(minX, p.x);
        maxX = i == 0 ? p.x : std::max(maxX, p.x);
        minY = i == 0 ? p.y : std::min(minY, p.y);
        maxY = i == 0 ? p.y : std::max(maxY, p.y);
    }
    return maxX <= 0 || maxY <= 0 || minX >= win.width || minY >= win.height;
}

// Being out of sight is not enough: a sprite with an action still running may yet come into view
// or be needed by it.
bool done(const Sprite* s) { return s->getNumberOfRunningActions() == 0 && outOfSight(s); }

} // namespace

void Zelvora_fruit_ninja::sweepLeftovers() {
    std::erase_if(leftovers_, [this](Sprite* s) {
        // The members still point at the latest cut's sprites, so those stay until a later cut
        // replaces them.
        if (s == pieceOne || s == pieceTwo || s == juice || !done(s)) return false;
        s->removeFromParent();
        return true;
    });
    for (Sprite*& object : fruits) {
        if (!object || !done(object)) continue;
        object->removeFromParent();
        object = nullptr;
    }
}
