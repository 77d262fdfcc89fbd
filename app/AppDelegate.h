// The game's entry: the launch sequence and the background / foreground hooks.
#pragma once

#include "engine/application.h"

class AppDelegate : public zel::ApplicationDelegate {
public:
    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};
