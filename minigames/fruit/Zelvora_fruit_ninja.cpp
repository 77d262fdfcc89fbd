// Fruit slicing: the scene, the opening demonstration, the throws and the end check.
#include "minigames/fruit/Zelvora_fruit_ninja.h"

#include "app/effects.h"
#include "app/globals.h"
#include "engine/random.h"
#include "menus/setting_panel.h"

#include <string>

using namespace zel;

// The panel's replay_action() asks for this screen by the string "Zelvora_fruit_ninja", so
// renaming the class means changing that string too.
ZELVORA_REGISTER_SCREEN(Zelvora_fruit_ninja)

Scene* Zelvora_fruit_ninja::createScene() { return game::createScreenScene<Zelvora_fruit_ninja>(); }

// ---- Scene contents ---------------------------------------------------------------------------

bool Zelvora_fruit_ninja::init() {
    if (!ScreenLayer::init()) return false;
    const float fx = game::fitX(), fy = game::fitY();

    lives = 4;
    // Must be set before attachPanel(), because the panel reads it while it builds itself. 2 puts
    // its buttons in a column on the right, clear of the life panel at the top left.
    how_open = 2;
    panel = game::attachPanel(this, panelClaim_, setting_Zelvora_fruit_ninja, {.z = 100, .parkMinigameButton = true});

    fillJuiceColours();

    bg = createSprite(this, "Zelvora_Fruit_Bg.png", {384 * fx, 512 * fy}, fx, fy, 0);

    bombBlast = ParticleSystem::create("BombExplose.plist");
    // Stopped at once, so that the blast does not play as soon as the screen opens.
    bombBlast->stopSystem();
    addChild(bombBlast, 500);

    applySkeleton({.registerTouch = true, .inputOffAtStart = false, .keyBack = true, .bannerFit = false});
    setAnchorPoint({0.5f, 1.0f});
    schedule([this](float) { viewScale(); }, "viewScale");

    slicePoint = createSprite(this, "SlicePoint.png", {512 * fx, 384 * fy}, fx, fy, 0);
    slicePoint->setColor(Color3B::BLACK);
    slicePoint->setVisible(false);

    streak = MotionStreak::create(0.5f, 1, 15, Color3B::WHITE, "streak_edited.png");
    addChild(streak, 1);

    fillSliceAnchors();
    createLifePanel();

    // Starts a chain of one-shot timers: the demonstration at 0.2 s, its cut 1 s later, and play 3
    // s after that, so touches open about 4.2 s after this line.
    scheduleOnce([this](float) { hint_action(); }, 0.2f, "hint_action");

    // No touches until play starts. The transition this screen arrives with switches input back
    // on when it ends, a second into the demonstration, so the switch is held off every frame
    // until then.
    Touch_Disable();
    schedule([this](float) { Touch_Disable(); }, "holdInputOff");

    // Needs createLifePanel() to have run, since it dereferences the three life icons. The repeat
    // below then polls them five times a second.
    ViewComplete();
    schedule([this](float) { ViewComplete(); }, 0.2f, "ViewComplete");
    return true;
}

void Zelvora_fruit_ninja::fillJuiceColours() {
    juiceColours = {{{210, 242, 78},  {215, 1, 5},     {231, 149, 23},  {226, 141, 16},  {255, 187, 2},
                     {182, 108, 45},  {66, 55, 90},    {230, 51, 54},   {253, 219, 67},  {188, 11, 25},
                     {226, 165, 7},   {245, 223, 187}, {247, 220, 33},  {230, 209, 164}, {161, 76, 42},
                     {228, 223, 192}, {189, 225, 77},  {213, 85, 8},    {236, 225, 192}, {251, 151, 8}}};
}

