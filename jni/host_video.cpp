/*
 * Drives videos on the Android host by calling static void methods of the activity class, and
 * passes the host's events the other way, into VideoPlayerEvent. Each outgoing call goes through
 * callActivity, which looks up the class and method, makes the call and releases its local
 * references. Only open hands the outcome back to its caller.
 */
#include "jni/host_video.h"

#include "app/globals.h"
#include "jni/jvm.h"

#include <initializer_list>

namespace game::jni {

namespace {

// Calls the activity's static `method` of `signature` with `args` (ints, or a string in
// place of the second); false when the host has no such method.
bool callActivity(const char* method, const char* signature, std::initializer_list<jint> ints, const std::string* text = nullptr) {
    JNIEnv* env = currentEnv();
    if (!env) return false;
    jclass cls = findHostClass(env, AppActivityClassName);
    if (!cls) return false;
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (!id) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return false;
    }
    // Five slots hold the integers and the text together. setRectangle fills all five, so a longer
    // signature needs a larger array.
    jvalue args[5] = {};
    int n = 0;
    for (jint v : ints) args[n++].i = v;
    jstring s = nullptr;
    if (text) {
        s = toJavaString(env, *text);
        args[n++].l = s;
    }
    env->CallStaticVoidMethodA(cls, id, args);
    // A method that throws still counts as called: the exception is cleared here and the result
    // stays true.
    if (env->ExceptionCheck()) clearHostException(env, AppActivityClassName, method);
    if (s) env->DeleteLocalRef(s);
    env->DeleteLocalRef(cls);
    return true;
}

} // namespace

bool JniHostVideo::open(int id, const std::string&, const std::string& path) {
    return callActivity("videoOpen", "(ILjava/lang/String;)V", {id}, &path);
}
void JniHostVideo::play(int id) { callActivity("videoPlay", "(I)V", {id}); }
void JniHostVideo::pause(int id) { callActivity("videoPause", "(I)V", {id}); }
void JniHostVideo::stop(int id) { callActivity("videoStop", "(I)V", {id}); }
void JniHostVideo::close(int id) { callActivity("videoClose", "(I)V", {id}); }
void JniHostVideo::setRectangle(int id, int x, int y, int width, int height) {
    callActivity("videoSetRect", "(IIIII)V", {id, x, y, width, height});
}

void JNICALL nativeVideoPlayerEvent(JNIEnv*, jclass, jint player, jint event, jint value) {
    VideoPlayerEvent(player, event, value);
}

} // namespace game::jni
