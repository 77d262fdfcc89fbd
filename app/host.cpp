#include "app/host.h"

#include "app/globals.h"

#ifndef ZELVORA_ADS_CLASS
#define ZELVORA_ADS_CLASS "org/zelvora/celebration/Quorvane"
#endif
#ifndef ZELVORA_REWARD_CLASS
#define ZELVORA_REWARD_CLASS "org/zelvora/celebration/QuorvaneReward"
#endif
#ifndef ZELVORA_STORE_URL
#define ZELVORA_STORE_URL "https://play.example.com/store/apps/details?id=org.zelvora.celebration"
#endif

namespace game {

namespace {
std::shared_ptr<HostBackend>& backendSlot() {
    static std::shared_ptr<HostBackend> backend;
    return backend;
}
} // namespace

void setHostBackend(std::shared_ptr<HostBackend> backend) { backendSlot() = std::move(backend); }
HostBackend* hostBackend() { return backendSlot().get(); }

const char* adsClassPath() { return ZELVORA_ADS_CLASS; }
const char* rewardClassPath() { return ZELVORA_REWARD_CLASS; }
const char* storePageURL() { return ZELVORA_STORE_URL; }

} // namespace game
