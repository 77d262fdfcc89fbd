// Particle systems: reading property-list files, emission on the engine's frames, the duration,
// bad files, embedded images and drawing.
#include "render_support.h"

#include "engine/particles.h"
#include "engine/random.h"

#include <zlib.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

using namespace zel;
using namespace rendertest;

namespace {

// A property list of the given keys (numbers as <real>, text as <string>).
std::string plist(const std::map<std::string, std::string>& keys) {
    // The map yields the keys in sorted order and at most once each. Values are written unescaped,
    // so they must not contain XML markup characters such as < or &.
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : keys) {
        // The first character alone picks the element: "771" and "-1e10" become reals, while
        // "fast", "spark.png" and an empty value become strings. Text that starts with a digit
        // would be tagged as a number; gzip data in base64 starts with "H4", so it stays a string.
        const bool number = !v.empty() && (std::isdigit(static_cast<unsigned char>(v[0])) || v[0] == '-');
        out << "  <key>" << k << "</key>\n  " << (number ? "<real>" : "<string>") << v << (number ? "</real>" : "</string>") << "\n";
    }
    out << "</dict>\n</plist>\n";
    return out.str();
}

// A burst that sits still: every particle stays where it was emitted, so pixels are predictable.
std::map<std::string, std::string> stillBurst() {
    // Start and finish colours are equal, so a pixel does not depend on a particle's age. Tests
    // copy this map and override single keys; there is no emitterType, which the parser reads as
    // gravity mode.
    return {{"maxParticles", "20"},         {"duration", "-1"},          {"particleLifespan", "1"},
            {"angle", "90"},                {"speed", "0"},              {"startParticleSize", "20"},
            {"finishParticleSize", "-1"},   {"startColorRed", "1"},      {"startColorGreen", "1"},
            {"startColorBlue", "1"},        {"startColorAlpha", "1"},    {"finishColorRed", "1"},
            {"finishColorGreen", "1"},      {"finishColorBlue", "1"},    {"finishColorAlpha", "1"},
            {"blendFuncSource", "1"},       {"blendFuncDestination", "771"}, {"textureFileName", "spark.png"}};
}

// Packs three bytes into 24 bits and emits them as four 6-bit digits. A short last group is filled
// with zero bits and padded: the single byte 0x4D gives 19, 16 and two pads, "TQ==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
}

// Compresses in a single deflate call, which works only because the output buffer is sized for the
// worst case beforehand.
std::vector<std::uint8_t> gzip(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // +16: gzip header
    // The bound depends on the settings given to deflateInit2, so it has to be asked for after
    // that call.
    std::vector<std::uint8_t> out(deflateBound(&z, data.size()) + 32);
    // zlib's input pointer is not const by default, but deflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // The buffer was sized for the worst case; cut it to the bytes really written, or the base64
    // text would carry trailing zeros.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Binary mode and the raw stream iterator keep every byte, whitespace included, as a PNG needs. A
// file that cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(ParticleFile, ReadsBothModesAndTheirKeys) {
    auto keys = stillBurst();
    keys["gravityx"] = "10";
    keys["gravityy"] = "-20";
    keys["speedVariance"] = "5";
    keys["blendFuncSource"] = "770";
    keys["blendFuncDestination"] = "1";
    keys["duration"] = "0.5";
    auto c = parseParticleConfig(plist(keys));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->mode, ParticleConfig::Mode::Gravity);
    EXPECT_EQ(c->maxParticles, 20);
    EXPECT_FLOAT_EQ(c->duration, 0.5f);
    EXPECT_EQ(c->gravity, Vec2(10, -20));
    EXPECT_FLOAT_EQ(c->speedVar, 5);
    EXPECT_FLOAT_EQ(c->endSize, -1);
    EXPECT_EQ(c->blend, BlendFunc::ADDITIVE);
    EXPECT_EQ(c->textureFile, "spark.png");

    auto radius = parseParticleConfig(plist({{"emitterType", "1"}, {"maxRadius", "50"}, {"minRadius", "10"},
                                             {"rotatePerSecond", "90"}, {"maxParticles", "5"}}));
    ASSERT_TRUE(radius);
    EXPECT_EQ(radius->mode, ParticleConfig::Mode::Radius);
    // The circle runs from maxRadius to minRadius, so the larger key is the start radius and the
    // smaller one the end.
    EXPECT_FLOAT_EQ(radius->startRadius, 50);
    EXPECT_FLOAT_EQ(radius->endRadius, 10);
    EXPECT_FLOAT_EQ(radius->rotatePerSecond, 90);
}

