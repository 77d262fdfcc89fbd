// Story videos on the host's own player: the activity class's static video methods, and the
// native callback through which the host reports on them.
#pragma once

#include "app/host_video.h"

#include <jni.h>

namespace game::jni {

// Each call is the activity's static method of the same purpose, looked up afresh; a host
// without videoOpen has no video player (the videos then play as timed stand-ins), and one
// lacking any other method just gets no such call.
class JniHostVideo : public HostVideoCalls {
public:
    bool open(int id, const std::string& file, const std::string& path) override;
    void play(int id) override;
    void pause(int id) override;
    void stop(int id) override;
    void close(int id) override;
    void setRectangle(int id, int x, int y, int width, int height) override;
};

// The activity's `static native void VideoPlayerEvent(int player, int event, int value)`.
void JNICALL nativeVideoPlayerEvent(JNIEnv*, jclass, jint player, jint event, jint value);

} // namespace game::jni