// Entries 16 to 20 repeat entries 1 to 5, and 21 and 22 repeat 8 and 9, so a change to one of
// those pairs may be needed in its copy as well.
void Zelvora_fruit_ninja::fillSliceAnchors() {
    sliceAnchors = {{{Vec2(92, 60), Vec2(36, 60)},   {Vec2(85, 65), Vec2(41, 66)},   {Vec2(240, 82), Vec2(89, 92)},
                     {Vec2(142, 88), Vec2(61, 87)},  {Vec2(120, 60), Vec2(50, 60)},  {Vec2(57, 44), Vec2(57, 74)},
                     {Vec2(91, 35), Vec2(44, 35)},   {Vec2(137, 149), Vec2(63, 149)}, {Vec2(55, 47), Vec2(23, 47)},
                     {Vec2(46, 30), Vec2(47, 129)},  {Vec2(62, 33), Vec2(62, 82)},   {Vec2(86, 65), Vec2(33, 71)},
                     {Vec2(127, 64), Vec2(53, 62)},  {Vec2(49, 32), Vec2(23, 45)},   {Vec2(97, 67), Vec2(97, 138)},
                     {Vec2(92, 60), Vec2(36, 60)},   {Vec2(85, 65), Vec2(41, 66)},   {Vec2(240, 82), Vec2(89, 92)},
                     {Vec2(142, 88), Vec2(61, 87)},  {Vec2(120, 60), Vec2(50, 60)},  {Vec2(137, 149), Vec2(63, 149)},
                     {Vec2(55, 47), Vec2(23, 47)}}};
}

void Zelvora_fruit_ninja::createLifePanel() {
    const float fx = game::fitX(), fy = game::fitY();
    createSprite(this, "MiniGameLife_Panel.png", {215 * fx, 956 * fy}, fx, fy, 50);
    const Vec2 at[3] = {{166, 956}, {216, 953}, {265, 956}};
    for (int k = 0; k < 3; ++k) {
        const Vec2 p{at[k].x * fx, at[k].y * fy};
        createSprite(this, "MiniGameLife_Back.png", p, 1, 1, 50);
        // The front icon is added after the back one at the same place and z-order, so it covers
        // it, and the back shows once the front turns transparent. Only the front is kept, because
        // ViewComplete() reads its opacity.
        lifeIcons[static_cast<std::size_t>(k)] = createSprite(this, "MiniGameLife_Frunt.png", p, 1, 1, 50);
    }
}

// ---- Opening demonstration --------------------------------------------------------------------

void Zelvora_fruit_ninja::hint_action() {
    const float fx = game::fitX(), fy = game::fitY();
    const Size win = Director::getInstance()->getWinSize();
    // The marker and the trail share this start, and show_fruit_cut() moves both to the same end
    // in the same time, so they stay together.
    slicePoint->setPosition(209 * fx, 373 * fy);
    streak->setPosition(209 * fx, 373 * fy);
    // The trail starts here, not from wherever the streak waited before.
    streak->reset();

    demoFruit = createSprite(this, "Zelvora_FruitSlice_Obj1.png", {win.width / 2, -200 * fy}, fx, fy, 10);
    demoFruit->setTag(1);
    demoFruit->setOpacity(255);
    demoFruit->runAction(
        Spawn::create({JumpTo::create(2.0f, {50 * fx, -200 * fy}, 800 * fy, 1), RotateBy::create(2.0f, 180)}));
    // Timed for the top of the jump. Half-way through its 2 s the fruit is 800 above its start at
    // -200, so it is cut at a height of 600 (times fy).
    scheduleOnce([this](float) { show_fruit_cut(); }, 1.0f, "show_fruit_cut");
}

void Zelvora_fruit_ninja::show_fruit_cut() {
    const float fx = game::fitX(), fy = game::fitY();
    slicePoint->runAction(MoveTo::create(0.5f, {424 * fx, 535 * fy}));
    streak->runAction(MoveTo::create(0.5f, {424 * fx, 535 * fy}));
    if (demoFruit) {
        cut(demoFruit, false);
        // Forgotten after the cut, so a further call cannot cut the same sprite twice.
        demoFruit = nullptr;
    }
    scheduleOnce([this](float) { start_fruit(); }, 3.0f, "start_fruit");
}

