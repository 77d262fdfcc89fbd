/*
 * Turns skeleton and atlas JSON into checked, index-linked data and computes poses from it.
 * Skeleton parsing reads bones, slots, attachments and animations in that order, because the later
 * stages resolve names against the lists filled by the earlier ones, while a Reader carries the
 * first error out. Bones are stored with parents ahead of children, which lets poseAt build world
 * transforms in one forward pass. boundingBox needs the same skeleton its pose was made from,
 * since slots are matched by index. A pose points into the skeleton's attachment list, so the
 * skeleton has to outlive it unchanged.
 */
#include "engine/skeleton.h"

#include "engine/json.h"

#include "number_range.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <fstream>
#include <iterator>
#include <numbers>
#include <utility>

namespace zel {

namespace {

constexpr std::string_view kSkeletonFormat = "zelvora-skeleton";
constexpr std::string_view kAtlasFormat = "zelvora-atlas";
// Highest version accepted. checkHeader takes numbers from 1 up to this, so raising it also lets
// older files through and their differences must then be handled.
constexpr int kVersion = 1;

// Collects the first problem found while reading a file; every reader returns false once set.
struct Reader {
    // Empty means that nothing has failed yet, so a failure needs a non-empty message to be
    // noticed by finish.
    std::string error;
    // Returns false so that a reader can report and leave in one statement, `return r.fail(...)`.
    // A second message is dropped, which keeps the one nearest the cause.
    bool fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
    // The value read, or nothing with the first problem in *out.
    template <class T>
    std::optional<T> finish(bool ok, T& value, std::string* out) const {
        // Moves the value out of the caller's object, so this has to be the last use of it.
        if (ok && error.empty()) return std::move(value);
        // Written on failure alone: after a success the caller's string keeps whatever it held. A
        // null pointer means the caller wants no message.
        if (out) *out = error;
        return std::nullopt;
    }
};

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// An absent optional key leaves `out` untouched, so the default already in the caller's struct
// survives. A key that is present but null is an error here, whereas readString treats null as
// absent.
bool readNumber(Reader& r, const json::Value& obj, std::string_view key, float& out, const std::string& where,
                bool required = false) {
    const json::Value* v = obj.find(key);
    if (!v) return required ? r.fail(where + ": " + inQuotes(key) + " is missing") : true;
    if (!v->isNumber()) return r.fail(where + ": " + inQuotes(key) + " must be a number");
    // The value is narrowed from double to float, and `out` is written after that has succeeded.
    const std::optional<float> f = detail::toFloat(v->asNumber());
    if (!f) return r.fail(where + ": " + inQuotes(key) + " is out of range");
    out = *f;
    return true;
}

// Null counts as absent: an error for a required key, and otherwise `out` keeps the value set
// beforehand. Callers use that for defaults such as the blend "normal".
bool readString(Reader& r, const json::Value& obj, std::string_view key, std::string& out, const std::string& where,
                bool required) {
    const json::Value* v = obj.find(key);
    if (!v || v->isNull()) return required ? r.fail(where + ": " + inQuotes(key) + " is missing") : true;
    if (!v->isString()) return r.fail(where + ": " + inQuotes(key) + " must be a string");
    out = v->asString();
    return true;
}

// `first` is how many elements precede the colour. A slot's [r, g, b, a] passes 0 and needs size
// 4; a colour key's [time, r, g, b, a] passes 1 and needs size 5.
bool readColor(Reader& r, const json::Value& arr, std::size_t first, SkeletonColor& out, const std::string& where) {
    if (!arr.isArray() || arr.size() != first + 4) return r.fail(where + ": a colour needs four numbers (red, green, blue, alpha, 0 to 1)");
    float c[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!arr.at(first + i).isNumber()) return r.fail(where + ": a colour needs four numbers (red, green, blue, alpha, 0 to 1)");
        const double d = arr.at(first + i).asNumber();
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // rejected as well.
        if (!(d >= 0 && d <= 1)) return r.fail(where + ": colour components go from 0 to 1");
        c[i] = static_cast<float>(d);
        if (c[i] < 0 || c[i] > 1) return r.fail(where + ": colour components go from 0 to 1");
    }
    // Assigned once the four components have passed, so a failed read leaves the old colour whole.
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

bool checkHeader(Reader& r, const json::Value& doc, std::string_view format, std::string_view what) {
    if (!doc.isObject()) return r.fail(std::string("a ") + std::string(what) + " file is a JSON object");
    const json::Value& f = doc["format"];
    // A wrong type and a wrong name share one message. The match is exact, including case.
    if (!f.isString() || f.asString() != format)
        return r.fail(std::string("not a ") + std::string(what) + " file: \"format\" must be " + inQuotes(format));
    const json::Value& ver = doc["version"];
    // A null version passes. With kVersion at 1 the number must be exactly 1: 0.5 falls below the
    // lower bound and 1.5 lies above the upper one.
    if (!ver.isNull() && (!ver.isNumber() || ver.asNumber() < 1 || ver.asNumber() > kVersion))
        return r.fail("version " + (ver.isNumber() ? detail::numberText(ver.asNumber()) : std::string("?")) + " is not supported (this engine reads version " +
                      std::to_string(kVersion) + ")");
    return true;
}

// Both kinds of file are one JSON object under a format header.
std::optional<json::Value> readDocument(Reader& r, std::string_view text, std::string_view format, std::string_view what) {
    json::ParseError perr;
    std::optional<json::Value> doc = json::parse(text, &perr);
    if (!doc) {
        // The false from fail is dropped because this function answers with an optional; the
        // message stays in `r`, where the caller's done(false) picks it up.
        r.fail("not valid JSON: " + perr.text());
        return std::nullopt;
    }
    if (!checkHeader(r, *doc, format, what)) return std::nullopt;
    return doc;
}

// Keys are [time, values...]: times start at 0 or later and never go back.
bool readKeyTimes(Reader& r, const json::Value& keys, std::size_t width, const std::string& where,
                  const std::function<bool(const json::Value&, float)>& each) {
    // An empty array passes: `each` is not called, the timeline's key list stays empty, and poseAt
    // skips it.
    if (!keys.isArray()) return r.fail(where + ": keys are an array of [time, ...] arrays");
    // Below any permitted time, so the first key passes the order test even at time 0.
    float last = -1;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const json::Value& k = keys.at(i);
        // `width` counts the time itself: 2 for a rotate or attachment key, 3 for translate and
        // scale, 5 for a colour. The callbacks rely on this test when they index into the key.
        if (!k.isArray() || k.size() != width || !k.at(0).isNumber())
            return r.fail(where + ": key " + std::to_string(i + 1) + " must be [time" +
                          (width == 2 ? ", value]" : width == 3 ? ", x, y]" : ", ...]"));
        const std::optional<float> time = detail::toFloat(k.at(0).asNumber());
        if (!time) return r.fail(where + ": key " + std::to_string(i + 1) + " has a time out of range");
        float t = *time;
        if (t < 0) return r.fail(where + ": key " + std::to_string(i + 1) + " has a negative time");
        // Equal times are allowed, which is how a file expresses a jump: with keys at 0, 1, 1 and
        // 2, the value switches at time 1 from the second key to the third.
        if (t < last) return r.fail(where + ": key " + std::to_string(i + 1) + " comes before the key ahead of it");
        last = t;
        // The callback has already put its own message in the Reader, so the false just needs
        // passing on.
        if (!each(k, t)) return false;
    }
    return true;
}

// The caller must have checked that `k` holds from + n elements; readKeyTimes does so through its
// width. On failure `out` may be partly filled, and the callers then discard it.
bool readNumbers(Reader& r, const json::Value& k, std::size_t from, float* out, std::size_t n, const std::string& where) {
    for (std::size_t i = 0; i < n; ++i) {
        if (!k.at(from + i).isNumber()) return r.fail(where + ": key values must be numbers");
        const std::optional<float> f = detail::toFloat(k.at(from + i).asNumber());
        if (!f) return r.fail(where + ": a key value is out of range");
        out[i] = *f;
    }
    return true;
}

// How an animation names one kind of timeline target: its field ("bones"), one target ("bone"),
// and the sentence for a timeline kind it does not have.
struct TimelineField {
    const char* field;
    const char* target;
    const char* kinds;
};

// Bone and slot timelines share their shape: an object of targets by name, each an object of
// timelines by kind, each an array of keys. `readKind` reads one timeline into the target's and
// answers nullopt for a kind the target does not have.
template <class Timeline, class Find, class ReadKind, class SetTarget>
bool readTimelines(Reader& r, const json::Value& animation, const std::string& where, TimelineField f, Find find,
                   ReadKind readKind, SetTarget setTarget, std::vector<Timeline>& out) {
    const json::Value& all = animation[f.field];
    // Null is let through as "no timelines of this sort"; other values that are not objects are
    // errors.
    if (!all.isNull() && !all.isObject())
        return r.fail(where + ": " + inQuotes(f.field) + " must be an object");
    for (std::size_t j = 0; j < all.size(); ++j) {
        Timeline tl;
        // keys() and items() are read with the same index, pairing the target's name here with its
        // timelines below.
        const std::string& name = all.keys()[j];
        std::string w = where + ", " + f.target + " " + inQuotes(name);
        int target = find(name);
        if (target < 0) return r.fail(w + ": the " + f.target + " does not exist");
        // Has to run before the kinds are read: the reader for slot attachment keys uses tl.slot
        // to check that the named attachment belongs to this slot.
        setTarget(tl, target);
        const json::Value& t = all.items()[j];
        if (!t.isObject()) return r.fail(w + " must be an object of timelines");
        for (std::size_t k = 0; k < t.size(); ++k) {
            const std::string& kind = t.keys()[k];
            std::string wk = w + ", " + kind;
            // Three outcomes: nullopt is an unknown kind, reported here with the field's own
            // sentence; false is a problem the reader has already recorded; true goes on to the
            // next kind.
            std::optional<bool> ok = readKind(tl, kind, t.items()[k], wk);
            if (!ok) return r.fail(wk + ": " + f.kinds);
            if (!*ok) return false;
        }
        // Added even when the target lists no timelines, so whoever plays it must test the key
        // lists for being empty, as poseAt does.
        out.push_back(std::move(tl));
    }
    return true;
}

// Opened in binary so that the parser sees the bytes as stored, without newline translation.
// `error` is written just when the file cannot be opened.
std::optional<std::string> readFile(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + file.string();
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Scales, then rotates, then moves. The first pair is where the x axis ends up, the second pair
// the y axis, the last the position: 90 degrees with sx 2 and sy 1 gives about {0, 2, -1, 0, x,
// y}.
AffineTransform localTransform(float x, float y, float degrees, float sx, float sy) {
    float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    float c = std::cos(rad), s = std::sin(rad);
    return {c * sx, s * sx, -s * sy, c * sy, x, y};
}

// Reads one float out of the keys at time `t`, interpolating linearly. The list must not be empty
// and must be sorted by time, as readKeyTimes ensures. Before the first key and after the last,
// the end value holds.
template <typename Key, typename Get>
auto sample(const std::vector<Key>& keys, float t, Get get) {
    if (t <= keys.front().time) return get(keys.front());
    if (t >= keys.back().time) return get(keys.back());
    // Finds the first key later than `t`. The two returns above leave `t` strictly between the
    // first and last times, so `it` is neither begin nor end and `it - 1` is valid.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    const Key& b = *it;
    const Key& a = *(it - 1);
    float span = b.time - a.time;
    // For keys at 1 and 3 with values 10 and 20, time 1.5 gives u = 0.5 / 2 = 0.25 and a result of
    // 12.5. The guard keeps a zero span from dividing.
    float u = span > 0 ? (t - a.time) / span : 1.0f;
    auto va = get(a), vb = get(b);
    // Plain arithmetic with no wrapping of angles: halfway from 350 to 10 degrees is 180, so a
    // short turn across zero has to be keyed as 350 to 370.
    return va + (vb - va) * u;
}

} // namespace

// ---------------------------------------------------------------- skeleton

std::optional<SkeletonData> SkeletonData::parse(std::string_view text, std::string* error) {
    Reader r;
    SkeletonData sk;
    // Exits go through here so that the value and the message are settled in one place. It holds
    // `sk` by reference and moves it out on success.
    auto done = [&](bool ok) { return r.finish(ok, sk, error); };
    const std::optional<json::Value> doc = readDocument(r, text, kSkeletonFormat, "skeleton");
    if (!doc) return done(false);
    if (!readString(r, *doc, "name", sk.name_, "skeleton", false)) return done(false);

    const json::Value& bones = (*doc)["bones"];
    if (!bones.isArray() || bones.size() == 0) return done(r.fail("\"bones\" must list at least one bone"));
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const json::Value& b = bones.at(i);
        // Messages name the bone by its position, counted from 1, until its name has been read;
        // after that they use the name.
        std::string where = "bone " + std::to_string(i + 1);
        BoneData bd;
        if (!b.isObject()) return done(r.fail(where + " must be an object"));
        if (!readString(r, b, "name", bd.name, where, true)) return done(false);
        where = "bone " + inQuotes(bd.name);
        // Names must be unique because links and timelines find a bone by name, and findBone stops
        // at the first match.
        if (sk.findBone(bd.name) >= 0) return done(r.fail(where + " is defined twice"));
        std::string parent;
        if (!readString(r, b, "parent", parent, where, false)) return done(false);
        // An empty parent is treated like an absent one: the bone keeps BoneData's default parent.
        if (!parent.empty()) {
            // The search covers bones already stored, so a parent's index is smaller than its
            // child's and cycles cannot arise. poseAt depends on this order; sorting or reordering
            // bones_ would break it.
            bd.parent = sk.findBone(parent);
            if (bd.parent < 0) return done(r.fail(where + ": parent " + inQuotes(parent) + " is not defined before it"));
        }
        // These are optional, and a missing one keeps the default from BoneData.
        if (!readNumber(r, b, "x", bd.x, where) || !readNumber(r, b, "y", bd.y, where) ||
            !readNumber(r, b, "rotation", bd.rotation, where) || !readNumber(r, b, "scaleX", bd.scaleX, where) ||
            !readNumber(r, b, "scaleY", bd.scaleY, where))
            return done(false);
        // Stored last, so while the bone was being read findBone could not return it and it could
        // not become its own parent.
        sk.bones_.push_back(std::move(bd));
    }

