/*
 * Runs a shopping game in which a bubble shows a wanted item and the child drags the matching one
 * from the shelves into a girl's basket. Setup builds the shelves, draws the wanted items for each
 * aisle and walks the basket in before touches open. A drag moves the shelf item together with an
 * invisible proxy in the basket's layer. On lift, the proxy's overlap with the drop zone and the
 * item's tag decide between delivery and a return to the shelf. Each delivery asks for the next
 * item, and a finished aisle slides the shop from sweets to clothes, then fireworks, then the
 * closing thanks.
 */
#include "activities/supermarket/Sorting_SuperMarket.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/action.h"
#include "engine/random.h"
#include "menus/setting_panel.h"

using namespace zel;

ZELVORA_REGISTER_SCREEN(Sorting_SuperMarket)

namespace {

// Authored shelf places, by item index (multiplied by the fit factors when used).
constexpr float kShelf[Sorting_SuperMarket::kItemCount][2] = {
    {100, 606}, {28, 591},   {103, 466},  {38, 428},   {100, 331},  {30, 236},    // sweets, left
    {665, 590}, {732, 588},  {666, 458},  {720, 420},  {669, 298},  {728, 220},   // sweets, right
    {865, 609}, {828, 591},  {879, 468},  {806, 420},  {857, 329},  {825, 270},   // fireworks, left
    {1440, 606}, {1488, 587}, {1433, 476}, {1488, 425}, {1428, 321}, {1482, 254}, // fireworks, right
    {1645, 605}, {1587, 592}, {1646, 465}, {1586, 435}, {1652, 322}, {1580, 272}, // clothes, left
    {2201, 609}, {2279, 588}, {2195, 473}, {2272, 425}, {2195, 337}, {2264, 257}, // clothes, right
};
// Authored x values, multiplied by fitX in buildShop. The shop is one long strip with an aisle
// about every 768 units: sweets start near 28, fireworks near 806, clothes near 1580.
constexpr float kCupboardX[6] = {170, 610, 1060, 1500, 1940, 2250};
constexpr float kCupboardBackX[6] = {90, 675, 858, 1443, 1626, 2211};
constexpr float kCupboardFrontX[2] = {766, 1536};

// Where the invisible drop proxy waits between drags: no drop zone is anywhere near.
const Vec2 kProxyParking{55555, 5555};

// Resting items sit at 5 or 10 and the cupboard fronts at 25, so 50 lifts a dragged item above
// both inside shelfLayer.
constexpr int kDraggedZ = 50;
// Counted inside basketLayer: below the basket fronts at 100, so a delivered item appears to sink
// behind the rim.
constexpr int kInBasketZ = 50;

// The girl's step: five hops of 5 units within 2 s, run beside each walk.
FiniteTimeAction* bob() {
    // Each hop goes up and back down by the same amount, so the bob leaves no height change behind
    // it.
    return Repeat::create(Sequence::create({MoveBy::create(0.2f, {0, 5}), MoveBy::create(0.2f, {0, -5})}), 5);
}

// Items the girl puts on the left of her basket; the others go to the right.
bool landsLeft(int index) {
    // Takes the item index, where 0-11 are sweets, 12-23 fireworks and 24-35 clothes.
    return (index >= 0 && index <= 5) || (index >= 13 && index <= 17) || (index >= 24 && index <= 29);
}

} // namespace

Scene* Sorting_SuperMarket::createScene() { return game::createScreenScene<Sorting_SuperMarket>(); }

// File numbers restart at 1 in each aisle: index 12 gives fire_1 (12 - 11) and index 35 gives
// cloth_12 (35 - 23). The offsets 11 and 23 hold for twelve items per aisle and must change with
// that number.
std::string Sorting_SuperMarket::itemFile(int index) {
    if (index < kItemsPerAisle) return "SM_Obj_sweet_" + std::to_string(index + 1) + ".png";
    if (index < 2 * kItemsPerAisle) return "SM_Obj_fire_" + std::to_string(index - 11) + ".png";
    return "SM_Obj_cloth_" + std::to_string(index - 23) + ".png";
}

