// The ten makeup categories as data: their global, files, places on the face and in the strip,
// sparkle points and the strip's spacing rule. Shared by the two halves of MackUpView.
#pragma once

#include "activities/makeup/MackUpView.h"
#include "engine/math.h"

namespace makeup {

// A step of the layout cursor: k · (a width) + add.
struct Step {
    double k = 0, add = 0;
    double of(double width) const { return k * width + add; }
};

struct Layout {
    Step after;             // after every thumbnail, by its width
    bool hasExtra = false;  // after the 5th and 10th, by that thumbnail's width
    Step extra;
    Step afterCategory;     // by the width of the category's tenth thumbnail
};

struct Category {
    int* global;             // 0 = bare, else the style shown
    const char* thumbFile;   // + n + ".png"
    float thumbY;            // design units
    const char* styleFile;   // + style + ".png"; style 0 is the bare face's image
    zel::Vec2 stylePosition; // in Face_Layer, design units
    int sparkleCount;        // 1 or 2
    zel::Vec2 sparkles[2];   // first on the first overlay, second on the second
    Layout layout;
};

extern const Category kCategories[MackUpView::kCategories];

} // namespace makeup
