// What the two jigsaw menus share: the back button's press and the test for a tappable choice.
#pragma once

#include "app/screen.h"
#include "engine/action.h"
#include "engine/node.h"

#include <functional>
#include <utility>

namespace jigsaw {

// The back button grows to 1.1 and returns, 0.3 s each way, then `then` runs.
inline void pulseThen(zel::Node* button, std::function<void()> then) {
    const float fx = game::fitX(), fy = game::fitY();
    button->runAction(zel::Sequence::create({zel::ScaleTo::create(0.3f, 1.1f * fx, 1.1f * fy),
                                             zel::ScaleTo::create(0.3f, fx, fy), zel::CallFunc::create(std::move(then))}));
}

// A category or level is unlocked while its opacity is exactly 255. A button still shrunk to
// nothing (before its spin-in) has a one-point box at its centre that must not catch a tap.
inline bool unlockedAndShown(const zel::Node* choice) {
    const zel::Rect box = choice->getBoundingBox();
    return choice->getOpacity() == 255 && box.size.width > 0 && box.size.height > 0;
}

} // namespace jigsaw