bool Sorting_SuperMarket::init() {
    if (!ScreenLayer::init()) return false;
    setPraise(game::kPraise12);

    panel = game::attachPanel(this, panelClaim_, setting_market, {.z = 1000});

    category = kSweets;
    pickCount = 1;
    // The basket's entrance takes 1.5 + 3.5 + 2.0 = 7.0 s, so the first bubble and the first
    // touches come half a second after it ends.
    targetDelay = 7.5f;
    const float fx = game::fitX(), fy = game::fitY();
    // Scaled once here and read both when the items are placed and when one goes back, so this
    // must be filled before buildShop runs.
    shelfPositions.clear();
    for (const auto& p : kShelf) shelfPositions.emplace_back(p[0] * fx, p[1] * fy);

    buildShop();
    randomNoGenerator();
    buildBasket();

    // Needs all three steps above: the item textures from the shop, the drawn indices, and the
    // bubble that becomes the target's parent.
    randomTargetGenerate();
    bubble->runAction(Sequence::create({DelayTime::create(targetDelay), EaseBackOut::create(ScaleTo::create(0.4f, 1))}));

    registerTouch();
    Touch_Enable();
    // No banner fit, and no listener from the skeleton: the scene switches its own one.
    applySkeleton({.registerTouch = false, .inputOffAtStart = false, .keyBack = true, .bannerFit = false});
    return true;
}

// ---- Scene contents ---------------------------------------------------------------------------

void Sorting_SuperMarket::buildShop() {
    const float fx = game::fitX(), fy = game::fitY();
    const Size win = Director::getInstance()->getWinSize();

    bgLayer = Layer::create();
    addChild(bgLayer);
    shelfLayer = Layer::create();
    shelfLayer->setPosition(0, 0);
    addChild(shelfLayer, 50);

    for (int k = 0; k < 6; ++k) {
        if (k < 3) createSprite(bgLayer, "SuperMarket_bg.png", {win.width / 2 + 768 * k, win.height / 2}, fx, fy, 0);
        if (k < 2)
            createSprite(shelfLayer, "SuperMarket_mainCupboard_Front.png", {kCupboardFrontX[k] * fx, 470 * fy}, 0.6f * fx,
                         0.8f * fy, 25);
        createSprite(bgLayer, "SuperMarket_cupboard_1.png", {kCupboardX[k] * fx, 565 * fy}, fx, fy, 2);
        // The negative x scale mirrors every second back panel, so one picture serves both sides
        // of an aisle.
        createSprite(shelfLayer, "SuperMarket_mainCupboard_back.png", {kCupboardBackX[k] * fx, 420 * fy},
                     k % 2 == 1 ? -fx : fx, fy, 2);
    }

    for (int j = 0; j < kItemsPerAisle; ++j) {
        for (int i : {j, j + kItemsPerAisle, j + 2 * kItemsPerAisle}) {
            Sprite* item = Sprite::create(itemFile(i));
            // Anchored at the middle of its foot, so a shelf position is the point where the item
            // stands.
            item->setAnchorPoint({0.5f, 0});
            item->setPosition(shelfPositions[static_cast<std::size_t>(i)]);
            // Odd indices stand in front of even ones. The value is kept because a drag overwrites
            // the z order and returnToShelf has to restore it.
            itemZOrder[i] = i % 2 == 0 ? 5 : 10;
            // The item index doubles as the tag, which the bubble's target copies and touchEnded
            // compares.
            shelfLayer->addChild(item, itemZOrder[i], i);
            items[i] = item;
        }
    }
}

