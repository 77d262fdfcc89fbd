// The asset pack checker: real (tiny) files of every kind, then one fault at a time — missing,
// damaged, of the wrong kind, of another size, unused — and what the report says about each.
#include "engine/asset_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zel::AssetProblem;
using zel::ManifestEntry;

// Gives the four bytes of v with the highest first, the order PNG, TrueType and MP4 all use, so
// be32(8) is 00 00 00 08. The braces build the string from separate chars, which keeps the zero
// bytes.
std::string be32(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// CRC-32 worked out bit by bit with the reflected polynomial, starting from all ones and inverted
// at the end, as PNG chunks require. No lookup table is needed for files this small.
std::uint32_t crc(const std::string& s) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : s) {
        c ^= ch;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// The length counts only data, while the CRC covers type and data but not the length. An empty
// chunk such as IEND therefore still takes 12 bytes.
std::string chunk(const std::string& type, const std::string& data) {
    return be32(std::uint32_t(data.size())) + type + data + be32(crc(type + data));
}

// A genuine RGBA PNG of transparent pixels (zlib stored block, so no compressor is needed).
std::string png(std::uint32_t w, std::uint32_t h) {
    // Each row is one filter byte (0, no filter) followed by 4 bytes per pixel, so a 6 x 4 image
    // gives 4 * 25 = 100 zero bytes.
    std::string raw;
    for (std::uint32_t y = 0; y < h; ++y) raw += std::string(1 + 4 * w, '\0');
    // Adler-32 of the uncompressed bytes, which zlib puts at the end of its stream. With zeros
    // only, a stays 1 and b counts the bytes: 100 of them give (100 << 16) | 1.
    std::uint32_t a = 1, b = 0;
    for (unsigned char ch : raw) {
        a = (a + ch) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block has a 16-bit length, so raw must stay under 65536 bytes or the length would
    // wrap. The largest image here, 16 x 8, needs only 8 * 65 = 520.
    std::uint16_t len = std::uint16_t(raw.size());
    std::string z = "\x78\x01";
    // The value 1 marks this as the last block and, with the type bits at 0, as stored rather than
    // compressed.
    z += char(1);
    // The length goes in low byte first, unlike the big-endian fields around it, and is followed
    // by its ones' complement, which a decoder compares with it.
    z += char(len & 0xFF);
    z += char(len >> 8);
    z += char(~len & 0xFF);
    z += char((~len >> 8) & 0xFF);
    z += raw + be32((b << 16) | a);
    // 8 bits per channel and colour type 6 (RGBA), then default compression, default filtering and
    // no interlacing. The explicit length 5 is needed because a plain literal would stop at the
    // first zero byte.
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// One whole MPEG-1 Layer III frame: the header says 128 kbit/s at 44.1 kHz without padding, which
// makes 144 * 128000 / 44100 = 417 bytes, the 4 header bytes plus 413.
std::string mp3() { return std::string("\xFF\xFB\x90\x64", 4) + std::string(413, '\0'); }

// The directory entry holds the tag, a zero checksum, offset 28 (12 + 16) and length 4, so the
// file is exactly 32 bytes. Cutting it anywhere after byte 28 leaves the entry pointing past the
// end.
std::string ttf() {
    // One table ("head", 4 bytes) right after the 12-byte header and the 16-byte directory entry.
    return std::string("\x00\x01\x00\x00\x00\x01\x00\x10\x00\x00\x00\x00", 12) + "head" + be32(0) + be32(28) + be32(4) + "abcd";
}

// The size field counts its own 8 header bytes as well as the payload, so boxes nest by passing
// one box as the payload of another.
std::string box(const std::string& type, const std::string& payload) { return be32(std::uint32_t(8 + payload.size())) + type + payload; }

// Without withMovie the file has a valid ftyp but an mdat in place of moov, like a recording that
// was never finished.
std::string mp4(std::uint32_t w, std::uint32_t h, bool withMovie = true) {
    // In a version 0 track header, width and height follow 76 bytes of other fields. They are
    // 16.16 fixed point, hence the shift by 16.
    std::string tkhd = std::string(76, '\0') + be32(w << 16) + be32(h << 16);
    std::string ftyp = box("ftyp", "isom" + be32(0));
    return withMovie ? ftyp + box("moov", box("trak", box("tkhd", tkhd))) : ftyp + box("mdat", "xxxx");
}

// The texture argument is raw key and value XML pasted into the dict, so a caller can name a file,
// embed image data or do both. A maxParticles of 0 makes a well-formed list that emits nothing.
std::string plist(const std::string& texture, int maxParticles = 50) {
    std::string keys = "<key>maxParticles</key><integer>" + std::to_string(maxParticles) +
                       "</integer><key>particleLifespan</key><real>1</real>"
                       "<key>startParticleSize</key><real>20</real><key>emitterType</key><integer>0</integer>";
    return "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>" + keys + texture + "</dict></plist>\n";
}

// The one attachment needs region "star", so this skeleton agrees with atlas("star") and disagrees
// with atlas("moon").
const std::string kSkeleton = R"({"format": "zelvora-skeleton", "bones": [{"name": "root"}],
  "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
  "attachments": [{"slot": "s", "name": "a", "region": "star", "width": 4, "height": 4}]})";

// The page always names fx_atlas.png. The page size is what the atlas claims, so a test makes the
// two disagree by writing an image of another size under that name.
std::string atlas(const std::string& region, int pageW = 8, int pageH = 8) {
    return R"({"format": "zelvora-atlas", "pages": [{"image": "fx_atlas.png", "width": )" + std::to_string(pageW) +
           ", \"height\": " + std::to_string(pageH) + R"(, "regions": [{"name": ")" + region +
           R"(", "x": 0, "y": 0, "width": 4, "height": 4}]}]})";
}