    const json::Value& slots = (*doc)["slots"];
    if (!slots.isNull() && !slots.isArray()) return done(r.fail("\"slots\" must be an array"));
    // The order in the file is kept: a slot's index links it to its attachments, timelines and
    // pose, and drawing goes through the slots in this order.
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const json::Value& s = slots.at(i);
        std::string where = "slot " + std::to_string(i + 1);
        SlotData sd;
        if (!s.isObject()) return done(r.fail(where + " must be an object"));
        if (!readString(r, s, "name", sd.name, where, true)) return done(false);
        where = "slot " + inQuotes(sd.name);
        if (sk.findSlot(sd.name) >= 0) return done(r.fail(where + " is defined twice"));
        std::string bone;
        if (!readString(r, s, "bone", bone, where, true)) return done(false);
        sd.bone = sk.findBone(bone);
        if (sd.bone < 0) return done(r.fail(where + ": bone " + inQuotes(bone) + " does not exist"));
        // Just the name is kept for now. Attachments are read after slots because they refer to
        // them, so the check that this one exists waits for the loop below the attachments.
        if (!readString(r, s, "attachment", sd.attachment, where, false)) return done(false);
        // An absent colour keeps the default, while an explicit null reaches readColor and fails
        // there for not being an array.
        if (const json::Value* c = s.find("color"); c && !readColor(r, *c, 0, sd.color, where)) return done(false);
        // The default goes through the same table lookup as a name given by the file.
        std::string blend = "normal";
        if (!readString(r, s, "blend", blend, where, false)) return done(false);
        static constexpr std::pair<std::string_view, SkeletonBlend> kBlends[] = {
            {"normal", SkeletonBlend::Normal}, {"additive", SkeletonBlend::Additive},
            {"multiply", SkeletonBlend::Multiply}, {"screen", SkeletonBlend::Screen}};
        const auto known = std::find_if(std::begin(kBlends), std::end(kBlends), [&](const auto& b) { return b.first == blend; });
        if (known == std::end(kBlends))
            return done(r.fail(where + ": blend " + inQuotes(blend) + " is not one of normal, additive, multiply, screen"));
        sd.blend = known->second;
        sk.slots_.push_back(std::move(sd));
    }

    const json::Value& atts = (*doc)["attachments"];
    if (!atts.isNull() && !atts.isArray()) return done(r.fail("\"attachments\" must be an array"));
    for (std::size_t i = 0; i < atts.size(); ++i) {
        const json::Value& a = atts.at(i);
        std::string where = "attachment " + std::to_string(i + 1);
        AttachmentData ad;
        std::string slot;
        if (!a.isObject()) return done(r.fail(where + " must be an object"));
        if (!readString(r, a, "slot", slot, where, true) || !readString(r, a, "name", ad.name, where, true)) return done(false);
        where = "attachment " + inQuotes(ad.name) + " of slot " + inQuotes(slot);
        ad.slot = sk.findSlot(slot);
        if (ad.slot < 0) return done(r.fail(where + ": the slot does not exist"));
        // Names are unique within a slot, not across the skeleton: two slots may both have an
        // attachment called "on".
        if (sk.findAttachment(ad.slot, ad.name)) return done(r.fail(where + " is defined twice"));
        // Set before the read, so an attachment without a "region" uses the atlas region that
        // bears its own name.
        ad.region = ad.name;
        if (!readString(r, a, "region", ad.region, where, false)) return done(false);
        // Placement is optional, but width and height are required: they set the drawn size and
        // are not taken from the atlas.
        if (!readNumber(r, a, "x", ad.x, where) || !readNumber(r, a, "y", ad.y, where) ||
            !readNumber(r, a, "rotation", ad.rotation, where) || !readNumber(r, a, "scaleX", ad.scaleX, where) ||
            !readNumber(r, a, "scaleY", ad.scaleY, where) || !readNumber(r, a, "width", ad.width, where, true) ||
            !readNumber(r, a, "height", ad.height, where, true))
            return done(false);
        if (ad.width < 0 || ad.height < 0) return done(r.fail(where + ": width and height cannot be negative"));
        sk.attachments_.push_back(std::move(ad));
    }
    // Setup attachments can be checked now that the attachment list is complete. Looking the slot
    // up by name gives its own index, since slot names are unique.
    for (const SlotData& s : sk.slots_)
        if (!s.attachment.empty() && !sk.findAttachment(sk.findSlot(s.name), s.attachment))
            return done(r.fail("slot " + inQuotes(s.name) + ": its attachment " + inQuotes(s.attachment) + " is not defined"));

    const json::Value& anims = (*doc)["animations"];
    if (!anims.isNull() && !anims.isObject()) return done(r.fail("\"animations\" must be an object of named animations"));
    for (std::size_t i = 0; i < anims.size(); ++i) {
        AnimationData an;
        an.name = anims.keys()[i];
        const json::Value& a = anims.items()[i];
        std::string where = "animation " + inQuotes(an.name);
        if (!a.isObject()) return done(r.fail(where + " must be an object"));
        // Largest key time seen in this animation, across bone and slot timelines; it becomes the
        // default duration.
        float lastKey = 0;
        // Returns true so that a key callback can end with it once the key has been stored.
        auto keep = [&lastKey](float time) {
            lastKey = std::max(lastKey, time);
            return true;
        };
        bool bonesRead = readTimelines<BoneTimeline>(
            r, a, where, {"bones", "bone", "bones have rotate, translate and scale timelines"},
            [&](const std::string& name) { return sk.findBone(name); },
            [&](BoneTimeline& tl, const std::string& kind, const json::Value& keys, const std::string& wk) -> std::optional<bool> {
                if (kind == "rotate")
                    return readKeyTimes(r, keys, 2, wk, [&](const json::Value& key, float time) {
                        RotateKey rk{time, 0};
                        if (!readNumbers(r, key, 1, &rk.angle, 1, wk)) return false;
                        tl.rotate.push_back(rk);
                        return keep(time);
                    });
                if (kind == "translate" || kind == "scale") {
                    // Both kinds hold [time, x, y] keys and differ in the list they fill; poseAt
                    // adds the one and multiplies by the other.
                    auto& out = kind == "translate" ? tl.translate : tl.scale;
                    return readKeyTimes(r, keys, 3, wk, [&](const json::Value& key, float time) {
                        float xy[2];
                        if (!readNumbers(r, key, 1, xy, 2, wk)) return false;
                        out.push_back({time, xy[0], xy[1]});
                        return keep(time);
                    });
                }
                // Makes readTimelines report the kind as unknown, using the sentence passed in
                // above.
                return std::nullopt;
            },
            [](BoneTimeline& tl, int target) { tl.bone = target; }, an.bones);
        if (!bonesRead) return done(false);
        bool slotsRead = readTimelines<SlotTimeline>(
            r, a, where, {"slots", "slot", "slots have color and attachment timelines"},
            [&](const std::string& name) { return sk.findSlot(name); },
            [&](SlotTimeline& tl, const std::string& kind, const json::Value& keys, const std::string& wk) -> std::optional<bool> {
                if (kind == "color")
                    return readKeyTimes(r, keys, 5, wk, [&](const json::Value& key, float time) {
                        // The colour starts at element 1, after the time, which is why the width
                        // above is 5.
                        ColorKey ck{time, {}};
                        if (!readColor(r, key, 1, ck.color, wk)) return false;
                        tl.color.push_back(ck);
                        return keep(time);
                    });
                if (kind == "attachment")
                    return readKeyTimes(r, keys, 2, wk, [&](const json::Value& key, float time) {
                        const json::Value& n = key.at(1);
                        // A null name is legal and hides the slot from that time on.
                        if (!n.isNull() && !n.isString()) return r.fail(wk + ": an attachment key names an attachment or is null");
                        // tl.slot was set before this reader ran. The check is per slot, so a name
                        // belonging to another slot is refused.
                        if (n.isString() && !sk.findAttachment(tl.slot, n.asString()))
                            return r.fail(wk + ": attachment " + inQuotes(n.asString()) + " is not defined for this slot");
                        // poseAt looks this name up again while playing and takes an empty one to
                        // mean that nothing is shown.
                        tl.attachment.push_back({time, n.asString()});
                        return keep(time);
                    });
                return std::nullopt;
            },
            [](SlotTimeline& tl, int target) { tl.slot = target; }, an.slots);
        if (!slotsRead) return done(false);
        // Set before the optional read, so a "duration" in the file replaces it. With last keys at
        // 0.8 and 1.2 the default is 1.2; a file value of 2 holds the final keys for 0.8 more, and
        // a shorter one makes a loop wrap before the later keys.
        an.duration = lastKey;
        if (!readNumber(r, a, "duration", an.duration, where)) return done(false);
        // Zero is allowed, as for an animation with one key at time 0; poseAt then skips the
        // wrapping.
        if (an.duration < 0) return done(r.fail(where + ": the duration cannot be negative"));
        sk.animations_.push_back(std::move(an));
    }
    return done(true);
}