void Sorting_SuperMarket::buildBasket() {
    const float fx = game::fitX(), fy = game::fitY();
    const Size win = Director::getInstance()->getWinSize();

    basketLayer = Layer::create();
    basketLayer->setScale(0.6f);
    basketLayer->setPosition(-455 * fx, 105 * fy);
    addChild(basketLayer, 30);
    // Waits 1.5 s, walks in from the left for 3.5 s, then comes closer for 2 s, growing from 0.6
    // to 0.8 while moving down. A change to these times must be matched in init's targetDelay.
    basketLayer->runAction(Sequence::create(
        {DelayTime::create(1.5f), MoveTo::create(3.5f, {6 * fx, 105 * fy}),
         Spawn::create({ScaleTo::create(2.0f, 0.8f), MoveBy::create(2.0f, {0, -150 * fy}), bob()})}));

    createSprite(basketLayer, "SM_girl_basket.png", {375, 365}, 1, 1, 50);
    createSprite(basketLayer, "SuperMarket_basket_front.png", {375, 181}, 1, 1, 100);
    createSprite(basketLayer, "SuperMarket_basket_front_1.png", {375, 181}, 1, 1, 100);

    bubble = Sprite::create("SM_popup.png");
    bubble->setPosition(397, 568);
    bubble->setScale(0);
    bubble->setFlippedX(true);
    bubble->setAnchorPoint({0, 0});
    basketLayer->addChild(bubble, 0);

    // Drawn with zero opacity because just its bounding box matters. It shares basketLayer with
    // the proxy, so the two boxes compare directly whatever the layer's scale or position.
    dropZone = createSprite(basketLayer, "SM_popup.png", {382 * fx, 198 * fy}, 1.5f, 0.75f, 100);
    dropZone->setOpacity(0);

    completeParticle = ParticleSystem::create("MV_ToolCompleteParticle.plist");
    completeParticle->setPosition(265 * fx, 420 * fy);
    completeParticle->setScale(fx, fy);
    completeParticle->stopSystem();
    basketLayer->addChild(completeParticle, 150);

    starParticle = ParticleSystem::create("fallingstar.plist");
    starParticle->setPosition(win.width / 2, win.height);
    starParticle->setScale(fx, fy);
    starParticle->stopSystem();
    basketLayer->addChild(starParticle, 150);

    dragProxy = Sprite::create("SuperMarket_basket_front.png");
    dragProxy->setAnchorPoint({0.5f, 0});
    dragProxy->setPosition(6200 * fx, 2960 * fy);
    dragProxy->setScale(fx, fy);
    dragProxy->setOpacity(0);
    basketLayer->addChild(dragProxy, -100);
}

void Sorting_SuperMarket::registerTouch() {
    touchListener = EventListenerTouchOneByOne::create();
    touchListener->onTouchBegan = [this](Touch* t, Event*) { return touchBegan(t); };
    touchListener->onTouchMoved = [this](Touch* t, Event*) { touchMoved(t); };
    touchListener->onTouchEnded = [this](Touch* t, Event*) { touchEnded(t); };
    touchListener->onTouchCancelled = [this](Touch* t, Event*) { touchCancelled(t); };
    // Starts off so that nothing can be dragged during the entrance; the first target's delayed
    // touch_enable turns it on.
    touchListener->setEnabled(false);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener, this);
}

// ---- Wanted items -----------------------------------------------------------------------------

void Sorting_SuperMarket::randomNoGenerator() {
    // Redraws until it hits an unused index, so no item is wanted twice; c = 1 draws from 12 to
    // 23. The marks are not cleared here, so repeated calls use up an aisle, and the inner loop
    // cannot end once no free item is left in it.
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < kWantedPerAisle; ++k) {
            int i;
            do {
                i = random::randomInt(kItemsPerAisle * c, kItemsPerAisle * c + kItemsPerAisle - 1);
            } while (usedItem[i]);
            usedItem[i] = true;
            wantedItems[c][k] = i;
        }
    }
}

// Shows the current wanted item in the bubble. The category is the row of wantedItems and
// pickCount counts from 1, hence the - 1 below; values outside those ranges leave the bubble as it
// is.
void Sorting_SuperMarket::randomTargetGenerate() {
    if (category < kSweets || category > kClothes || pickCount < 1 || pickCount > kWantedPerAisle) return;
    if (targetSprite) targetSprite->removeFromParent();
    targetIndex = wantedItems[category][pickCount - 1];
    targetSprite = Sprite::createWithTexture(items[targetIndex]->getTexture());
    targetSprite->setPosition(105, 150);
    targetSprite->setScale(1);
    targetSprite->setTag(items[targetIndex]->getTag());
    bubble->addChild(targetSprite);
    // Opens touches after targetDelay. Between two targets of the same aisle the listener stays
    // on, so there the call changes nothing.
    targetSprite->runAction(Sequence::create(
        {DelayTime::create(targetDelay), ScaleTo::create(0, 1), CallFunc::create([this] { touch_enable(); })}));
}

// ---- Touches ----------------------------------------------------------------------------------

void Sorting_SuperMarket::touch_enable() {
    if (touchListener) touchListener->setEnabled(true);
}

void Sorting_SuperMarket::touch_disable() {
    if (!touchListener) return;
    touchListener->setEnabled(false);
    // A disabled listener hears nothing more of the finger, so its item would hang in the air.
    if (isDragging) {
        dragProxy->setPosition(kProxyParking);
        isDragging = false;
        dragTouchId_ = -1;
        returnToShelf(dragIndex);
    }
}

