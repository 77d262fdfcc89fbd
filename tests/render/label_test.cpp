// Labels through FreeType: real sizes, the pack's font or the stand-in face, colour, tint, bold
// and shadow.
#include "render_support.h"

#include <fstream>

using namespace zel;
using namespace rendertest;

namespace {

const fs::path kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class LabelTest : public RenderTest {
protected:
    // Pixels of the frame for which `match` holds, inside the design rectangle `r`.
    int count(const Rect& r, const std::function<bool(const Color4B&)>& match) const {
        int n = 0;
        for (int y = static_cast<int>(r.getMinY()); y < static_cast<int>(r.getMaxY()); ++y)
            for (int x = static_cast<int>(r.getMinX()); x < static_cast<int>(r.getMaxX()); ++x)
                if (match(at(x + 0.5f, y + 0.5f))) ++n;
        return n;
    }
    Label* label(const std::string& text, const std::string& font, float size) {
        Label* l = Label::createWithTTF(text, font, size);
        l->setPosition(100, 100);
        scene_->addChild(l);
        return l;
    }
};

TEST_F(LabelTest, SizesComeFromTheFaceNotAnEstimate) {
    Label* narrow = Label::createWithTTF("iiii", "Festival.ttf", 40);
    Label* wide = Label::createWithTTF("WWWW", "Festival.ttf", 40);
    Label* twoLines = Label::createWithTTF("WWWW\nii", "Festival.ttf", 40);
    // An estimate gives every character the same width; a real face does not.
    EXPECT_LT(narrow->getContentSize().width * 2, wide->getContentSize().width);
    // DejaVu Sans: a line is 2384/2048 of the size.
    EXPECT_NEAR(wide->getContentSize().height, 40 * 2384.0 / 2048, 0.01);
    EXPECT_FLOAT_EQ(twoLines->getContentSize().width, wide->getContentSize().width);
    EXPECT_FLOAT_EQ(twoLines->getContentSize().height, 2 * wide->getContentSize().height);
    EXPECT_EQ(Label::createWithTTF("", "Festival.ttf", 40)->getContentSize(), Size(0, 0));
}

TEST_F(LabelTest, ThePacksFontIsUsedWhenItHasOne) {
    fs::copy_file(kMono, asset("Festival.ttf"));
    Label* narrow = Label::createWithTTF("iiii", "Festival.ttf", 40);
    Label* wide = Label::createWithTTF("WWWW", "Festival.ttf", 40);
    EXPECT_FLOAT_EQ(narrow->getContentSize().width, wide->getContentSize().width);  // monospaced
    EXPECT_FALSE(logged("Festival.ttf"));
}

TEST_F(LabelTest, AFontThatCannotBeReadFallsBackWithADebugLine) {
    std::ofstream(asset("broken.ttf")) << "not a font";
    Label* l = label("Hi", "broken.ttf", 40);
    EXPECT_GT(l->getContentSize().width, 0);
    EXPECT_TRUE(logged("font broken.ttf could not be read; drawing it with DejaVuSans.ttf"));
    draw();
    EXPECT_GT(count(l->getBoundingBox(), [](const Color4B& c) { return c.r > 200; }), 50);
}

TEST_F(LabelTest, TextDrawsInItsColourTintedByTheNode) {
    Label* l = label("HH", "Festival.ttf", 60);
    l->setTextColor(rgba(255, 0, 0));
    draw();
    const Rect box = l->getBoundingBox();
    const int red = count(box, [](const Color4B& c) { return c.r > 200 && c.g < 30 && c.b < 30; });
    EXPECT_GT(red, 300);
    EXPECT_EQ(count(Rect(0, 0, 200, 60), [](const Color4B& c) { return c.r > 0 || c.g > 0 || c.b > 0; }), 0);

    l->setTextColor(rgba(255, 255, 255));
    l->setColor(Color3B{0, 255, 0});
    draw();
    EXPECT_GT(count(box, [](const Color4B& c) { return c.g > 200 && c.r < 30; }), 300);
    EXPECT_EQ(count(box, [](const Color4B& c) { return c.r > 30; }), 0);
}

TEST_F(LabelTest, BoldCoversMoreAndTheShadowFallsAtItsOffset) {
    auto lit = [](const Color4B& c) { return c.r > 128; };
    Label* l = label("Hello", "Festival.ttf", 40);
    draw();
    const Rect box = l->getBoundingBox();
    const int regular = count(box, lit);
    l->enableBold();
    draw();
    EXPECT_GT(count(box, lit), regular * 11 / 10);

    Label* s = label("Hello", "Festival.ttf", 40);
    s->setPosition(100, 40);
    s->enableShadow(rgba(0, 0, 255), Size(6, -6));
    draw();
    const Rect sbox = s->getBoundingBox();
    auto shadowOnly = [](const Color4B& c) { return c.b > 128 && c.r < 60; };
    EXPECT_GT(count(Rect(sbox.getMinX() + 6, sbox.getMinY() - 6, sbox.size.width, sbox.size.height), shadowOnly), 100);
    // The shadow lies to the right and below: none of it shows beyond the text's top-left.
    EXPECT_EQ(count(Rect(sbox.getMinX() - 10, sbox.getMaxY() - 2, 20, 12), shadowOnly), 0);
}

} // namespace