// Either step may fail and writes its own message: readFile when the file does not open, parse for
// its contents.
std::optional<SkeletonData> SkeletonData::load(const std::filesystem::path& file, std::string* error) {
    std::optional<std::string> text = readFile(file, error);
    if (!text) return std::nullopt;
    return parse(*text, error);
}

// Linear search giving the index, or -1. During parsing it sees just the bones stored so far,
// which the parent check depends on.
int SkeletonData::findBone(std::string_view name) const {
    for (std::size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].name == name) return static_cast<int>(i);
    return -1;
}

int SkeletonData::findSlot(std::string_view name) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].name == name) return static_cast<int>(i);
    return -1;
}

// The pointer goes into attachments_ and stays valid while that vector is neither changed nor
// destroyed. Poses keep such pointers, and the skeleton node recovers an attachment's index from
// them.
const AttachmentData* SkeletonData::findAttachment(int slot, std::string_view name) const {
    for (const AttachmentData& a : attachments_)
        if (a.slot == slot && a.name == name) return &a;
    return nullptr;
}

const AnimationData* SkeletonData::findAnimation(std::string_view name) const {
    for (const AnimationData& a : animations_)
        if (a.name == name) return &a;
    return nullptr;
}

// ---------------------------------------------------------------- atlas

std::optional<AtlasData> AtlasData::parse(std::string_view text, std::string* error) {
    Reader r;
    AtlasData at;
    auto done = [&](bool ok) { return r.finish(ok, at, error); };
    const std::optional<json::Value> doc = readDocument(r, text, kAtlasFormat, "atlas");
    if (!doc) return done(false);
    const json::Value& pages = (*doc)["pages"];
    if (!pages.isArray() || pages.size() == 0) return done(r.fail("\"pages\" must list at least one page"));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const json::Value& pg = pages.at(p);
        std::string where = "page " + std::to_string(p + 1);
        AtlasPage page;
        // Read as floats so that a fraction such as 64.5 is noticed and refused rather than cut
        // off by the cast.
        float w = 0, h = 0;
        if (!pg.isObject()) return done(r.fail(where + " must be an object"));
        if (!readString(r, pg, "image", page.image, where, true) || !readNumber(r, pg, "width", w, where, true) ||
            !readNumber(r, pg, "height", h, where, true))
            return done(false);
        // A page beyond 32768 pixels a side is no image this engine can hold.
        if (w < 1 || h < 1 || w != std::floor(w) || h != std::floor(h) || w > 32768 || h > 32768)
            return done(r.fail(where + ": width and height are whole pixels, 1 to 32768"));
        // Exact, since the value is whole and at most 32768, well inside the range where a float
        // holds integers exactly.
        page.width = static_cast<int>(w);
        page.height = static_cast<int>(h);
        const json::Value& regions = pg["regions"];
        if (!regions.isArray()) return done(r.fail(where + ": \"regions\" must be an array"));
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const json::Value& rg = regions.at(i);
            std::string rw = where + ", region " + std::to_string(i + 1);
            AtlasRegion region;
            float v[4] = {0, 0, 0, 0};
            if (!rg.isObject()) return done(r.fail(rw + " must be an object"));
            if (!readString(r, rg, "name", region.name, rw, true)) return done(false);
            rw = where + ", region " + inQuotes(region.name);
            // Unique across the pages, not just within one, because attachments name a region
            // without naming its page.
            if (at.findRegion(region.name)) return done(r.fail(rw + " is defined twice"));
            if (!readNumber(r, rg, "x", v[0], rw, true) || !readNumber(r, rg, "y", v[1], rw, true) ||
                !readNumber(r, rg, "width", v[2], rw, true) || !readNumber(r, rg, "height", v[3], rw, true))
                return done(false);
            // The same bounds apply to the four values, so zero passes for a size too. Being at
            // most 32768 also keeps the sums below within an int.
            for (float f : v)
                if (f != std::floor(f) || f < 0 || f > 32768)
                    return done(r.fail(rw + ": positions and sizes are whole pixels within a page"));
            // Equals the index the page will have in pages_, as one page is added per turn of the
            // outer loop.
            region.page = static_cast<int>(p);
            region.x = static_cast<int>(v[0]);
            region.y = static_cast<int>(v[1]);
            region.width = static_cast<int>(v[2]);
            region.height = static_cast<int>(v[3]);
            // Touching the edge is allowed: on a page 1024 wide, x 1000 with width 24 fits and
            // width 25 does not.
            if (region.x + region.width > page.width || region.y + region.height > page.height)
                return done(r.fail(rw + " reaches outside its " + std::to_string(page.width) + " x " +
                                   std::to_string(page.height) + " page"));
            at.regions_.push_back(std::move(region));
        }
        at.pages_.push_back(std::move(page));
    }
    return done(true);
}