bool Sorting_SuperMarket::touchBegan(Touch* touch) {
    // One item at a time: a second finger must not take the first one's item out of its hand.
    if (isDragging) return false;
    touchPoint = convertToNodeSpace(touch->getLocation());
    // Item boxes are in shelfLayer's space, and that layer slides between aisles, so the point
    // must be converted before the test.
    const Vec2 p = shelfLayer->convertFromNode(this, touchPoint);
    for (int i = 0; i < kItemCount; ++i) {
        Sprite* item = items[i];
        // Opacity 255 marks an item still for sale; completeTask sets 254, which looks the same.
        // Delivered items live in basketLayer, where their boxes no longer fit this point. Where
        // boxes overlap, the lowest index wins, whatever is drawn on top.
        if (item->getOpacity() != 255 || !item->getBoundingBox().containsPoint(p)) continue;
        isDragging = true;
        dragIndex = i;
        dragTouchId_ = touch->getId();
        item->setLocalZOrder(kDraggedZ);
        // The proxy shows the item's image but keeps its own box: the drop test is the basket's.
        dragProxy->setTexture(item->getTexture());
        dragProxy->setScaleY(game::fitAverage() * 0.6f);
        Tap_Sound();
        return true;
    }
    // A touch on empty space is accepted too, but with no drag under its id the later handlers
    // ignore it.
    return true;
}

void Sorting_SuperMarket::touchMoved(Touch* touch) {
    touchPoint = convertToNodeSpace(touch->getLocation());
    if (!isDragging || touch->getId() != dragTouchId_) return;
    // The same finger point is converted twice, once for each parent layer. The proxy leaves its
    // parking place with the first move, so a tap without movement counts as a miss.
    items[dragIndex]->setPosition(shelfLayer->convertFromNode(this, touchPoint));
    dragProxy->setPosition(basketLayer->convertFromNode(this, touchPoint));
}

void Sorting_SuperMarket::touchEnded(Touch* touch) {
    touchPoint = convertToNodeSpace(touch->getLocation());
    if (!isDragging || touch->getId() != dragTouchId_) return;
    Sprite* item = items[dragIndex];
    const bool inBasket = dragProxy->getBoundingBox().intersectsRect(dropZone->getBoundingBox());
    // targetSprite is null while the bubble swaps targets, so an item dropped in that gap goes
    // back to the shelf like a wrong one.
    if (inBasket && targetSprite && item->getTag() == targetSprite->getTag()) {
        deliver(item);
        return;
    }
    dragProxy->setPosition(kProxyParking);
    isDragging = false;
    dragTouchId_ = -1;
    returnToShelf(dragIndex);
    depreciation();
}

void Sorting_SuperMarket::touchCancelled(Touch* touch) {
    if (!isDragging || touch->getId() != dragTouchId_) return;
    // Not the child's mistake: back to the shelf without a word.
    dragProxy->setPosition(kProxyParking);
    isDragging = false;
    dragTouchId_ = -1;
    returnToShelf(dragIndex);
}

void Sorting_SuperMarket::returnToShelf(int index) {
    if (index < 0 || index >= kItemCount) return;
    // Opacity is left alone, so the item can be picked up again at once.
    items[index]->setPosition(shelfPositions[static_cast<std::size_t>(index)]);
    items[index]->setLocalZOrder(itemZOrder[index]);
}

// ---- Delivery ---------------------------------------------------------------------------------

void Sorting_SuperMarket::deliver(Sprite* item) {
    const float fx = game::fitX(), fy = game::fitY();
    dragProxy->setPosition(kProxyParking);

    // Keeps the sprite alive while it has no parent; otherwise removal from shelfLayer could free
    // it before basketLayer takes it.
    RefPtr<Sprite> hold(item);
    item->removeFromParentAndCleanup(false);
    basketLayer->addChild(item, kInBasketZ);

    // The two ranges leave a gap around the basket's middle at x = 375, so items pile up on both
    // sides.
    const int x = landsLeft(dragIndex) ? random::randomInt(255, 315) : random::randomInt(435, 505);
    const int y = random::randomInt(105, 150);
    const Vec2 landing(static_cast<float>(x) * fx, static_cast<float>(y) * fy);
    // Dropped into the basket's mouth, it settles into the basket a little smaller.
    item->setPosition(430 * fx, 295 * fy);
    // The burst and the praise wait for the 0.4 s fall, but completeTask below runs at once, so
    // the next target is already on its way meanwhile.
    item->runAction(Sequence::create(
        {Spawn::create({MoveTo::create(0.4f, landing),
                        ScaleTo::create(0.4f, item->getScaleX() - 0.08f, item->getScaleY() - 0.08f)}),
         CallFunc::create([this] { particleReset(); }), CallFunc::create([this] { appriciation(); })}));

    completeParticle->setPosition(dropZone->getPosition());
    completeTask();
}

