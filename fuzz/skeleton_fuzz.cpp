// Skeleton and atlas files: the first byte picks which parser reads the rest, so one corpus
// covers both; a skeleton that parses is also posed at a few times.
#include "engine/skeleton.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string why;
    if (data[0] & 1) {
        if (auto atlas = zel::AtlasData::parse(text, &why)) (void)atlas->regions().size();
        return 0;
    }
    auto skeleton = zel::SkeletonData::parse(text, &why);
    if (!skeleton) return 0;
    for (const auto& animation : skeleton->animations())
        for (float t : {0.0f, 0.37f, 1.5f, 1e6f}) {
            const zel::SkeletonPose pose = zel::poseAt(*skeleton, &animation, t, true);
            (void)zel::boundingBox(*skeleton, pose);
        }
    (void)zel::boundingBox(*skeleton, zel::poseAt(*skeleton, nullptr, 0, false));
    return 0;
}