std::optional<AtlasData> AtlasData::load(const std::filesystem::path& file, std::string* error) {
    std::optional<std::string> text = readFile(file, error);
    if (!text) return std::nullopt;
    return parse(*text, error);
}

const AtlasRegion* AtlasData::findRegion(std::string_view name) const {
    for (const AtlasRegion& r : regions_)
        if (r.name == name) return &r;
    return nullptr;
}

// Gives one sentence per attachment whose region is not found, so a region used by two attachments
// is reported twice. An empty result means that the lookups succeeded.
std::vector<std::string> missingRegions(const SkeletonData& skeleton, const AtlasData& atlas) {
    std::vector<std::string> out;
    for (const AttachmentData& a : skeleton.attachments())
        if (!atlas.findRegion(a.region))
            out.push_back("attachment " + inQuotes(a.name) + " of slot " + inQuotes(skeleton.slots()[a.slot].name) +
                          " uses region " + inQuotes(a.region) + ", which the atlas lacks");
    return out;
}

// ---------------------------------------------------------------- poses

SkeletonPose poseAt(const SkeletonData& sk, const AnimationData* anim, float time, bool loop) {
    // With a duration of 2, time 5 becomes 1, and -0.5 becomes 1.5 because fmod keeps the sign.
    // Exactly 2 becomes 0, the start of the next turn. Without looping the time is left alone and
    // sample holds the end values.
    if (anim && loop && anim->duration > 0) {
        time = std::fmod(time, anim->duration);
        if (time < 0) time += anim->duration;
    }
    const auto& bones = sk.bones();
    // A working copy: the animation is applied to it, so the skeleton, which may be shared, keeps
    // its setup pose.
    std::vector<BoneData> local(bones.begin(), bones.end());
    SkeletonPose pose;
    pose.slots.resize(sk.slots().size());
    for (std::size_t i = 0; i < sk.slots().size(); ++i) {
        const SlotData& s = sk.slots()[i];
        // Starts from the setup attachment and colour; slot timelines below override them where
        // they have keys.
        pose.slots[i].attachment = s.attachment.empty() ? nullptr : sk.findAttachment(static_cast<int>(i), s.attachment);
        pose.slots[i].color = s.color;
    }
    if (anim) {
        for (const BoneTimeline& tl : anim->bones) {
            BoneData& b = local[tl.bone];
            // Keys are offsets from the setup pose: a bone set up at 30 degrees with a key of 15
            // stands at 45.
            if (!tl.rotate.empty()) b.rotation += sample(tl.rotate, time, [](const RotateKey& k) { return k.angle; });
            if (!tl.translate.empty()) {
                // Sampled twice because `get` yields one component at a time.
                b.x += sample(tl.translate, time, [](const Vec2Key& k) { return k.x; });
                b.y += sample(tl.translate, time, [](const Vec2Key& k) { return k.y; });
            }
            if (!tl.scale.empty()) {
                // Scale keys are factors: a setup scale of 2 with a key of 0.5 gives 1, and a key
                // of 1 changes nothing.
                b.scaleX *= sample(tl.scale, time, [](const Vec2Key& k) { return k.x; });
                b.scaleY *= sample(tl.scale, time, [](const Vec2Key& k) { return k.y; });
            }
        }
        for (const SlotTimeline& tl : anim->slots) {
            SlotPose& sp = pose.slots[tl.slot];
            if (!tl.color.empty()) {
                // Colour keys replace the setup colour rather than multiplying it.
                sp.color.r = sample(tl.color, time, [](const ColorKey& k) { return k.color.r; });
                sp.color.g = sample(tl.color, time, [](const ColorKey& k) { return k.color.g; });
                sp.color.b = sample(tl.color, time, [](const ColorKey& k) { return k.color.b; });
                sp.color.a = sample(tl.color, time, [](const ColorKey& k) { return k.color.a; });
            }
            // Attachment keys step: the last key at or before the time wins; before the first key
            // the setup attachment shows.
            const AttachmentKey* current = nullptr;
            // Stopping at the first later key relies on the times being sorted. Of several keys at
            // the same time, the last one wins.
            for (const AttachmentKey& k : tl.attachment) {
                if (k.time > time) break;
                current = &k;
            }
            if (current) sp.attachment = current->name.empty() ? nullptr : sk.findAttachment(tl.slot, current->name);
        }
    }
    pose.bones.resize(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const BoneData& b = local[i];
        AffineTransform t = localTransform(b.x, b.y, b.rotation, b.scaleX, b.scaleY);
        // The parent has a smaller index, so its world transform is already final here. The bone's
        // own transform is applied first, then the parent's.
        pose.bones[i] = b.parent >= 0 ? pose.bones[b.parent].concat(t) : t;
    }
    return pose;
}