void Sorting_SuperMarket::completeTask() {
    // Must be cleared before touch_disable is called further down, which would otherwise treat the
    // delivered item as still held and give it shelf coordinates inside basketLayer.
    isDragging = false;
    dragTouchId_ = -1;
    items[dragIndex]->setOpacity(254);
    pickCount += 1;
    if (targetSprite) {
        targetSprite->removeFromParent();
        targetSprite = nullptr;
    }

    // A quick delivery can come while the bubble is still opening; its new close-and-open
    // takes over instead of fighting it.
    bubble->stopAllActions();
    if (pickCount <= kWantedPerAisle) {
        // The target is swapped while the bubble is shrunk to nothing, so the change is not seen.
        bubble->runAction(Sequence::create({EaseBackIn::create(ScaleTo::create(0.2f, 0)),
                                            CallFunc::create([this] { randomTargetGenerate(); }), DelayTime::create(0.3f),
                                            EaseBackOut::create(ScaleTo::create(0.4f, 1))}));
        return;
    }

    touch_disable();
    pickCount = 1;
    targetDelay = 0.5f;
    // Aisles are visited as sweets, clothes, fireworks, while on the strip fireworks lie in the
    // middle. So the shop slides two aisles left (-1536), then one back right (+768). After
    // fireworks the default case ends the game.
    switch (category) {
    case kSweets:
        category = kClothes;
        scrollStep = -1536;
        break;
    case kClothes:
        category = kFireworks;
        scrollStep = 768;
        break;
    default:
        finish();
        return;
    }
    // Opens again at 10.2 s, after changeAisle has put the new target inside at 9 s.
    bubble->runAction(Sequence::create({EaseBackIn::create(ScaleTo::create(0.2f, 0)), DelayTime::create(10.0f),
                                        EaseBackOut::create(ScaleTo::create(0.4f, 1))}));
    changeAisle();
}

void Sorting_SuperMarket::changeAisle() {
    const float fx = game::fitX(), fy = game::fitY(), avg = game::fitAverage();
    // The girl steps back from 2 to 4 s, waits until 7 s and returns by 9 s, when the new target
    // and touches arrive. The two vertical moves of 150 cancel out, so she ends at the same height
    // for each aisle.
    basketLayer->runAction(Sequence::create(
        {DelayTime::create(2.0f),
         Spawn::create({ScaleTo::create(2.0f, avg * 0.5f), MoveBy::create(2.0f, {0, 150 * fy}), bob()}),
         DelayTime::create(3.0f),
         Spawn::create({ScaleTo::create(2.0f, 0.8f), MoveBy::create(2.0f, {0, -150 * fy}), bob()}),
         CallFunc::create([this] { randomTargetGenerate(); }), CallFunc::create([this] { touch_enable(); })}));
    // Both layers slide by the same amount from 4.5 to 6.5 s, inside the girl's pause, so items
    // stay on their shelves and she seems to stay in place.
    for (Layer* shop : {bgLayer, shelfLayer})
        shop->runAction(Sequence::create({DelayTime::create(4.5f), MoveBy::create(2.0f, {scrollStep * fx, 0})}));
}

void Sorting_SuperMarket::finish() {
    category = kFinished;
    // The thanks stay up for 3 s, then the bubble closes and the stars start at 3.2 s.
    bubble->runAction(Sequence::create({CallFunc::create([this] { touch_disable(); }), DelayTime::create(3.0f),
                                        EaseBackIn::create(ScaleTo::create(0.2f, 0)),
                                        CallFunc::create([this] { starParticle->resetSystem(); })}));
    Label* thanks = Label::createWithTTF("Thank you!!", "arial.ttf", 33);
    // The same spot in the bubble as the target, which completeTask has already removed.
    thanks->setPosition(105, 150);
    thanks->setTextColor({255, 0, 0, 255});
    thanks->enableBold();
    thanks->enableShadow({0, 0, 0, 255}, {2, -2});
    bubble->addChild(thanks);
    // Opens right away, without waiting for the bubble to close or the stars to fall.
    if (setting_market) setting_market->OpenSetting_Pannal();
}

void Sorting_SuperMarket::particleReset() { completeParticle->resetSystem(); }

void Sorting_SuperMarket::depreciation() { game::playFeedback(game::kDepreciation3); }
