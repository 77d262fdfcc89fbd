// The definitions web/compat/emscripten_compat.h declares.
#include <unistd.h>

#include <cstdint>

extern "C" std::uint32_t arc4random(void) {
    std::uint32_t v = 0;
    // The browser's (or Node's) cryptographic source, as the system's arc4random would use.
    getentropy(&v, sizeof v);
    return v;
}

// Threads: the module is built without them (a page needs cross-origin isolation for shared
// memory, and Node and every browser would need it to run the game at all). The simulated host
// reports a rewarded video from a thread of its own that its caller waits for, or that reports at
// once; here that thread's work runs where it is started, which keeps the order of reports the
// native run has. A thread that would wait for another never comes from the game's code.
#include <pthread.h>

#include <cerrno>
#include <map>

namespace {
std::map<pthread_t, void*>& results() {
    static std::map<pthread_t, void*> r;
    return r;
}
unsigned long nextThread = 1;
} // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
    const pthread_t id = reinterpret_cast<pthread_t>(nextThread++);
    *thread = id;
    results()[id] = start(arg);
    return 0;
}

extern "C" int pthread_join(pthread_t thread, void** result) {
    auto it = results().find(thread);
    if (it == results().end()) return ESRCH;
    if (result) *result = it->second;
    results().erase(it);
    return 0;
}

extern "C" int pthread_detach(pthread_t thread) {
    return results().erase(thread) ? 0 : ESRCH;
}