// Smallest upright box, in skeleton space, around the shown attachments, or nothing when none
// shows. No atlas is consulted, so an attachment counts even if its region is missing from one.
std::optional<Rect> boundingBox(const SkeletonData& sk, const SkeletonPose& pose) {
    bool any = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < pose.slots.size(); ++i) {
        const SlotPose& sp = pose.slots[i];
        // Fully transparent slots are left out, by the same test the node uses when drawing.
        if (!sp.attachment || sp.color.a <= 0) continue;
        const AttachmentData& a = *sp.attachment;
        AffineTransform world =
            pose.bones[sk.slots()[i].bone].concat(localTransform(a.x, a.y, a.rotation, a.scaleX, a.scaleY));
        // An attachment is centred on its own origin, so its corners lie half a size away on each
        // side.
        float hw = a.width / 2, hh = a.height / 2;
        for (Vec2 corner : {Vec2(-hw, -hh), Vec2(hw, -hh), Vec2(hw, hh), Vec2(-hw, hh)}) {
            Vec2 p = world.apply(corner);
            if (!any) {
                // The first corner seeds the box. Starting from the zeros above would stretch it
                // to the origin.
                minX = maxX = p.x;
                minY = maxY = p.y;
                any = true;
            } else {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        }
    }
    if (!any) return std::nullopt;
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace zel
