// Fruit slicing: sweets, fruit and bombs are thrown up in arcs and the child slices them with a
// swipe. A cut splits an object into two tumbling halves and leaves a juice splash; a cut bomb
// shakes, explodes and costs one of three lives. The third lost life ends the game with the
// panel's failure popup. It opens with a demonstration throw and cut, with input off.
#pragma once

#include "app/screen.h"
#include "menus/setting_panel.h"
#include "engine/motion_streak.h"
#include "engine/sprite.h"

#include <array>
#include <vector>


class Zelvora_fruit_ninja : public game::ScreenLayer {
public:
    static constexpr int kSlots = 50;
    static constexpr int kObjects = 22;
    static constexpr int kJuicy = 20;  // 21 and 22 are the bombs

    static zel::Scene* createScene();
    bool init() override;

    void hint_action();
    void show_fruit_cut();
    void start_fruit();
    void Create_fruit();
    void Removed_Sprite(int slot);
    // Takes off the layer what can no longer be seen and has nothing left to do: halves and
    // splashes of earlier cuts whose flight or fade has ended out of sight, fully faded or hidden,
    // and missed objects whose throw has ended below the screen. The latest cut's are kept (they
    // are the ones above). Called with every throw, so a long game keeps a bounded layer.
    void sweepLeftovers();
    void ViewComplete();
    // The banner does not squeeze this screen.
    void viewScale() override {}

    // Thrown objects; a slot is emptied when its object is cut, and overwritten when the ring
    // comes round to it again.
    std::array<zel::Sprite*, kSlots> fruits{};
    int fruitSlot = 0;
    zel::Sprite* demoFruit = nullptr;
    // Invisible; its position is the slice test point.
    zel::Sprite* slicePoint = nullptr;
    zel::MotionStreak* streak = nullptr;
    // The most recent cut's halves and splash.
    zel::Sprite* pieceOne = nullptr;
    zel::Sprite* pieceTwo = nullptr;
    zel::Sprite* juice = nullptr;
    zel::ParticleSystem* bombBlast = nullptr;
    // Also the slice sound lock: while it runs an action no slice sound starts.
    zel::Sprite* bg = nullptr;
    // Front life icons, left to right; a life is gone when its icon has faded to 0.
    std::array<zel::Sprite*, 3> lifeIcons{};
    // The icons stand for the values above 1.
    int lives = 4;
    bool isGameOver = false;
    // By object number − 1.
    std::array<zel::Color3B, kJuicy> juiceColours{};
    // Where the halves of object n go, in the whole object's own unscaled space: [n − 1][half].
    std::array<std::array<zel::Vec2, 2>, kObjects> sliceAnchors{};
    setting_panel* panel = nullptr;

protected:
    bool onTouchBegan(zel::Touch* touch) override;
    void onTouchMoved(zel::Touch* touch) override;
    void onTouchEnded(zel::Touch* touch) override;

private:
    game::RegistryPointer<setting_panel> panelClaim_;
    void fillJuiceColours();
    void fillSliceAnchors();
    void createLifePanel();
    void sliceAtPoint();
    // Cuts `object` (number = its tag) into halves; the object leaves the layer.
    void cut(zel::Sprite* object, bool withSound);
    void blowUp(zel::Sprite* shell);
    void splash(zel::Sprite* half1, zel::Sprite* half2, const zel::Vec2& at, float rotation, int number);

    // Play has started: the demonstration is over and swipes count.
    bool playing_ = false;
    // Halves and splashes on the layer, for sweepLeftovers.
    std::vector<zel::Sprite*> leftovers_;
};
