// The host seam on the real thing: each call the game makes of the Android host becomes a static
// Java method call, looked up afresh by class path, name and signature, so a host that lacks a
// class or a method (an older build, a flavour without ads) costs the game nothing but the call.
#pragma once

#include "app/host.h"

#include <string>

namespace game::jni {

class JniHost : public HostBackend {
public:
    // The three signatures of the host table; any other is answered as missing, since the call
    // could not be made without knowing its argument and result types.
    HostCallResult callStatic(const std::string& classPath, const std::string& method,
                              const std::string& signature, const int* intArg) override;
};

// The engine's open-URL operation on a device: the activity's static openURL(String), when the
// host has one. Not part of the advertising table; a host without it simply opens nothing.
void openURLThroughHost(const std::string& url);

} // namespace game::jni