// The size stays 0 x 0 for the kinds whose tests state none, such as sounds, fonts and particle
// lists.
ManifestEntry entry(std::string kind, std::string name, float w = 0, float h = 0) {
    ManifestEntry e;
    e.kind = std::move(kind);
    e.name = std::move(name);
    e.size = {w, h};
    return e;
}

// Each test gets its own randomly named folder under the system's temporary directory, so files
// left by another test cannot turn up as extra ones.
class AssetCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zel-pack-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Parent folders are made first so that names like "sub/old.png" work. The stream is a
    // temporary that closes at the end of the statement, so the bytes are on disk before check()
    // runs, and binary mode keeps line ends as given.
    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    // Entries are keyed by name, so a repeated name would keep only the last one. The map has no
    // order, so the order of a report cannot come from the order of the list.
    zel::AssetCheckReport check(const std::vector<ManifestEntry>& entries) {
        std::unordered_map<std::string, ManifestEntry> m;
        for (const ManifestEntry& e : entries) m[e.name] = e;
        return zel::checkAssetPack(dir_, m);
    }

    fs::path dir_;
};

TEST_F(AssetCheckTest, AGoodPackOfEveryKindPasses) {
    write("bg.png", png(6, 4));
    write("blast_1.png", png(3, 3));
    write("tap button.mp3", mp3());
    // The ID3 header gives a tag size of 5, matching "pad!!", so the first sound frame starts at
    // byte 15 and is found only by stepping over the tag.
    write("tune.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x05", 10) + "pad!!" + mp3());
    write("hello.wav", "RIFF" + be32(100) + "WAVEfmt " + std::string(60, '\0'));
    write("arial.ttf", ttf());
    write("intro.mp4", mp4(691, 922));
    write("stars.plist", plist("<key>textureFileName</key><string>stars_tex.png</string>"));
    write("stars_tex.png", png(2, 2));
    write("fx.json", kSkeleton);
    write("fx.atlas", atlas("star"));
    write("fx_atlas.png", png(8, 8));
    auto report = check({entry("image", "bg.png", 6, 4), entry("frame", "blast_1.png", 3, 3), entry("sound", "tap button.mp3"),
                         entry("music", "tune.mp3"), entry("sound", "hello.wav"), entry("font", "arial.ttf"),
                         entry("video", "intro.mp4", 691, 922), entry("particle", "stars.plist"), entry("skeleton", "fx.json"),
                         entry("atlas", "fx.atlas")});
    EXPECT_TRUE(report.issues.empty()) << report.text();
    EXPECT_TRUE(report.ok());
    EXPECT_EQ(report.exitStatus(), 0);
    // Twelve files are written but ten are counted: stars_tex.png and fx_atlas.png are reached
    // through the particle list and the atlas. They must not be reported as extra either.
    EXPECT_EQ(report.checked, 10);
    EXPECT_EQ(report.summary(), "10 files checked: 0 missing, 0 unreadable, 0 of the wrong kind, 0 of another size, 0 extra - OK");
}

