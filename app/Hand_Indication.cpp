/*
 * Shows one pointing-hand sprite and short-lived particle effects above an activity. A hint places
 * the shared sprite, then runs a timed sequence on it that ends transparent at the parking
 * position. Particle delays run on the layer instead, so HideHand stops a hint but not a pending
 * effect.
 */
#include "app/Hand_Indication.h"

#include "app/effects.h"
#include "app/screen.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/event.h"

using namespace zel;

namespace {

// An instant step for use inside a Sequence. The lambda keeps a raw pointer, so run it on the node
// it changes, as both hints do.
FiniteTimeAction* opacityAtOnce(Sprite* node, std::uint8_t value) {
    return CallFunc::create([node, value] { node->setOpacity(value); });
}
} // namespace

Hand_Indication* Hand_Indication::create() { return createNode<Hand_Indication>(); }

Hand_Indication* game::attachHand(Node* screen, RegistryPointer<Hand_Indication>& claim, Hand_Indication*& global, int z) {
    Hand_Indication* hand = Hand_Indication::create();
    claim.attach(global, hand);
    if (hand) screen->addChild(hand, z);
    return hand;
}

bool Hand_Indication::init() {
    if (!Layer::init()) return false;

    hand = Sprite::create("Hand_Indication.png");
    // The fingertip, not the middle of the picture, sits on the target.
    hand->setAnchorPoint({0.3f, 1.0f});
    // Stays at zero until a hint sets its own scale, the screen fit times the caller's factor: 0.9
    // and 0.5 give 0.45.
    hand->setScale(0);
    hand->setOpacity(0);
    hand->setPosition(game::kParkingPosition);
    addChild(hand);

    // Claimed without swallowing: the activity below still gets every touch.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](Touch* t, Event*) {
        touchPoint = convertTouchToNodeSpace(t);
        return true;
    };
    listener->onTouchMoved = [this](Touch* t, Event*) { touchPoint = convertTouchToNodeSpace(t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { touchPoint = convertTouchToNodeSpace(t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void Hand_Indication::HideHand() {
    hand->stopAllActions();
    hand->setOpacity(0);
    hand->setPosition(game::kParkingPosition);
}

// Nothing is stopped here, so call HideHand first when replacing a running hint; otherwise two
// sequences move the same sprite.
void Hand_Indication::OneWayMove(Vec2 from, Vec2 to, int rotation, float delay, float scale, unsigned repeat) {
    const float s = game::fitAverage();
    hand->setPosition(from);
    hand->setRotation(static_cast<float>(rotation));
    hand->setScale(s * scale);
    // The fade leaves the hand transparent at the target, so each round ends by going back to the
    // start and the next begins by restoring opacity. One round takes 1.5 s: delay 1 with repeat 2
    // parks the hand after 4 s.
    auto* stroke = Sequence::create({opacityAtOnce(hand, 255), MoveTo::create(1.0f, to), FadeTo::create(0.5f, 0), Place::create(from)});
    hand->runAction(Sequence::create({DelayTime::create(delay), Repeat::create(stroke, repeat), opacityAtOnce(hand, 0),
                                      Place::create(game::kParkingPosition)}));
}

void Hand_Indication::Blink(Vec2 position, int rotation, float delay, float scale, unsigned repeat) {
    const float s = game::fitAverage();
    hand->stopAllActions();
    hand->setPosition(position);
    hand->setRotation(static_cast<float>(rotation));
    hand->setScale(s * scale);
    // One blink takes 1 s, so delay 2 with repeat 3 parks the hand after 5 s.
    auto* blink = Sequence::create({FadeTo::create(0.5f, 255), FadeTo::create(0.5f, 0)});
    hand->runAction(Sequence::create({DelayTime::create(delay), Repeat::create(blink, repeat), opacityAtOnce(hand, 0),
                                      Place::create(game::kParkingPosition)}));
}

void Hand_Indication::Particle(Vec2 position, float delay, bool fallingStars) {
    ParticleSystem* emitter = ParticleSystem::create(fallingStars ? "fallingstar.plist" : "toolComplete.plist");
    emitter->setScale(game::fitAverage());
    emitter->setPosition(position);
    // Kept stopped until resetSystem runs after the delay; otherwise the effect would start right
    // away.
    emitter->stopSystem();
    addChild(emitter);
    if (fallingStars) {
        stars = emitter;
        game::playEffectOnce("tool_particle.mp3");
        runAction(Sequence::create({DelayTime::create(delay), CallFunc::create([emitter] { emitter->resetSystem(); })}));
    } else {
        sparkle = emitter;
        runAction(Sequence::create({DelayTime::create(delay), CallFunc::create([emitter] {
                                        emitter->resetSystem();
                                        game::playEffectOnce("tool_particle.mp3");
                                    })}));
    }
}
