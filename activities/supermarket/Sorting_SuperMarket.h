// Story level 1: a girl with a basket walks through three supermarket aisles (sweets, fireworks,
// clothes) and asks for six items in each; the child drags the wanted item from the shelf into
// her basket. Played in the order sweets, clothes, fireworks; the last delivery opens the panel.
#pragma once

#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/sprite.h"

#include <vector>


class Sorting_SuperMarket : public game::ScreenLayer {
public:
    static constexpr int kItemCount = 36;
    static constexpr int kItemsPerAisle = 12;
    static constexpr int kWantedPerAisle = 6;
    // `category` values: the aisle being played, or finished.
    static constexpr int kSweets = 0, kFireworks = 1, kClothes = 2, kFinished = 4;

    static zel::Scene* createScene();
    bool init() override;

    // Draws the six wanted items of every aisle, distinct within an aisle, once at creation.
    void randomNoGenerator();
    // Puts entry `pickCount` of the current aisle's row into the bubble; touch comes on after
    // `targetDelay`.
    void randomTargetGenerate();
    // After a correct delivery: the next wanted item, an aisle change, or the end.
    void completeTask();
    // Only the scene's own listener: the panel's buttons and the back key stay as they are.
    void touch_enable();
    void touch_disable();
    void particleReset();
    // The praise is the inherited appriciation, 7 times in 12; this is 1/3 each of three sounds.
    void depreciation();

    // The image file of item `index` (0..35).
    static std::string itemFile(int index);

    std::vector<zel::Vec2> shelfPositions;
    zel::Sprite* items[kItemCount] = {};
    int itemZOrder[kItemCount] = {};
    int category = kSweets;
    int wantedItems[3][kWantedPerAisle] = {};
    bool usedItem[kItemCount] = {};
    int pickCount = 1;
    float targetDelay = 7.5f;
    float scrollStep = 0;
    int targetIndex = -1;
    int dragIndex = -1;
    bool isDragging = false;

    zel::Layer* bgLayer = nullptr;
    zel::Layer* shelfLayer = nullptr;
    zel::Layer* basketLayer = nullptr;
    zel::Sprite* bubble = nullptr;
    // Null between a delivery and the next wanted item: nothing is wanted then.
    zel::Sprite* targetSprite = nullptr;
    zel::Sprite* dropZone = nullptr;
    zel::Sprite* dragProxy = nullptr;
    zel::ParticleSystem* completeParticle = nullptr;
    zel::ParticleSystem* starParticle = nullptr;
    zel::EventListenerTouchOneByOne* touchListener = nullptr;
    setting_panel* panel = nullptr;

private:
    game::RegistryPointer<setting_panel> panelClaim_;
    void buildShop();
    void buildBasket();
    void registerTouch();

    bool touchBegan(zel::Touch* touch);
    void touchMoved(zel::Touch* touch);
    void touchEnded(zel::Touch* touch);
    void touchCancelled(zel::Touch* touch);

    void deliver(zel::Sprite* item);
    // Back to the shelf at once, with its shelf z-order.
    void returnToShelf(int index);
    // The girl walks off, the shop scrolls by `scrollStep`, she walks back in.
    void changeAisle();
    void finish();

    // The finger that carries the dragged item; other fingers are not claimed meanwhile.
    int dragTouchId_ = -1;
};
