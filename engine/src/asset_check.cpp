/*
 * Compares a pack folder with the manifest and reports what the game would fail to load, would
 * show wrongly or would not use. A run lists the folder first, then checks the manifest entries in
 * name order, letting particle lists and atlases pull in the images they point at. The format
 * checks work on a file's whole content as a byte string and return either nothing or one problem
 * with a detail text. Names claimed along the way collect in a shared set, so the search for
 * unclaimed files has to come last.
 */
#include "engine/asset_check.h"

#include "engine/particles.h"
#include "engine/skeleton.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace zel {

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;

// Nothing means the file could not be opened; an empty file gives an empty string, so callers can
// tell the two apart.
std::optional<Bytes> readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, most significant first: 00 00 00 0D gives 13. There is no range check, so the
// caller must have made sure that o + 3 lies inside b. Going through uint8_t keeps bytes of 0x80
// and above from being sign-extended.
std::uint32_t be32(const Bytes& b, std::size_t o) {
    return (std::uint32_t(std::uint8_t(b[o])) << 24) | (std::uint32_t(std::uint8_t(b[o + 1])) << 16) |
           (std::uint32_t(std::uint8_t(b[o + 2])) << 8) | std::uint8_t(b[o + 3]);
}

std::uint16_t be16(const Bytes& b, std::size_t o) {
    return static_cast<std::uint16_t>((std::uint8_t(b[o]) << 8) | std::uint8_t(b[o + 1]));
}

// The length is tested first, so a position past the end gives false and substr never throws.
bool startsWith(const Bytes& b, std::string_view magic, std::size_t at = 0) {
    return b.size() >= at + magic.size() && std::string_view(b).substr(at, magic.size()) == magic;
}

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for negative values, which a plain char can hold in
    // non-ASCII names.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string sizeText(int w, int h) { return std::to_string(w) + " x " + std::to_string(h); }

// What a file looks like, for telling an artist what they put in the wrong place.
std::string sniff(const Bytes& b) {
    if (b.empty()) return "an empty file";
    if (startsWith(b, "\x89PNG\r\n\x1a\n")) return "a PNG image";
    if (startsWith(b, "\xFF\xD8\xFF")) return "a JPEG image";
    if (startsWith(b, "GIF8")) return "a GIF image";
    // RIFF is a shared container; the form type at byte 8 tells WebP from WAV, so both marks are
    // needed.
    if (startsWith(b, "RIFF") && startsWith(b, "WEBP", 8)) return "a WebP image";
    if (startsWith(b, "RIFF") && startsWith(b, "WAVE", 8)) return "WAV audio";
    if (startsWith(b, "BM")) return "a BMP image";
    // Without a tag, an MP3 is recognised by eleven set bits: 0xFF and the top three bits of the
    // next byte.
    if (startsWith(b, "ID3") || (b.size() > 1 && std::uint8_t(b[0]) == 0xFF && (std::uint8_t(b[1]) & 0xE0) == 0xE0))
        return "MP3 audio";
    if (startsWith(b, "OggS")) return "Ogg audio";
    // An MP4 starts with a box whose first four bytes are its size, so the type is looked for at
    // byte 4.
    if (startsWith(b, "ftyp", 4)) return "an MP4 video";
    if (startsWith(b, "\x1A\x45\xDF\xA3")) return "a WebM/Matroska video";
    // The explicit length of 4 is needed because the literal starts with a zero byte and would
    // otherwise count as empty, which matches everything.
    if (startsWith(b, std::string_view("\0\1\0\0", 4)) || startsWith(b, "true") || startsWith(b, "OTTO") || startsWith(b, "ttcf"))
        return "a TrueType/OpenType font";
    if (startsWith(b, "wOFF") || startsWith(b, "wOF2")) return "a WOFF web font";
    // The text formats have no fixed magic, so the first character that is not white space
    // decides.
    std::size_t i = 0;
    while (i < b.size() && std::isspace(static_cast<unsigned char>(b[i]))) ++i;
    // The particle, skeleton and atlas checks compare against this wording and the JSON one below,
    // so a change here must be made there too.
    if (i < b.size() && b[i] == '<') return "an XML file";
    if (i < b.size() && (b[i] == '{' || b[i] == '[')) return "a JSON file";
    return "an unrecognised file";
}

