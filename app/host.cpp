/*
 * Keeps the process's one host backend in a function-local static, built on first use; hostBackend
 * only lends a raw pointer, which a later setHostBackend can leave dangling.
 */
#include "app/host.h"

#include "app/globals.h"

#include "zelvora/build_settings.h"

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
