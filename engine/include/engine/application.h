// The application's link to its platform: opening links, and the launch / lifecycle hooks the
// platform calls on the game.
#pragma once

#include <functional>
#include <string>

namespace zel {

// Asks the platform to open a link. Logged as a `url` event; the desktop may also hand it on.
void openURL(const std::string& url);
// A platform that can really open links (the desktop window) installs its opener here.
void setURLOpener(std::function<void(const std::string&)> opener);

// What the game provides to the platform.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
};

// Rendering context attributes the game asks for before the view exists.
struct GLContextAttrs {
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 8;
    int multisamplingCount = 0;
};
void setGLContextAttrs(const GLContextAttrs& attrs);
const GLContextAttrs& glContextAttrs();

} // namespace zel