// The detail continues a line that starts with the file name, which is why many of them begin with
// "is".
struct Result {
    AssetProblem problem;
    std::string detail;
};
using Found = std::optional<Result>;  // nothing when the file is fine

std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // The standard CRC-32 polynomial in its bit-reversed form: the low bit is shifted out
        // first, eight times per byte value.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[n] = c;
    }
    return t;
}

// Checksum of len bytes starting at from; the caller must have checked that the range lies inside
// b. The table is built once, on the first call.
std::uint32_t crc32(const Bytes& b, std::size_t from, std::size_t len) {
    static const std::array<std::uint32_t, 256> table = crcTable();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = from; i < from + len; ++i) c = table[(c ^ std::uint8_t(b[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A PNG is read chunk by chunk: every chunk's checksum, an image header first, image data, and
// the end marker last, so a truncated or damaged file is caught without decoding the pixels.
Found checkPng(const Bytes& b, int* w, int* h) {
    if (!startsWith(b, "\x89PNG\r\n\x1a\n"))
        return Result{AssetProblem::WrongKind, "is " + sniff(b) + ", not a PNG image"};
    // The first chunk follows the eight signature bytes.
    std::size_t pos = 8;
    bool header = false, data = false, end = false;
    // Twelve bytes is the smallest chunk: length, type and checksum of four bytes each, with no
    // data.
    while (pos + 12 <= b.size()) {
        std::uint32_t len = be32(b, pos);
        // The loop condition keeps this subtraction from going below zero. Comparing against the
        // remaining bytes avoids adding an untested length to pos.
        if (len > b.size() - pos - 12) return Result{AssetProblem::Unreadable, "PNG is cut short (truncated file)"};
        std::string type = b.substr(pos + 4, 4);
        // The checksum covers the type and the data but not the length field. For a 13-byte header
        // chunk at 8 it sums 17 bytes from 12 and compares them with the value stored at 29.
        if (crc32(b, pos + 4, len + 4) != be32(b, pos + 8 + len))
            return Result{AssetProblem::Unreadable, "PNG chunk " + type + " is damaged (checksum mismatch)"};
        if (!header) {
            // An image header has a fixed length of 13, so the reads of width and height below
            // stay inside the chunk.
            if (type != "IHDR" || len != 13) return Result{AssetProblem::Unreadable, "PNG does not start with an image header"};
            header = true;
            *w = static_cast<int>(be32(b, pos + 8));
            *h = static_cast<int>(be32(b, pos + 12));
            // A side of 2^31 or more turns negative in the cast and is refused here together with
            // zero.
            if (*w <= 0 || *h <= 0) return Result{AssetProblem::Unreadable, "PNG has no pixels"};
        }
        if (type == "IDAT") data = true;
        // Steps over the chunk: the header chunk at 8 with 13 data bytes leads to 33.
        pos += 12 + len;
        // Reading stops at the end marker, so bytes after it are not looked at.
        if (type == "IEND") {
            end = true;
            break;
        }
    }
    if (!end) return Result{AssetProblem::Unreadable, "PNG is cut short (no end marker)"};
    if (!data) return Result{AssetProblem::Unreadable, "PNG holds no image data"};
    return std::nullopt;
}

// An MP3 may start with an ID3 tag; after it there must be a valid frame header.
bool mp3FrameAt(const Bytes& b, std::size_t o) {
    // A frame header is four bytes long; this test also lets callers pass an offset past the end.
    if (o + 4 > b.size()) return false;
    std::uint8_t b1 = std::uint8_t(b[o + 1]), b2 = std::uint8_t(b[o + 2]);
    // Beyond the sync bits, the reserved version, reserved layer, free or invalid bitrate and
    // reserved sample rate are refused, which sorts out most chance matches. FF FB 90 00 passes:
    // version bits 3, layer bits 1, bitrate index 9, sample rate index 0.
    return std::uint8_t(b[o]) == 0xFF && (b1 & 0xE0) == 0xE0 && ((b1 >> 3) & 3) != 1 && ((b1 >> 1) & 3) != 0 &&
           (b2 >> 4) != 15 && (b2 >> 4) != 0 && ((b2 >> 2) & 3) != 3;
}

Found checkAudio(const Bytes& b) {
    if (b.empty()) return Result{AssetProblem::Unreadable, "is an empty file"};
    if (startsWith(b, "RIFF")) {
        // The usual WAV header takes 44 bytes, so at least one byte must follow it. The chunks
        // themselves are not read.
        if (startsWith(b, "WAVE", 8) && b.size() > 44) return std::nullopt;
        return Result{startsWith(b, "WAVE", 8) ? AssetProblem::Unreadable : AssetProblem::WrongKind,
                      startsWith(b, "WAVE", 8) ? "WAV file holds no sound" : "is " + sniff(b) + ", not sound"};
    }
    // For Ogg the page mark alone is enough; nothing behind it is examined.
    if (startsWith(b, "OggS")) return std::nullopt;
    std::size_t o = 0;
    if (startsWith(b, "ID3")) {
        if (b.size() < 10) return Result{AssetProblem::Unreadable, "MP3 tag is cut short"};
        // Tag sizes use only seven bits of each byte, so 00 00 02 01 means 2 * 128 + 1 = 257, not
        // 513.
        std::uint32_t tag = (std::uint32_t(b[6] & 0x7F) << 21) | (std::uint32_t(b[7] & 0x7F) << 14) |
                            (std::uint32_t(b[8] & 0x7F) << 7) | std::uint32_t(b[9] & 0x7F);
        // Skips the ten header bytes, the tag body and, if the flag bit is set, a ten-byte footer.
        // A size of 257 without a footer gives 267.
        o = 10 + tag + ((b[5] & 0x10) ? 10 : 0);
        // Some encoders pad after the tag; look a little further for the first frame.
        std::size_t limit = std::min(b.size(), o + 4096);
        while (o < limit && !mp3FrameAt(b, o)) ++o;
        // The search may have ended at its limit instead of at a frame, so the position is tested
        // once more.
        if (mp3FrameAt(b, o)) return std::nullopt;
        return Result{AssetProblem::Unreadable, "MP3 has a tag but no sound frames"};
    }
    // Without a tag the first frame must stand at byte 0; no search is made here, so that other
    // kinds of file are not taken for sound.
    if (mp3FrameAt(b, 0)) return std::nullopt;
    return Result{AssetProblem::WrongKind, "is " + sniff(b) + ", not MP3, WAV or Ogg sound"};
}

Found checkFont(const Bytes& b) {
    bool sfnt = startsWith(b, std::string_view("\0\1\0\0", 4)) || startsWith(b, "true") || startsWith(b, "OTTO");
    // For a collection only the length is tested: a 12-byte header and at least one 4-byte font
    // offset. The fonts inside are not walked.
    if (startsWith(b, "ttcf")) return b.size() >= 16 ? Found{} : Result{AssetProblem::Unreadable, "font collection is cut short"};
    if (!sfnt) return Result{AssetProblem::WrongKind, "is " + sniff(b) + ", not a TrueType or OpenType font"};
    if (b.size() < 12) return Result{AssetProblem::Unreadable, "font is cut short"};
    std::uint16_t tables = be16(b, 4);
    // The directory is a 12-byte header followed by 16 bytes per table, so ten tables need 172
    // bytes. This test makes the reads in the loop below stay in range.
    if (tables == 0 || b.size() < 12 + std::size_t(tables) * 16) return Result{AssetProblem::Unreadable, "font table directory is cut short"};
    for (std::uint16_t i = 0; i < tables; ++i) {
        std::size_t e = 12 + std::size_t(i) * 16;
        // Held in 64 bits so that the sum of two 32-bit values cannot wrap: 0xFFFFFFFF + 1 would
        // otherwise come out as 0 and pass.
        std::uint64_t off = be32(b, e + 8), len = be32(b, e + 12);
        if (off + len > b.size())
            return Result{AssetProblem::Unreadable, "font table " + b.substr(e, 4) + " reaches past the end of the file"};
    }
    return std::nullopt;
}

// Walks MP4 boxes down to the video track's header, for the frame size.
Found checkVideo(const Bytes& b, int* w, int* h) {
    if (!startsWith(b, "ftyp", 4)) return Result{AssetProblem::WrongKind, "is " + sniff(b) + ", not an MP4 video"};
    bool movie = false;
    // Walks the boxes between from and to, calling itself for containers, which is why it is a
    // std::function. It returns false only for a broken box; a missing movie or video track is
    // judged afterwards from what it collected.
    std::function<bool(std::size_t, std::size_t)> walk = [&](std::size_t from, std::size_t to) {
        std::size_t pos = from;
        while (pos + 8 <= to) {
            std::uint64_t size = be32(b, pos);
            std::string type = b.substr(pos + 4, 4);
            std::size_t head = 8;
            // A size of 1 means that the real size follows as 64 bits, making the box header 16
            // bytes long. A size of 0 means that the box runs to the end of its parent.
            if (size == 1) {
                if (pos + 16 > to) return false;
                size = (std::uint64_t(be32(b, pos + 8)) << 32) | be32(b, pos + 12);
                head = 16;
            } else if (size == 0) {
                size = to - pos;
            }
            // A box at least as long as its header makes the walk move forward each time, and one
            // no longer than the rest keeps it inside its parent.
            if (size < head || size > to - pos) return false;
            // Only the two containers on the way to the track header are entered; other boxes are
            // stepped over by their size.
            if (type == "moov" || type == "trak") {
                if (type == "moov") movie = true;
                if (!walk(pos + head, pos + size)) return false;
            } else if (type == "tkhd" && size >= head + 84) {
                // Width and height close the track header, as 16.16 fixed point.
                std::size_t end = pos + size;
                // Adding 0x8000, half a pixel, rounds to the nearest whole one: 0x01E08000 is
                // 480.5 and gives 481. The 64-bit sum cannot overflow.
                int tw = static_cast<int>((std::uint64_t(be32(b, end - 8)) + 0x8000) >> 16);
                int th = static_cast<int>((std::uint64_t(be32(b, end - 4)) + 0x8000) >> 16);
                // Sound tracks have a size of zero here. The first track with a real size wins and
                // later ones leave it alone.
                if (tw > 0 && th > 0 && *w == 0) {
                    *w = tw;
                    *h = th;
                }
            }
            pos += size;
        }
        return true;
    };
    if (!walk(0, b.size())) return Result{AssetProblem::Unreadable, "MP4 is cut short or damaged"};
    if (!movie) return Result{AssetProblem::Unreadable, "MP4 has no movie header (not finished writing?)"};
    if (*w == 0) return Result{AssetProblem::Unreadable, "MP4 has no video track"};
    return std::nullopt;
}

// Accepts relative names without any ".." part, the same rule that Assets::fullPath applies. Even
// "a/../b.png" is refused, although it would end up inside the folder.
bool safeName(const std::string& name) {
    if (name.empty()) return false;
    fs::path p(name);
    if (p.is_absolute()) return false;
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Holds the state of a single check. run() adds to the sets and the report without clearing them,
// so each check needs a new object, and the manifest must outlive it because only a reference is
// kept.
class Checker {
public:
    Checker(const fs::path& dir, const std::unordered_map<std::string, ManifestEntry>& manifest)
        : dir_(dir), manifest_(manifest) {}

    AssetCheckReport run() {
        // The error_code forms keep the listing from throwing. If the folder does not exist,
        // present_ stays empty and the files the manifest asks for are reported missing.
        std::error_code ec;
        if (fs::is_directory(dir_, ec)) {
            for (auto it = fs::recursive_directory_iterator(dir_, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
                // Names are stored relative to the pack and with forward slashes, so they can be
                // compared directly with manifest names on every platform.
                if (it->is_regular_file(ec)) present_.insert(fs::relative(it->path(), dir_, ec).generic_string());
            }
        }
        for (const std::string& p : present_) byLower_[lower(p)].push_back(p);
        std::vector<const ManifestEntry*> entries;
        for (const auto& [name, e] : manifest_) entries.push_back(&e);
        // The manifest is an unordered map; sorting makes the checking order, and with it the
        // first reference to a shared file, the same in each run.
        std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->name < b->name; });
        for (const ManifestEntry* e : entries) check(*e);
        for (const std::string& p : present_)
            if (!used_.count(p)) add(AssetProblem::Extra, p, "nothing in the game loads this file");
        // Issues were added in order of discovery; sorting brings those of one file together,
        // ordered by problem.
        std::sort(report_.issues.begin(), report_.issues.end(), [](const AssetIssue& a, const AssetIssue& b) {
            return a.name != b.name ? a.name < b.name : a.problem < b.problem;
        });
        return report_;
    }

private:
    fs::path dir_;
    const std::unordered_map<std::string, ManifestEntry>& manifest_;
    std::set<std::string> present_;
    // Maps a lower-case name to the real names that share it, for finding near misses in letter
    // case.
    std::map<std::string, std::vector<std::string>> byLower_;
    // Names the game asks for, whether or not the file is there. Whatever is in present_ but not
    // here is reported as extra.
    std::set<std::string> used_;
    // Names reached through other files that have already been handled, so a shared texture is
    // read and reported once.
    std::set<std::string> referencedOnce_;
    AssetCheckReport report_;

    void add(AssetProblem p, const std::string& name, std::string detail) { report_.issues.push_back({p, name, std::move(detail)}); }

    // Reads a file the game loads; reports it missing (with a near miss in letter case, if any).
    std::optional<Bytes> open(const std::string& name, const std::string& why) {
        if (!safeName(name)) {
            add(AssetProblem::Missing, name, "the name leaves the pack folder, so the game never finds it");
            return std::nullopt;
        }
        // Claimed before the file is looked for, so one that cannot be opened is not reported as
        // extra as well.
        used_.insert(name);
        if (!present_.count(name)) {
            std::string detail = why;
            auto near = byLower_.find(lower(name));
            if (near != byLower_.end()) {
                // If the game asks for "Hero.png" and the folder has "hero.png", the message names
                // the latter. Only the requested spelling was claimed, so the near miss may still
                // show up as extra.
                detail += (detail.empty() ? "" : "; ") + std::string("there is \"") + near->second.front() +
                          "\", but names must match letter for letter";
            }
            add(AssetProblem::Missing, name, detail.empty() ? "the game loads this file" : detail);
            return std::nullopt;
        }
        std::optional<Bytes> b = readAll(dir_ / name);
        if (!b) add(AssetProblem::Unreadable, name, "cannot be opened");
        return b;
    }

    // A file another file points at (a texture, an atlas page). A manifest entry of the same name
    // is checked as such; several references to one file are checked once.
    std::optional<Bytes> openReferenced(const std::string& name, const std::string& why) {
        // Nothing in return does not mean failure here: the file is checked under its own entry,
        // and the caller has no more to do.
        if (manifest_.count(name)) {
            used_.insert(name);
            return std::nullopt;
        }
        if (!referencedOnce_.insert(name).second) return std::nullopt;
        return open(name, why);
    }

    void report(const std::string& name, const Found& f) {
        if (f) add(f->problem, name, f->detail);
    }

    // Slack is the number of pixels each side may differ: with 1, a width of 721 passes against
    // 720 and 722 does not.
    void sizeCheck(const std::string& name, const ManifestEntry& e, int w, int h, int slack) {
        int ew = static_cast<int>(e.size.width), eh = static_cast<int>(e.size.height);
        // A size that is zero or negative after dropping its fraction switches the comparison off.
        if (ew <= 0 || eh <= 0) return;
        if (std::abs(w - ew) > slack || std::abs(h - eh) > slack)
            add(AssetProblem::WrongSize, name, "is " + sizeText(w, h) + ", the manifest says " + sizeText(ew, eh));
    }

    void check(const ManifestEntry& e) {
        ++report_.checked;
        const std::string& k = e.kind;
        if (k != "image" && k != "frame" && k != "particle" && k != "skeleton" && k != "atlas" && k != "font" &&
            k != "sound" && k != "music" && k != "video") {
            // Claimed so that the file is reported for its kind only, not as extra too.
            used_.insert(e.name);
            add(AssetProblem::WrongKind, e.name, "the manifest gives the kind \"" + k + "\", which the game does not load");
            return;
        }
        // The empty reason makes open() fall back to its general wording for a missing file.
        std::optional<Bytes> b = open(e.name, "");
        if (!b) return;
        if (k == "image" || k == "frame") {
            int w = 0, h = 0;
            Found f = checkPng(*b, &w, &h);
            report(e.name, f);
            // The sizes are only compared after a clean result, since a failed check may leave w
            // and h at 0 or only partly confirmed.
            if (!f) sizeCheck(e.name, e, w, h, 0);
        } else if (k == "sound" || k == "music") {
            report(e.name, checkAudio(*b));
        } else if (k == "font") {
            report(e.name, checkFont(*b));
        } else if (k == "video") {
            int w = 0, h = 0;
            Found f = checkVideo(*b, &w, &h);
            report(e.name, f);
            // 4:2:0 video cannot have odd sizes, so an encoder rounds them by a pixel.
            if (!f) sizeCheck(e.name, e, w, h, 1);
        } else if (k == "particle") {
            checkParticle(e.name, *b);
        } else if (k == "skeleton") {
            checkSkeleton(e.name, *b);
        } else {
            checkAtlas(e.name, *b);
        }
    }

    // Read with the game's own particle parser, so "unreadable" means the game would refuse it.
    void checkParticle(const std::string& name, const Bytes& b) {
        std::string what = sniff(b);
        if (what != "an XML file") {
            add(AssetProblem::WrongKind, name, "is " + what + ", not a particle list (XML property list)");
            return;
        }
        std::string err;
        // Parsing is tried only on what looks like XML, so that an image under this name is
        // reported as the wrong kind, not as a parse error.
        std::optional<ParticleConfig> config = parseParticleConfig(b, &err);
        if (!config) {
            add(AssetProblem::Unreadable, name, "particle list: " + err);
            return;
        }
        if (config->maxParticles <= 0) {
            add(AssetProblem::Unreadable, name, "particle list has maxParticles 0, so it shows nothing");
            return;
        }
        // With an embedded image the texture file is optional: it is claimed if named, but its
        // absence is not reported.
        if (!config->textureData.empty()) {
            // The file wins over the embedded image when both exist; without it the embedded one shows.
            if (!config->textureFile.empty()) used_.insert(config->textureFile);
            return;
        }
        if (config->textureFile.empty()) {
            add(AssetProblem::Unreadable, name, "particle list names no texture (textureFileName)");
            return;
        }
        // The texture name is taken from the pack root as it stands, unlike an atlas page, which
        // is looked up beside its atlas. The size is not compared, as the list gives nothing here
        // to compare it with.
        if (std::optional<Bytes> t = openReferenced(config->textureFile, "texture of " + name)) {
            int w = 0, h = 0;
            report(config->textureFile, checkPng(*t, &w, &h));
        }
    }

    void checkSkeleton(const std::string& name, const Bytes& b) {
        std::string what = sniff(b);
        if (what != "a JSON file") {
            add(AssetProblem::WrongKind, name, "is " + what + ", not a skeleton (JSON)");
            return;
        }
        std::string err;
        std::optional<SkeletonData> sk = SkeletonData::parse(b, &err);
        if (!sk) {
            add(AssetProblem::Unreadable, name, "skeleton: " + err);
            return;
        }
        // The game loads a skeleton with the atlas of the same name; they must fit together.
        std::string atlasName = fs::path(name).replace_extension(".atlas").generic_string();
        // Without both a manifest entry and a file there is nothing to compare. An atlas that is
        // listed gets its own check, so its absence is not reported here.
        if (!manifest_.count(atlasName) || !present_.count(atlasName)) return;
        if (std::optional<Bytes> ab = readAll(dir_ / atlasName)) {
            // An atlas that does not parse is passed over, because the fault then lies with the
            // atlas and not with this skeleton.
            if (std::optional<AtlasData> at = AtlasData::parse(*ab)) {
                std::vector<std::string> gaps = missingRegions(*sk, *at);
                // Only the first gap is spelled out: with three of them the text ends in ", and 2
                // more".
                if (!gaps.empty())
                    add(AssetProblem::Unreadable, name,
                        gaps.front() + " (" + atlasName + ")" + (gaps.size() > 1 ? ", and " + std::to_string(gaps.size() - 1) + " more" : ""));
            }
        }
    }

    void checkAtlas(const std::string& name, const Bytes& b) {
        std::string what = sniff(b);
        if (what != "a JSON file") {
            add(AssetProblem::WrongKind, name, "is " + what + ", not an atlas (JSON)");
            return;
        }
        std::string err;
        std::optional<AtlasData> at = AtlasData::parse(b, &err);
        if (!at) {
            add(AssetProblem::Unreadable, name, "atlas: " + err);
            return;
        }
        std::string folder = fs::path(name).parent_path().generic_string();
        for (const AtlasPage& page : at->pages()) {
            // Pages are named relative to their atlas: "ui/menu.atlas" with page "menu.png" gives
            // "ui/menu.png". For an atlas at the root no slash is added, since that would make the
            // name absolute and open() would refuse it.
            std::string file = folder.empty() ? page.image : folder + "/" + page.image;
            std::optional<Bytes> pb = openReferenced(file, "page image of " + name);
            if (!pb) continue;
            int w = 0, h = 0;
            Found f = checkPng(*pb, &w, &h);
            report(file, f);
            // No slack is allowed here, because the regions are positions on a page of exactly the
            // stated size.
            if (!f && (w != page.width || h != page.height))
                add(AssetProblem::Unreadable, file,
                    "is " + sizeText(w, h) + ", but " + name + " says " + sizeText(page.width, page.height) + ", so its regions are off");
        }
    }
};

} // namespace

int AssetCheckReport::count(AssetProblem p) const {
    return static_cast<int>(std::count_if(issues.begin(), issues.end(), [p](const AssetIssue& i) { return i.problem == p; }));
}

bool AssetCheckReport::ok() const {
    // Whether an issue counts as an error is decided by isError(), so a pack can pass with issues
    // listed. An empty list passes.
    return std::none_of(issues.begin(), issues.end(), [](const AssetIssue& i) { return i.isError(); });
}

std::string AssetCheckReport::summary() const {
    // The first number counts manifest entries; images reached only through an atlas or particle
    // list are not in it.
    return std::to_string(checked) + " files checked: " + std::to_string(count(AssetProblem::Missing)) + " missing, " +
           std::to_string(count(AssetProblem::Unreadable)) + " unreadable, " + std::to_string(count(AssetProblem::WrongKind)) +
           " of the wrong kind, " + std::to_string(count(AssetProblem::WrongSize)) + " of another size, " +
           std::to_string(count(AssetProblem::Extra)) + " extra - " + (ok() ? "OK" : "FAILED");
}

std::string AssetCheckReport::text() const {
    // Indexed by the value of AssetProblem, so the order must follow the order of that enum.
    static const char* const labels[] = {"missing", "unreadable", "wrong kind", "other size", "extra"};
    std::string out;
    for (const AssetIssue& i : issues) {
        std::string label = labels[static_cast<int>(i.problem)];
        // The longest labels have ten characters, so eleven leaves at least one space before the
        // name.
        label.resize(11, ' ');
        out += label + i.name + ": " + i.detail + "\n";
    }
    out += summary() + "\n";
    return out;
}

AssetCheckReport checkAssetPack(const std::filesystem::path& dir, const std::unordered_map<std::string, ManifestEntry>& manifest) {
    return Checker(dir, manifest).run();
}

} // namespace zel
