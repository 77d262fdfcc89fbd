// Asset lookup: search paths, PNG sizes, manifest mode, and names that try to leave the pack.
#include "engine/assets.h"
#include "engine/event_log.h"
#include "engine/sprite.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// Writes just the first 24 bytes of a PNG: signature, IHDR length 13, the type, then width and
// height. That is enough for a size lookup, though there are no pixels to decode.
void writePngHeader(const fs::path& file, std::uint32_t w, std::uint32_t h) {
    unsigned char bytes[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int i = 0; i < 4; ++i) {
        // Stores the highest byte first: the shifts run 24, 16, 8, 0, so a width of 120 becomes 00
        // 00 00 78.
        bytes[16 + i] = static_cast<unsigned char>(w >> (24 - 8 * i));
        bytes[20 + i] = static_cast<unsigned char>(h >> (24 - 8 * i));
    }
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Assets, the texture cache and the event log are singletons shared by the whole test program, so
// they are cleared before each test. Otherwise search paths, cached textures or log lines from an
// earlier test would change the results.
class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("zel-assets-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "pack");
        fs::create_directories(root_ / "override");
        zel::Assets::instance().reset();
        zel::TextureCache::instance().clear();
        zel::EventLog::instance().clear();
    }
    void TearDown() override {
        // Reset again before the folder goes, so no later test inherits a search path into a
        // deleted directory.
        zel::Assets::instance().reset();
        zel::TextureCache::instance().clear();
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(AssetsTest, FirstSearchPathWinsAndSizesComeFromThePngHeader) {
    writePngHeader(root_ / "pack" / "a.png", 120, 80);
    writePngHeader(root_ / "override" / "a.png", 10, 20);
    writePngHeader(root_ / "override" / "only here.png", 33, 44);
    // The text is longer than the 24 bytes of a PNG header, so the refusal has to come from its
    // content and not from its length.
    std::ofstream(root_ / "pack" / "not a png.png") << "hello, this is text and not an image";
    auto& a = zel::Assets::instance();
    // The order of these calls decides the result: a.png is in both folders, and pack, added
    // first, gives 120 x 80 rather than 10 x 20. A name that pack lacks falls through to override.
    a.addSearchPath(root_ / "pack");
    a.addSearchPath(root_ / "override");
    EXPECT_EQ(a.imageSize("a.png"), zel::Size(120, 80));
    EXPECT_EQ(a.imageSize("only here.png"), zel::Size(33, 44));
    EXPECT_FALSE(a.imageSize("not a png.png").has_value());
    EXPECT_FALSE(a.exists("absent.png"));
}

TEST_F(AssetsTest, NamesCannotLeaveTheSearchPaths) {
    // The file really exists one level above the search path, so a refusal cannot be put down to a
    // missing file.
    writePngHeader(root_ / "secret.png", 1, 1);
    auto& a = zel::Assets::instance();
    a.addSearchPath(root_ / "pack");
    // Covers a direct climb, a climb hidden behind a subfolder, an absolute path and an empty
    // name. The absolute one matters because joining it to a folder with the path operator / drops
    // the folder.
    for (const char* name : {"../secret.png", "sub/../../secret.png", "/etc/passwd", ""})
        EXPECT_FALSE(a.fullPath(name).has_value()) << name;
}

// No image or sound is written and no search path is added, so both the size and the existence
// answers can come only from the manifest rows.
TEST_F(AssetsTest, ManifestModeNeedsNoFiles) {
    std::ofstream(root_ / "manifest.tsv") << "# comment\nimage\tMS_BG.png\t768\t1024\tMain_Screen\tbackground\n"
                                          << "sound\ttap button.mp3\t0\t0\tshared\ttap\n";
    auto& a = zel::Assets::instance();
    ASSERT_TRUE(a.loadManifest(root_ / "manifest.tsv"));
    a.setManifestMode(true);
    EXPECT_EQ(a.imageSize("MS_BG.png"), zel::Size(768, 1024));
    EXPECT_TRUE(a.exists("tap button.mp3"));
    EXPECT_FALSE(a.exists("nope.png"));
}

TEST_F(AssetsTest, MalformedManifestIsReportedWithItsLine) {
    // The first row is good and the second has a word where the width belongs. Loading returns
    // false, yet the row read before the bad one stays available.
    std::ofstream(root_ / "bad.tsv") << "image\ta.png\t1\t1\nimage\tb.png\twide\t1\n";
    EXPECT_FALSE(zel::Assets::instance().loadManifest(root_ / "bad.tsv"));
    EXPECT_NE(zel::Assets::instance().manifestEntry("a.png"), nullptr);
    auto logs = zel::EventLog::instance().find("log");
    ASSERT_FALSE(logs.empty());
    // The line number stands between colons in the message, so ":2:" points at the second row.
    EXPECT_NE(logs.back()->str("text").find(":2:"), std::string::npos);
}

// An artist's file that is there but cannot be used says so, apart from one that is not there.
TEST_F(AssetsTest, UnusableImagesGiveAnEmptySpriteAndSayWhy) {
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / "pack" / name, std::ios::binary) << bytes;
    };
    const std::string signature = "\x89PNG\r\n\x1a\n";
    // A well-formed start with length 13 and IHDR, but 8 zero bytes for width and height. It must
    // be told apart from an unreadable file, hence its own message, "has no pixels".
    const std::string zeroByZero = signature + std::string("\0\0\0\x0dIHDR", 8) + std::string(8, '\0') +
                                   std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    write("empty.png", "");
    write("text.png", "this is a note, not a picture\n");
    write("cut.png", signature + "\0\0");
    write("zero.png", zeroByZero);
    zel::Assets::instance().addSearchPath(root_ / "pack");
    const struct { const char* file; const char* says; } cases[] = {
        {"empty.png", "image empty.png is not a readable PNG"},
        {"text.png", "image text.png is not a readable PNG"},
        {"cut.png", "image cut.png is not a readable PNG"},
        {"zero.png", "image zero.png has no pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto* sprite = zel::Sprite::create(c.file);
        EXPECT_EQ(sprite->getContentSize(), zel::Size(0, 0));
        bool said = false;
        // A result of 0 from find means the log text begins with the expected words. Lines from
        // earlier cases are still in the log, but the file name in each message keeps them apart.
        for (const auto* r : zel::EventLog::instance().find("log")) said = said || r->str("text").find(c.says) == 0;
        EXPECT_TRUE(said);
    }
    // Drained only after the last use of the sprite pointers, which the test does not own.
    zel::AutoreleasePool::instance().drain();
}

// Two sprites ask for the same absent file, but the log must hold a single line about it. The
// sprite still remembers the name it was asked to show.
TEST_F(AssetsTest, MissingImageGivesAnEmptySpriteAndOneDebugLine) {
    auto* a = zel::Sprite::create("gone.png");
    auto* b = zel::Sprite::create("gone.png");
    EXPECT_EQ(a->getContentSize(), zel::Size(0, 0));
    EXPECT_EQ(b->displayedFile(), "gone.png");
    EXPECT_EQ(zel::EventLog::instance().count("log", "text", "missing image: gone.png"), 1u);
    zel::AutoreleasePool::instance().drain();
}

} // namespace