// 1e10 and 3000000000 exceed the largest 32-bit int, 2147483647, and converting such a float to
// int is undefined, so the limit has to be applied before the conversion. The huge positionType
// must not make the file fail either.
TEST(ParticleFile, HugeCountsAreClampedNotOverflowed) {
    for (const char* n : {"1e10", "-1e10", "3000000000"}) {
        SCOPED_TRACE(n);
        auto c = parseParticleConfig(plist({{"maxParticles", n}, {"positionType", "1e12"}}));
        ASSERT_TRUE(c);
        EXPECT_GE(c->maxParticles, 0);
        EXPECT_LE(c->maxParticles, 100000);
    }
}

TEST(ParticleFile, MalformedFilesAreRefusedWithTheLine) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"not XML", "this is not a property list", "line 1"},
        {"unclosed element", "<plist><dict><key>speed</key><real>3</real></dict>", "is not closed"},
        {"number that is not one", plist({{"speed", "fast"}}), "speed is not a number"},
        {"unknown blend factor", plist({{"blendFuncSource", "12345"}}), "is not a blend factor"},
        {"key without value", "<plist><dict>\n<key>speed</key>\n</dict></plist>", "line 2"},
        {"bad embedded image", plist({{"textureImageData", "not*base64"}}), "not base64"},
        // Beyond float's range: converting it would be undefined, so it is refused.
        {"number beyond float", plist({{"speed", "1e39"}}), "speed 1e39 is out of range"},
        {"blend factor beyond int", plist({{"blendFuncSource", "1e20"}}), "is not a blend factor"},
        {"blend factor with a fraction", plist({{"blendFuncSource", "1.5"}}), "is not a blend factor"},
        {"emitter type beyond int", plist({{"emitterType", "3e9"}}), "emitterType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a message left by an earlier one cannot satisfy the search
        // below.
        std::string why;
        EXPECT_FALSE(parseParticleConfig(c.text, &why));
        EXPECT_NE(why.find(c.message), std::string::npos) << why;
    }
}

// Adds a solid white spark image, so a drawn particle shows its own colour, and helpers to write a
// particle file and put its emitter in the scene.
class ParticleTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeSolid(asset("spark.png"), 8, 8, rgba(255, 255, 255));
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before an
    // emitter reads it.
    void writeFile(const std::string& name, const std::string& text) { std::ofstream(asset(name), std::ios::binary) << text; }
    // The file must already be written, since create is given only its name. The scene holds the
    // emitter, so the pointer must not be used after the scene is cleared or restarted.
    ParticleSystem* emitter(const std::string& file, Vec2 at) {
        ParticleSystem* ps = ParticleSystem::create(file);
        ps->setPosition(at);
        scene_->addChild(ps);
        return ps;
    }
};

TEST_F(ParticleTest, AnEmitterEmitsOnTheFramesAndDrawsItsParticles) {
    writeFile("burst.plist", plist(stillBurst()));
    ParticleSystem* ps = emitter("burst.plist", {100, 100});
    EXPECT_EQ(ps->getParticleCount(), 0u);
    frames(10);
    EXPECT_GT(ps->getParticleCount(), 0u);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(255, 255, 255)));
    EXPECT_TRUE(near(at(105, 95), rgba(255, 255, 255)));  // 20 wide
    // A particle 20 wide centred on 100 covers 90 to 110, so 105 is inside it and 115 outside.
    EXPECT_TRUE(near(at(115, 100), rgba(0, 0, 0)));

    // Stopped: no new particles; those in flight live out their second.
    ps->stopSystem();
    // A particle emitted just before the stop lives one second, 60 frames; one more frame sees it
    // gone.
    frames(61);
    EXPECT_EQ(ps->getParticleCount(), 0u);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));
}

TEST_F(ParticleTest, TheSystemStopsItselfWhenItsDurationEnds) {
    auto keys = stillBurst();
    keys["duration"] = "0.5";
    writeFile("short.plist", plist(keys));
    ParticleSystem* ps = emitter("short.plist", {100, 100});
    EXPECT_TRUE(ps->isActive());
    frames(29);  // half a second is 30 frames, counted from the next one
    EXPECT_TRUE(ps->isActive());
    frames(1);
    EXPECT_FALSE(ps->isActive());
    // Ending the duration stops emission but keeps live particles. They last 60 frames, and at
    // most 40 have passed after the next ten, so the count may fall but must not grow.
    const auto left = ps->getParticleCount();
    EXPECT_GT(left, 0u);
    frames(10);
    EXPECT_LE(ps->getParticleCount(), left);

    // A reset drops the live particles and starts the duration afresh, so the same 29 + 1 frames
    // apply again.
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    EXPECT_EQ(ps->getParticleCount(), 0u);
    frames(29);
    EXPECT_TRUE(ps->isActive());
    frames(1);
    EXPECT_FALSE(ps->isActive());
}

