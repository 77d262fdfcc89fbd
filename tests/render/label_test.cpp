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

// ---- Scripts the game's fonts lack --------------------------------------------------------------

namespace {

class ScriptFallbackTest : public LabelTest {
protected:
    // The pixels a label draws, as a fingerprint: two different texts drawn as the same boxes
    // would give the same one.
    std::vector<Color4B> drawn(const std::string& text) {
        scene_->removeAllChildren();
        Label* l = label(text, "Festival.ttf", 40);
        draw();
        std::vector<Color4B> out;
        for (int y = 60; y < 140; ++y)
            for (int x = 0; x < 200; ++x) out.push_back(at(x + 0.5f, y + 0.5f));
        (void)l;
        return out;
    }
    int inked(const std::vector<Color4B>& pixels) const {
        int n = 0;
        for (const Color4B& c : pixels) n += c.r > 128;
        return n;
    }
};

TEST_F(ScriptFallbackTest, NamesInOtherScriptsDrawTheirOwnLetters) {
    if (!fs::exists("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"))
        GTEST_SKIP() << "the Noto faces are not installed";
    const struct { const char* script; const char* a; const char* b; } pairs[] = {
        {"Devanagari", "दिया", "राम"},
        {"Arabic", "علي", "نور"},
        {"Chinese", "小明", "大海"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.script);
        const auto a = drawn(p.a), b = drawn(p.b);
        EXPECT_GT(inked(a), 100);
        EXPECT_NE(a, b) << "missing-glyph boxes would draw alike";
    }
}

TEST_F(ScriptFallbackTest, ADevanagariConjunctIsShapedAsOneCluster) {
    if (!fs::exists("/usr/share/fonts/truetype/noto/NotoSansDevanagari-Regular.ttf"))
        GTEST_SKIP() << "the Noto faces are not installed";
    // क + ् + ष is the conjunct क्ष: shaped, one glyph narrower than its parts written apart with
    // the visible virama; unshaped, it would be the three side by side.
    const float conjunct = Label::createWithTTF("क्ष", "Festival.ttf", 40)->getContentSize().width;
    const float apart = Label::createWithTTF("क्", "Festival.ttf", 40)->getContentSize().width +
                        Label::createWithTTF("ष", "Festival.ttf", 40)->getContentSize().width;
    EXPECT_GT(conjunct, 0);
    EXPECT_LT(conjunct, apart * 0.8f);
}

} // namespace