void Zelvora_fruit_ninja::start_fruit() {
    // Comes before Touch_Enable(): if the per-frame hold were still scheduled, it would switch
    // touches off again on the next frame.
    unschedule("holdInputOff");
    playing_ = true;
    Touch_Enable();
    schedule([this](float) { Create_fruit(); }, 0.7f, "Create_fruit");
}

// ---- Throwing ---------------------------------------------------------------------------------

void Zelvora_fruit_ninja::Create_fruit() {
    sweepLeftovers();
    const float fx = game::fitX(), fy = game::fitY();
    const Size win = Director::getInstance()->getWinSize();

    // The pictures are numbered from 1, hence the + 1: a remainder of 0 gives Obj1. The same
    // number becomes the sprite's tag, as with the demonstration fruit.
    const int number = static_cast<int>(random::arc4() % kObjects) + 1;
    const int lane = static_cast<int>(random::arc4() % 3);
    // The remainder runs from 0 to 180, so a throw turns by 180 to 360 degrees, in either
    // direction with equal chance.
    const float magnitude = 180.0f + static_cast<float>(random::arc4() % 181);
    const float spin = (random::arc4() % 2 == 1) ? magnitude : -magnitude;

    // A copy for the callback below, which runs 2 s later. By then fruitSlot has moved on, as a
    // new throw comes every 0.7 s.
    const int slot = fruitSlot;
    Sprite* object = Sprite::create("Zelvora_FruitSlice_Obj" + std::to_string(number) + ".png");
    fruits[static_cast<std::size_t>(slot)] = object;
    object->setScale(fx, fy);
    addChild(object, 10);
    object->setTag(number);
    object->setOpacity(255);

    switch (lane) {
    case 0: object->setPosition(win.width / 2, -200 * fy); break;
    case 1: object->setPosition(256 * fx, -200 * fy); break;
    default: object->setPosition(340 * fx, -200 * fy); break;
    }

    // Either side is equally likely, whatever the lane. Start and target are both at -200, below
    // the screen, so the 1000 jump peaks at 800 (times fy) after 1 s, higher than the
    // demonstration's 600.
    const Vec2 target = (random::arc4() % 2 == 0) ? Vec2(974 * fx, -200 * fy) : Vec2(50 * fx, -200 * fy);
    object->runAction(Sequence::create({Spawn::create({JumpTo::create(2.0f, target, 1000 * fy, 1), RotateBy::create(2.0f, spin)}),
                                        CallFunc::create([this, slot] { Removed_Sprite(slot); })}));

    // The slots are used as a ring: after kSlots - 1 the next throw goes back to slot 0 and
    // overwrites the pointer held there.
    fruitSlot = fruitSlot < kSlots - 1 ? fruitSlot + 1 : 0;
}

void Zelvora_fruit_ninja::Removed_Sprite(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    Sprite*& object = fruits[static_cast<std::size_t>(slot)];
    if (object && object->getPositionY() > 1200 * game::fitY()) {
        object->removeFromParent();
        object = nullptr;
    }
}

// ---- End check --------------------------------------------------------------------------------

void Zelvora_fruit_ninja::ViewComplete() {
    // This check keeps being polled after the end, so without the flag each later call would start
    // the popup's moves again.
    if (isGameOver) return;
    for (const Sprite* icon : lifeIcons)
        if (icon->getOpacity() != 0) return;
    isGameOver = true;
    // Stops new throws only; objects already in the air finish their flight.
    unschedule("Create_fruit");
    // Type 3 is the failed popup, with menu and replay, sliding in after 0.3 s. The panel may be
    // null if it could not be built, and then the game ends without a popup.
    if (panel) panel->Set_btn_position(3, 0.3f);
}