TEST_F(AssetCheckTest, EachFaultIsNamedWithWhatWasFound) {
    struct Case {
        const char* what;
        std::vector<ManifestEntry> manifest;
        std::map<std::string, std::string> files;
        AssetProblem problem;
        std::string name;    // the file the issue is about
        std::string detail;  // part of what the report says
    };
    std::string png64 = png(8, 8);
    // Losing 6 bytes cuts into the 12-byte IEND chunk and leaves its length and "IE". The chunks
    // before it stay whole.
    std::string truncated = png64.substr(0, png64.size() - 6);
    std::string damaged = png64;
    // Flips one bit inside the IDAT data, past the 4 type letters. All lengths still fit, so it is
    // the chunk's CRC that gives the damage away.
    damaged[damaged.find("IDAT") + 10] ^= 0x40;
    const std::string tex = "<key>textureFileName</key><string>t.png</string>";
    const Case cases[] = {
        {"absent", {entry("image", "a.png", 8, 8)}, {}, AssetProblem::Missing, "a.png", "the game loads this file"},
        {"letter case", {entry("image", "Btn_Done.png", 8, 8)}, {{"btn_done.png", png64}}, AssetProblem::Missing, "Btn_Done.png",
         "there is \"btn_done.png\", but names must match letter for letter"},
        {"cut short", {entry("image", "a.png", 8, 8)}, {{"a.png", truncated}}, AssetProblem::Unreadable, "a.png", "cut short"},
        {"damaged", {entry("image", "a.png", 8, 8)}, {{"a.png", damaged}}, AssetProblem::Unreadable, "a.png", "chunk IDAT is damaged"},
        {"jpeg as png", {entry("image", "a.png", 8, 8)}, {{"a.png", "\xFF\xD8\xFF\xE0 jfif"}}, AssetProblem::WrongKind, "a.png",
         "is a JPEG image, not a PNG image"},
        {"other size", {entry("image", "a.png", 8, 8)}, {{"a.png", png(9, 8)}}, AssetProblem::WrongSize, "a.png",
         "is 9 x 8, the manifest says 8 x 8"},
        {"image as sound", {entry("sound", "s.mp3")}, {{"s.mp3", png64}}, AssetProblem::WrongKind, "s.mp3", "is a PNG image, not MP3"},
        {"empty sound", {entry("sound", "s.mp3")}, {{"s.mp3", ""}}, AssetProblem::Unreadable, "s.mp3", "empty"},
        {"tag without sound", {entry("sound", "s.mp3")}, {{"s.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10)}},
         AssetProblem::Unreadable, "s.mp3", "no sound frames"},
        {"web font", {entry("font", "f.ttf")}, {{"f.ttf", "wOFF" + std::string(40, '\0')}}, AssetProblem::WrongKind, "f.ttf",
         "is a WOFF web font"},
        {"font cut short", {entry("font", "f.ttf")}, {{"f.ttf", ttf().substr(0, 30)}}, AssetProblem::Unreadable, "f.ttf",
         "reaches past the end"},
        {"video unfinished", {entry("video", "v.mp4", 10, 10)}, {{"v.mp4", mp4(10, 10, false)}}, AssetProblem::Unreadable, "v.mp4",
         "no movie header"},
        {"video other size", {entry("video", "v.mp4", 691, 922)}, {{"v.mp4", mp4(640, 480)}}, AssetProblem::WrongSize, "v.mp4",
         "is 640 x 480"},
        {"texture absent", {entry("particle", "p.plist")}, {{"p.plist", plist(tex)}}, AssetProblem::Missing, "t.png", "texture of p.plist"},
        {"particle that emits nothing", {entry("particle", "p.plist")}, {{"p.plist", plist(tex, 0)}, {"t.png", png64}},
         AssetProblem::Unreadable, "p.plist", "maxParticles 0"},
        {"particle list broken", {entry("particle", "p.plist")},
         {{"p.plist", "<plist version=\"1.0\"><dict><key>maxParticles</key><integer>5</dict></plist>"}}, AssetProblem::Unreadable,
         "p.plist", "particle list: "},
        {"particle as json", {entry("particle", "p.plist")}, {{"p.plist", "{\"maxParticles\": 3}"}}, AssetProblem::WrongKind, "p.plist",
         "is a JSON file, not a particle list"},
        {"broken skeleton", {entry("skeleton", "fx.json")}, {{"fx.json", "{\"format\": \"zelvora-skeleton\", \"bones\": []}"}},
         AssetProblem::Unreadable, "fx.json", "skeleton: \"bones\" must list at least one bone"},
        {"skeleton and atlas disagree", {entry("skeleton", "fx.json"), entry("atlas", "fx.atlas")},
         {{"fx.json", kSkeleton}, {"fx.atlas", atlas("moon")}, {"fx_atlas.png", png64}}, AssetProblem::Unreadable, "fx.json",
         "uses region \"star\", which the atlas lacks (fx.atlas)"},
        {"atlas page absent", {entry("atlas", "fx.atlas")}, {{"fx.atlas", atlas("star")}}, AssetProblem::Missing, "fx_atlas.png",
         "page image of fx.atlas"},
        {"atlas page resized", {entry("atlas", "fx.atlas")}, {{"fx.atlas", atlas("star")}, {"fx_atlas.png", png(16, 8)}},
         AssetProblem::Unreadable, "fx_atlas.png", "is 16 x 8, but fx.atlas says 8 x 8"},
        {"unknown kind", {entry("movie", "m.gif")}, {{"m.gif", "GIF89a"}}, AssetProblem::WrongKind, "m.gif", "the kind \"movie\""},
        {"climbing name", {entry("image", "../a.png", 8, 8)}, {}, AssetProblem::Missing, "../a.png", "leaves the pack folder"},
        {"unused file", {}, {{"sub/old.png", png64}}, AssetProblem::Extra, "sub/old.png", "nothing in the game loads"},
    };
    for (const Case& c : cases) {
        // The folder is emptied for every case; a file left from the one before could satisfy a
        // reference or be reported as extra.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const auto& [name, bytes] : c.files) write(name, bytes);
        auto report = check(c.manifest);
        // Looks for the expected issue by problem and name, so a case may raise further issues
        // without failing.
        auto it = std::find_if(report.issues.begin(), report.issues.end(),
                               [&](const zel::AssetIssue& i) { return i.problem == c.problem && i.name == c.name; });
        // Has to be an ASSERT, since the next line dereferences the iterator.
        ASSERT_NE(it, report.issues.end()) << c.what << "\n" << report.text();
        EXPECT_NE(it->detail.find(c.detail), std::string::npos) << c.what << ": " << it->detail;
        // WrongSize and Extra are only warnings: ok() stays true and the exit status stays 0. An
        // atlas page of the wrong size counts as Unreadable and so is an error.
        bool error = c.problem == AssetProblem::Missing || c.problem == AssetProblem::Unreadable || c.problem == AssetProblem::WrongKind;
        EXPECT_EQ(report.ok(), !error) << c.what;
        EXPECT_EQ(report.exitStatus(), error ? 1 : 0) << c.what;
    }
}

// Checks that the issue list is empty rather than ok(), because a size difference would leave ok()
// true.
TEST_F(AssetCheckTest, EncoderRoundingAndEmbeddedTexturesAreNotFaults) {
    // 4:2:0 video cannot be 691 wide, so 690 is what an encoder writes.
    write("v.mp4", mp4(690, 922));
    // A particle list may carry its texture inside; the named file is then optional.
    write("p.plist", plist("<key>textureFileName</key><string>gone.png</string><key>textureImageData</key><string>H4sI</string>"));
    auto report = check({entry("video", "v.mp4", 691, 922), entry("particle", "p.plist")});
    EXPECT_TRUE(report.issues.empty()) << report.text();
}

TEST_F(AssetCheckTest, TheReportListsIssuesByNameAndEndsWithTheSummary) {
    write("b.png", png(2, 2));
    write("zz_unused.mp3", mp3());
    // The entries are given as b, a, c, yet the report must come out as a, b, c, zz_unused, with
    // the extra file sorted among the rest.
    auto report = check({entry("image", "b.png", 4, 4), entry("image", "a.png", 2, 2), entry("sound", "c.mp3")});
    ASSERT_EQ(report.issues.size(), 4u);
    EXPECT_EQ(report.issues[0].name, "a.png");
    EXPECT_EQ(report.issues[1].name, "b.png");
    EXPECT_EQ(report.issues[3].name, "zz_unused.mp3");
    EXPECT_EQ(report.count(AssetProblem::Missing), 2);
    // Compares the exact text, including the labels padded to ten columns. The count of 3 is the
    // manifest entries, missing ones included, without the extra file.
    EXPECT_EQ(report.text(),
              "missing    a.png: the game loads this file\n"
              "other size b.png: is 2 x 2, the manifest says 4 x 4\n"
              "missing    c.mp3: the game loads this file\n"
              "extra      zz_unused.mp3: nothing in the game loads this file\n"
              "3 files checked: 2 missing, 0 unreadable, 0 of the wrong kind, 1 of another size, 1 extra - FAILED\n");
}

// Calls the checker directly because check() always passes dir_. The folder is never created, and
// the result must be an ordinary report with its one entry missing.
TEST_F(AssetCheckTest, AFolderThatDoesNotExistMissesEverything) {
    auto report = zel::checkAssetPack(dir_ / "nowhere", {{"a.png", entry("image", "a.png", 1, 1)}});
    EXPECT_EQ(report.count(AssetProblem::Missing), 1);
    EXPECT_FALSE(report.ok());
}

} // namespace
