// Image items in holders and widget buttons: picture states, hit tests and touch tracking.
#include "engine/ui/button.h"

#include "engine/director.h"
#include "engine/event.h"

#include <cmath>

namespace zel {

bool nodeContainsWorldPoint(const Node* node, const Vec2& world) {
    if (!node) return false;
    const AffineTransform t = node->getNodeToWorldTransform();
    // The inverse of a collapsed transform maps every point onto the origin, which lies on every
    // content rectangle; a node scaled to nothing must not take touches.
    const float det = t.a * t.d - t.b * t.c;
    // Written as a negated `>` so that a NaN determinant is refused too. Half scale on both axes
    // gives 0.25 and passes; zero scale on one axis gives 0 and fails.
    if (!(std::fabs(det) > 1e-12f)) return false;
    // Moving the point into the node's own space lets a rotated or scaled node be tested against
    // its plain content rectangle.
    const Vec2 local = t.inverse().apply(world);
    const Size& s = node->getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(local);
}

namespace {

// Shows `shown` while keeping the size of `sizeOf`, so a pressed picture never changes the area
// that takes touches.
void showImage(Sprite* sprite, const std::string& shown, const std::string& sizeOf) {
    auto& cache = TextureCache::instance();
    const TextureHandle base = cache.get(sizeOf);
    // The handle overload leaves the rectangle alone, and the next line sets it from the base
    // picture. With a 100 x 40 normal and a 110 x 44 pressed picture, the sprite stays 100 x 40.
    sprite->setTexture(cache.get(shown));
    sprite->setTextureRect(Rect(0, 0, base->size.width, base->size.height));
}

// The listener is registered before the caller fills in its handlers, so they must be assigned
// before the next touch is dispatched. Swallowing means that a touch claimed by onTouchBegan does
// not go on to listeners behind this one.
EventListenerTouchOneByOne* swallowingListener(Node* owner) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, owner);
    return listener;
}

} // namespace

// ---- MenuItemImage ----------------------------------------------------------------------------

MenuItemImage* MenuItemImage::create(const std::string& normalImage, const std::string& selectedImage,
                                     MenuCallback callback) {
    auto* item = new MenuItemImage();
    if (!item->initWithImages(normalImage, selectedImage, std::move(callback))) {
        item->release();
        return nullptr;
    }
    item->autorelease();
    return item;
}

bool MenuItemImage::initWithImages(const std::string& normalImage, const std::string& selectedImage,
                                   MenuCallback callback) {
    normal_ = normalImage;
    selected_ = selectedImage;
    callback_ = std::move(callback);
    refreshImage();
    return true;
}

void MenuItemImage::refreshImage() {
    // An item without a selected picture keeps its normal look while pressed.
    const bool pressedLook = isSelected_ && !selected_.empty();
    showImage(this, pressedLook ? selected_ : normal_, normal_);
}

void MenuItemImage::setNormalImage(const std::string& file) {
    // Touch size comes from the normal picture, so a new one can change the touch area even during
    // a press.
    normal_ = file;
    refreshImage();
}

void MenuItemImage::setSelectedImage(const std::string& file) {
    selected_ = file;
    refreshImage();
}

void MenuItemImage::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && isSelected_) unselected();
}

void MenuItemImage::selected() {
    isSelected_ = true;
    refreshImage();
}

void MenuItemImage::unselected() {
    isSelected_ = false;
    refreshImage();
}

void MenuItemImage::activate() {
    if (!enabled_ || !callback_) return;
    // The callback may remove this item from its parent; the extra reference keeps it alive until
    // the call returns.
    RefPtr<MenuItemImage> keep(this);
    // A copy: the callback may replace itself.
    MenuCallback callback = callback_;
    callback(this);
}

// ---- Menu -------------------------------------------------------------------------------------

Menu* Menu::create() { return createWithArray({}); }

Menu* Menu::create(MenuItemImage* item) { return createWithArray({item}); }

Menu* Menu::create(std::initializer_list<MenuItemImage*> items) { return createWithArray(std::vector<MenuItemImage*>(items)); }

Menu* Menu::createWithArray(const std::vector<MenuItemImage*>& items) {
    auto* menu = new Menu();
    if (!menu->initWithItems(items)) {
        menu->release();
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

// One touch is followed at a time. Began claims it only when it lands on an item, Moved shifts the
// selection to whatever item is under the finger, and Ended activates the item if the finger lifts
// on it. `tracking_` and `touchId_` identify the touch, while `selectedItem_` may be empty during
// a press.
bool Menu::initWithItems(const std::vector<MenuItemImage*>& items) {
    if (!Layer::init()) return false;
    setPosition(0, 0);
    for (MenuItemImage* item : items)
        if (item) addChild(item);

    auto* listener = swallowingListener(this);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!enabled_ || !isShown()) return false;
        MenuItemImage* item = itemForTouch(touch->getLocation());
        // Refusing the touch leaves it for other listeners, so the gaps between items do not block
        // what lies behind.
        if (!item) return false;
        // A touch whose end never arrived (input switched off meanwhile) must not lock the holder,
        // so a new touch always takes over.
        releaseSelection();
        tracking_ = true;
        touchId_ = touch->getId();
        selectedItem_ = item;
        item->selected();
        return true;
    };
    listener->onTouchMoved = [this](Touch* touch, Event*) {
        if (!tracking_ || touch->getId() != touchId_ || !enabled_) return;
        MenuItemImage* item = itemForTouch(touch->getLocation());
        // No change of item means no picture refresh on every small movement.
        if (item == selectedItem_.get()) return;
        if (selectedItem_) selectedItem_->unselected();
        // Becomes empty when the finger slides off all items. Tracking goes on, so sliding back
        // onto an item selects it again.
        selectedItem_ = item;
        if (item) item->selected();
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        if (!tracking_ || touch->getId() != touchId_) return;
        // Activation can drop the last outside reference to this holder, which must survive until
        // the handler ends.
        RefPtr<Menu> keep(this);
        // Copied first because releaseSelection() empties `selectedItem_`. The press is then fully
        // cleared before the callback runs, so the callback finds no stale selection.
        RefPtr<MenuItemImage> item = selectedItem_;
        releaseSelection();
        // The item may have been taken out of this holder during the press; the reference keeps it
        // alive, but it must not fire.
        if (!item || !enabled_ || item->getParent() != this) return;
        if (itemForTouch(touch->getLocation()) != item.get()) return;
        item->activate();
    };
    listener->onTouchCancelled = [this](Touch* touch, Event*) {
        if (tracking_ && touch->getId() == touchId_) releaseSelection();
    };
    return true;
}

