// The seam between the game and the Android host. Everything the game asks of the host goes through
// one HostBackend, so the desktop build and the tests can stand in a simulated host and the device
// build a JNI one without the game code noticing.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace game {

struct HostCallResult {
    bool found = false;
    std::optional<std::string> text;  // set only for a method that returns a String
};

class HostBackend {
public:
    virtual ~HostBackend() = default;
    // Calls a static method by slash-separated class path, method name and JNI signature ("()V",
    // "(I)V", "()Ljava/lang/String;"). intArg is non-null for "(I)V". A missing class or method
    // returns found=false and does nothing: an older host build must never crash the game.
    virtual HostCallResult callStatic(const std::string& classPath, const std::string& method,
                                      const std::string& signature, const int* intArg) = 0;
};

// Main thread only. Null means no host at all: every call then reports "missing".
void setHostBackend(std::shared_ptr<HostBackend> backend);
HostBackend* hostBackend();

// Build settings.
const char* adsClassPath();
const char* rewardClassPath();
const char* storePageURL();

} // namespace game

// Native entry points the host calls, from any thread. The two video ones only store a flag that the
// waiting screen polls; the reward ones hand the news to the main thread. A video the game asked
// for pays once, however many of them report it. All are in bridge.cpp, beside the listener
// registration and the request they depend on.
void VideoSuccessCall();
void VideoFailedCall();
void QuorvaneOnRewardADLoaded();
void QuorvaneOnRewardAdFailedToLoad();
void QuorvaneOnUserEarnedReward();
