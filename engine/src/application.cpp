/*
 * Keeps a URL handler and the GL context attributes for the whole process; opening a URL logs an
 * event first, then calls the handler if one is set.
 */
#include "engine/application.h"

#include "engine/event_log.h"

namespace zel {

namespace {
// Created on first use, so it is ready whenever it is called.
std::function<void(const std::string&)>& opener() {
    static std::function<void(const std::string&)> f;
    return f;
}
GLContextAttrs& attrs() {
    static GLContextAttrs a;
    return a;
}
} // namespace

void openURL(const std::string& url) {
    EventLog::instance().add("url", {{"url", url}});
    if (opener()) opener()(url);
}

void setURLOpener(std::function<void(const std::string&)> f) { opener() = std::move(f); }

void setGLContextAttrs(const GLContextAttrs& a) { attrs() = a; }
const GLContextAttrs& glContextAttrs() { return attrs(); }

} // namespace zel