MenuItemImage* Menu::itemForTouch(const Vec2& world) const {
    const auto& kids = getChildren();
    // Goes from the last child to the first, so where two items overlap the later one wins.
    // Disabled or hidden items are passed over and do not shield an item beneath them.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(*it);
        if (!item || !item->isEnabled() || !item->isShown()) continue;
        if (nodeContainsWorldPoint(item, world)) return item;
    }
    return nullptr;
}

void Menu::releaseSelection() {
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = RefPtr<MenuItemImage>();
    tracking_ = false;
    touchId_ = -1;
}

void Menu::setEnabled(bool enabled) {
    enabled_ = enabled;
    // The press in progress stays claimed (and swallowed) but can no longer activate anything.
    if (!enabled && selectedItem_) {
        selectedItem_->unselected();
        selectedItem_ = RefPtr<MenuItemImage>();
    }
}

void Menu::onExit() {
    // The end of a press may not arrive once the node has left the scene, so the selection is
    // dropped here.
    releaseSelection();
    Layer::onExit();
}

// ---- ui::Button -------------------------------------------------------------------------------

namespace ui {

Button* Button::create(const std::string& normalImage, const std::string& pressedImage) {
    auto* button = new Button();
    if (!button->initWithImages(normalImage, pressedImage)) {
        button->release();
        return nullptr;
    }
    button->autorelease();
    return button;
}

bool Button::initWithImages(const std::string& normalImage, const std::string& pressedImage) {
    normal_ = normalImage;
    pressed_ = pressedImage;
    // Loads the first picture and gives the button its size, so it must follow the two assignments
    // above.
    setHighlighted(false);

    auto* listener = swallowingListener(this);
    listener->onTouchBegan = [this](Touch* touch, Event*) {
        if (!enabled_ || !isShown() || !nodeContainsWorldPoint(this, touch->getLocation())) return false;
        touchId_ = touch->getId();
        setHighlighted(true);
        emit(TouchEventType::BEGAN);
        return true;
    };
    listener->onTouchMoved = [this](Touch* touch, Event*) {
        if (touch->getId() != touchId_) return;
        // The pressed look follows the finger in and out of the button, but MOVED is sent in both
        // cases.
        setHighlighted(enabled_ && nodeContainsWorldPoint(this, touch->getLocation()));
        emit(TouchEventType::MOVED);
    };
    listener->onTouchEnded = [this](Touch* touch, Event*) {
        if (touch->getId() != touchId_) return;
        // Cleared before emit(), so a callback sees the press as finished.
        touchId_ = -1;
        setHighlighted(false);
        // Checked at the moment of lifting: a button disabled or hidden during the press reports
        // CANCELED, and so no click.
        const bool inside = enabled_ && isShown() && nodeContainsWorldPoint(this, touch->getLocation());
        emit(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
    };
    listener->onTouchCancelled = [this](Touch* touch, Event*) {
        if (touch->getId() != touchId_) return;
        touchId_ = -1;
        setHighlighted(false);
        emit(TouchEventType::CANCELED);
    };
    return true;
}

void Button::setHighlighted(bool on) {
    // Remembered so that the load functions can redraw the current state by passing it back in.
    highlighted_ = on;
    showImage(this, on && !pressed_.empty() ? pressed_ : normal_, normal_);
}

void Button::emit(TouchEventType type) {
    // A callback may remove the button, and `this` is still used after the first call.
    RefPtr<Button> keep(this);
    // Copies: a callback may replace the listeners.
    if (TouchCallback touch = touchCallback_) touch(this, type);
    // Read only after the touch callback has run, so a click callback set there already applies to
    // this same tap.
    if (type == TouchEventType::ENDED)
        if (ClickCallback click = clickCallback_) click(this);
}

void Button::loadTextureNormal(const std::string& file) {
    normal_ = file;
    setHighlighted(highlighted_);
}

void Button::loadTexturePressed(const std::string& file) {
    pressed_ = file;
    setHighlighted(highlighted_);
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    // `touchId_` is kept, so the press in progress still gets its closing event when the finger
    // lifts.
    if (!enabled && highlighted_) setHighlighted(false);
}

void Button::onExit() {
    // Forgets the press without sending an event; later moves or an end of that touch no longer
    // match and are ignored.
    touchId_ = -1;
    setHighlighted(false);
    Sprite::onExit();
}

} // namespace ui

} // namespace zel