// The two failures differ: a malformed file leaves no config, and a reset cannot start it, whereas
// an absent file gives a system that follows stop and reset but never emits here.
TEST_F(ParticleTest, MalformedFileGivesAStoppedEmptySystemAndAbsentFileStaysAsTheGameSetIt) {
    writeFile("broken.plist", "<plist><dict><key>speed</key>");
    ParticleSystem* broken = ParticleSystem::create("broken.plist");
    EXPECT_FALSE(broken->isActive());
    EXPECT_TRUE(logged("particle file broken.plist: line 1"));
    broken->resetSystem();
    EXPECT_FALSE(broken->isActive());
    EXPECT_EQ(broken->getConfig(), nullptr);

    // As the game does with its tap sparkle: made, stopped, added, restarted on a tap.
    ParticleSystem* absent = ParticleSystem::create("absent.plist");
    absent->stopSystem();
    scene_->addChild(absent);
    EXPECT_FALSE(absent->isActive());
    absent->resetSystem();
    EXPECT_TRUE(absent->isActive());
    frames(5);
    EXPECT_TRUE(absent->isActive());
    EXPECT_EQ(absent->getParticleCount(), 0u);
}

TEST_F(ParticleTest, AnEmbeddedImageDrawsWhenThePackLacksTheFile) {
    // Green tells the embedded image from the white spark. This file only supplies the bytes to
    // embed; the particle file never names it.
    writeSolid(asset("embedded.png"), 8, 8, rgba(0, 255, 0));
    auto keys = stillBurst();
    keys["textureFileName"] = "not_in_pack.png";
    keys["textureImageData"] = base64(gzip(readAll(asset("embedded.png"))));
    writeFile("embedded.plist", plist(keys));
    emitter("embedded.plist", {100, 100});
    frames(5);
    draw();
    EXPECT_TRUE(near(at(100, 100), rgba(0, 255, 0)));
}

// Equal radii keep the distance fixed at 60. At 90 degrees a second, 60 frames turn the particle
// from (160, 100) to (100, 160), well inside its three-second life.
TEST_F(ParticleTest, RadiusModeKeepsParticlesOnTheirCircle) {
    auto keys = stillBurst();
    keys["emitterType"] = "1";
    keys["maxRadius"] = "60";
    keys["minRadius"] = "60";
    keys["angle"] = "0";
    keys["startParticleSize"] = "10";
    keys["rotatePerSecond"] = "90";
    keys["particleLifespan"] = "3";
    keys["maxParticles"] = "1";
    // 600 a second is 10 per frame, which maxParticles cuts to one.
    keys["emissionRate"] = "600";  // the one particle leaves on the first frame
    writeFile("ring.plist", plist(keys));
    ParticleSystem* ps = emitter("ring.plist", {100, 100});
    frames(1);
    ASSERT_GE(ps->getParticleCount(), 1u);
    draw();
    EXPECT_TRUE(near(at(160, 100), rgba(255, 255, 255)));  // emitted at angle 0, radius 60
    EXPECT_TRUE(near(at(100, 100), rgba(0, 0, 0)));
    // A quarter turn in a second, counter-clockwise: the first particle is now straight above.
    frames(60);
    draw();
    EXPECT_TRUE(near(at(100, 160), rgba(255, 255, 255)));
}

TEST_F(ParticleTest, EmissionIsDeterministicAndLeavesTheGameRandomNumbersAlone) {
    auto keys = stillBurst();
    keys["speed"] = "40";
    keys["angleVariance"] = "180";
    keys["particleLifespanVariance"] = "0.5";
    writeFile("spray.plist", plist(keys));
    auto run = [&] {
        // Both runs must start from the same frame count and an empty scene, or their emission
        // could differ.
        restart();
        random::seed(7);
        ParticleSystem* ps = emitter("spray.plist", {100, 100});
        frames(20);
        std::vector<float> xs;
        // Drawn after the particles have run, so it shows whether they used up any of the game's
        // numbers. Values up to 1000000 fit a float exactly.
        const int next = random::randomInt(0, 1000000);
        xs.push_back(static_cast<float>(next));
        xs.push_back(static_cast<float>(ps->getParticleCount()));
        draw();
        // Each red value is weighted by its pixel's index, so a particle that moves changes the
        // sum even when the brightness stays the same. An all-white frame would reach about
        // 2.0e11, too much for 32 bits.
        std::uint64_t sum = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) sum += renderer_->pixel(x, y).r * static_cast<std::uint64_t>(x + y * kSize);
        xs.push_back(static_cast<float>(sum));
        return xs;
    };
    const auto first = run();
    EXPECT_EQ(run(), first);
    // The first number after the same seed must equal the one drawn after 20 frames of emission.
    random::seed(7);
    EXPECT_EQ(static_cast<float>(random::randomInt(0, 1000000)), first[0]);  // particles drew nothing from it
}

} // namespace
