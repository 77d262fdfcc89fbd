// Buttons: image items in holders that dispatch taps and can be switched off as a whole, and
// stand-alone widget buttons with touch-event callbacks.
//
// Both kinds are sprites, so they draw like any image and `displayedFile()` names the picture on
// screen (scripts find buttons by file name). Both claim a touch only when it begins on an enabled,
// shown button and swallow the touches they claim, so nothing below reacts to a press on a button.
// A callback may remove its own button or holder, or replace the scene: the button stays valid
// until the frame ends.
#pragma once

#include "engine/math.h"
#include "engine/node.h"
#include "engine/sprite.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zel {

class EventListenerTouchOneByOne;

// True when the world point lies on the node's content rectangle. A node collapsed to nothing
// (a zero scale on it or on an ancestor) contains no point.
bool nodeContainsWorldPoint(const Node* node, const Vec2& world);

using MenuCallback = std::function<void(Ref* sender)>;

// An image item for a holder (`Menu`): shows its normal image, the selected image while a finger
// presses it, and calls back when the finger is lifted on it. The item keeps the normal image's
// size whatever picture it shows.
class MenuItemImage : public Sprite {
public:
    // `callback` may be empty: the item then still takes the touches on it and does nothing.
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 MenuCallback callback = nullptr);

    // Swaps a picture (a sound button showing on or off); the item takes the new normal size.
    void setNormalImage(const std::string& file);
    void setSelectedImage(const std::string& file);
    const std::string& getNormalImage() const { return normal_; }
    const std::string& getSelectedImage() const { return selected_; }
    void setCallback(MenuCallback callback) { callback_ = std::move(callback); }

    // A disabled item takes no touches; a holder may still hold it.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    // Driven by the holder.
    void selected();
    void unselected();
    bool isSelected() const { return isSelected_; }
    // Runs the callback if the item is enabled.
    void activate();

protected:
    MenuItemImage() = default;
    bool initWithImages(const std::string& normalImage, const std::string& selectedImage, MenuCallback callback);

private:
    void refreshImage();

    std::string normal_, selected_;
    MenuCallback callback_;
    bool enabled_ = true;
    bool isSelected_ = false;
};

// A holder of image items. Layer-like: it sits at the origin with the window's size and places
// its items relative to its own position, so moving the holder moves its items.
//
// A touch is claimed when it begins on an enabled, shown item of an enabled, shown holder. The
// pressed item follows the finger; lifting the finger on it activates it. A holder switched off
// during a press does not activate anything on release.
class Menu : public Layer {
public:
    static Menu* create();
    static Menu* create(MenuItemImage* item);
    static Menu* create(std::initializer_list<MenuItemImage*> items);
    static Menu* createWithArray(const std::vector<MenuItemImage*>& items);

    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    void onExit() override;

protected:
    Menu() = default;
    bool initWithItems(const std::vector<MenuItemImage*>& items);

private:
    // The top-most enabled, shown item under the world point, or null.
    MenuItemImage* itemForTouch(const Vec2& world) const;
    void releaseSelection();

    bool enabled_ = true;
    bool tracking_ = false;
    int touchId_ = -1;
    RefPtr<MenuItemImage> selectedItem_;
};

namespace ui {

enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };

// A widget button: one image (optionally a second one while pressed), a tag, and callbacks for
// every phase of the touch. ENDED is reported only for a release on the button; a release
// elsewhere, or one after the button was disabled, is CANCELED.
class Button : public Sprite {
public:
    using TouchEventType = ui::TouchEventType;
    using TouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    using ClickCallback = std::function<void(Ref* sender)>;

    // Without a pressed image the normal one stays on while pressed.
    static Button* create(const std::string& normalImage, const std::string& pressedImage = "");

    void loadTextureNormal(const std::string& file);
    void loadTexturePressed(const std::string& file);
    const std::string& getNormalImage() const { return normal_; }

    void addTouchEventListener(TouchCallback callback) { touchCallback_ = std::move(callback); }
    // Called after the ENDED touch event.
    void addClickEventListener(ClickCallback callback) { clickCallback_ = std::move(callback); }

    // A disabled button takes no touches, so they reach whatever lies below.
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    bool isHighlighted() const { return highlighted_; }

    void onExit() override;

protected:
    Button() = default;
    bool initWithImages(const std::string& normalImage, const std::string& pressedImage);

private:
    void setHighlighted(bool on);
    void emit(TouchEventType type);

    std::string normal_, pressed_;
    TouchCallback touchCallback_;
    ClickCallback clickCallback_;
    bool enabled_ = true;
    bool highlighted_ = false;
    int touchId_ = -1;
};

} // namespace ui

} // namespace zel
