// The library's face to Java: JNI_OnLoad binds the native methods the host declares — the game's
// entry points on the game class, the video callbacks on the activity class and the rewarded-ad
// callbacks on the reward class — to the functions below.
#include <jni.h>

#include "app/globals.h"
#include "app/host.h"
#include "jni/frame_output.h"
#include "jni/game_runner.h"
#include "jni/jvm.h"
#include "zelvora/build_settings.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef __ANDROID__
#include <android/native_window_jni.h>
#endif


namespace {

using namespace game::jni;

// A C++ exception must never unwind through the JVM's frames: every entry point runs its body
// through here, and what escapes becomes the Java exception a host developer would expect.
template <class F>
auto guarded(JNIEnv* env, const char* entryPoint, F&& body) -> decltype(body()) {
    using R = decltype(body());
    try {
        GameCall call(entryPoint);
        return body();
    } catch (const WrongTimeError& e) {
        throwJava(env, "java/lang/IllegalStateException", e.what());
    } catch (const std::invalid_argument& e) {
        throwJava(env, "java/lang/IllegalArgumentException", std::string(entryPoint) + ": " + e.what());
    } catch (const std::bad_alloc&) {
        throwJava(env, "java/lang/OutOfMemoryError", std::string("out of native memory in ") + entryPoint);
    } catch (const std::exception& e) {
        throwJava(env, "java/lang/RuntimeException", std::string("game failure in ") + entryPoint + ": " + e.what());
    } catch (...) {
        throwJava(env, "java/lang/RuntimeException", std::string("game failure in ") + entryPoint);
    }
    if constexpr (!std::is_void_v<R>) return R{};
}

// --- The game class: entry points ------------------------------------------------------------

jboolean JNICALL nativeStart(JNIEnv* env, jclass gameClass, jint width, jint height, jstring assetsDir,
                             jstring storeFile) {
    return guarded(env, "start", [&]() -> jboolean {
        StartRequest request;
        request.frameWidth = width;
        request.frameHeight = height;
        {
            OutsideTheGame inTheVM;
            // The class declaring the entry points is the host's own, so its loader finds the
            // host's other classes from any thread.
            rememberHostClassLoader(env, gameClass);
            request.assetsDir = toUtf8(env, assetsDir);
            request.storeFile = toUtf8(env, storeFile);
        }
        return start(request) ? JNI_TRUE : JNI_FALSE;
    });
}

void JNICALL nativeStep(JNIEnv* env, jclass) {
    guarded(env, "step", [] { step(); });
}

void touchEntry(JNIEnv* env, const char* name, TouchPhase phase, jint id, jfloat x, jfloat y) {
    guarded(env, name, [&] {
        if (!std::isfinite(x) || !std::isfinite(y))
            throw std::invalid_argument("the touch position must be a finite number of pixels");
        touch(phase, id, x, y);
    });
}

void JNICALL nativeTouchDown(JNIEnv* env, jclass, jint id, jfloat x, jfloat y) {
    touchEntry(env, "touchDown", TouchPhase::Down, id, x, y);
}
void JNICALL nativeTouchMove(JNIEnv* env, jclass, jint id, jfloat x, jfloat y) {
    touchEntry(env, "touchMove", TouchPhase::Move, id, x, y);
}
void JNICALL nativeTouchUp(JNIEnv* env, jclass, jint id, jfloat x, jfloat y) {
    touchEntry(env, "touchUp", TouchPhase::Up, id, x, y);
}
void JNICALL nativeTouchCancel(JNIEnv* env, jclass, jint id, jfloat x, jfloat y) {
    touchEntry(env, "touchCancel", TouchPhase::Cancel, id, x, y);
}

void JNICALL nativeBackKey(JNIEnv* env, jclass) {
    guarded(env, "backKey", [] { backKey(); });
}
void JNICALL nativeEnterBackground(JNIEnv* env, jclass) {
    guarded(env, "enterBackground", [] { enterBackground(); });
}
void JNICALL nativeEnterForeground(JNIEnv* env, jclass) {
    guarded(env, "enterForeground", [] { enterForeground(); });
}

// Buffer.isReadOnly(): JNI would write through a read-only view as through any other, which is
// not what its owner meant. The method of a bootstrap class stays valid, so it is looked up once.
bool isReadOnly(JNIEnv* env, jobject buffer) {
    static std::atomic<jmethodID> isReadOnlyMethod{nullptr};
    OutsideTheGame inTheVM;
    jmethodID m = isReadOnlyMethod.load();
    if (!m) {
        jclass bufferClass = env->FindClass("java/nio/Buffer");
        if (!bufferClass) {
            env->ExceptionClear();
            return false;
        }
        m = env->GetMethodID(bufferClass, "isReadOnly", "()Z");
        env->DeleteLocalRef(bufferClass);
        if (!m) {
            env->ExceptionClear();
            return false;
        }
        isReadOnlyMethod.store(m);
    }
    const jboolean readOnly = env->CallBooleanMethod(buffer, m);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        return false;
    }
    return readOnly == JNI_TRUE;
}

jboolean JNICALL nativeDrawFrame(JNIEnv* env, jclass, jobject pixels, jint width, jint height, jint rowBytes) {
    return guarded(env, "drawFrame", [&]() -> jboolean {
        if (!isLaunched()) throw WrongTimeError("drawFrame() before start(): the game has not been launched");
        if (!pixels) throw std::invalid_argument("the pixel buffer is null");
        void* address = nullptr;
        jlong capacity = -1;
        {
            OutsideTheGame inTheVM;
            address = env->GetDirectBufferAddress(pixels);
            capacity = env->GetDirectBufferCapacity(pixels);
        }
        if (!address || capacity < 0)
            throw std::invalid_argument("the pixel buffer must be a direct ByteBuffer (ByteBuffer.allocateDirect)");
        if (isReadOnly(env, pixels))
            throw std::invalid_argument("the pixel buffer is read-only (asReadOnlyBuffer): hand over the buffer itself");
        if (width <= 0 || height <= 0)
            throw std::invalid_argument("the frame must be at least 1 x 1 pixels, got " + std::to_string(width) +
                                        " x " + std::to_string(height));
        const std::int64_t minRow = static_cast<std::int64_t>(width) * 4;
        if (rowBytes < minRow)
            throw std::invalid_argument("rowBytes " + std::to_string(rowBytes) + " is less than width * 4 = " +
                                        std::to_string(minRow));
        const std::int64_t needed = static_cast<std::int64_t>(rowBytes) * (height - 1) + minRow;
        if (capacity < needed)
            throw std::invalid_argument("the pixel buffer holds " + std::to_string(capacity) + " bytes, " +
                                        std::to_string(needed) + " are needed");
        PixelTarget target{static_cast<std::uint8_t*>(address), width, height, rowBytes};
        return paintFrame(target) ? JNI_TRUE : JNI_FALSE;
    });
}

#ifdef __ANDROID__
void JNICALL nativeSetSurface(JNIEnv* env, jclass, jobject surface) {
    guarded(env, "setSurface", [&] { setOutputWindow(surface ? ANativeWindow_fromSurface(env, surface) : nullptr); });
}

jboolean JNICALL nativeDrawToSurface(JNIEnv* env, jclass) {
    return guarded(env, "drawToSurface", [&]() -> jboolean {
        if (!isLaunched()) throw WrongTimeError("drawToSurface() before start(): the game has not been launched");
        return drawToWindow() ? JNI_TRUE : JNI_FALSE;
    });
}
#endif

// --- The activity and reward classes: host callbacks, from any thread ----------------------------
// They go straight to the thread-safe functions of app/host.h and never take the game lock: the
// host may well raise them on its UI thread while the game thread is inside a host method.

// Once the process is exiting they are dropped: what they reach may already be gone.

void JNICALL nativeVideoSuccess(JNIEnv*, jclass) {
    if (!exiting()) VideoSuccessCall();
}
void JNICALL nativeVideoFailed(JNIEnv*, jclass) {
    if (!exiting()) VideoFailedCall();
}
void JNICALL nativeRewardLoaded(JNIEnv*, jclass) {
    if (!exiting()) QuorvaneOnRewardADLoaded();
}
void JNICALL nativeRewardFailed(JNIEnv*, jclass) {
    if (!exiting()) QuorvaneOnRewardAdFailedToLoad();
}
void JNICALL nativeRewardEarned(JNIEnv*, jclass) {
    if (!exiting()) QuorvaneOnUserEarnedReward();
}

// --- Binding -----------------------------------------------------------------------------------

JNINativeMethod method(const char* name, const char* signature, void* fn) {
    return JNINativeMethod{const_cast<char*>(name), const_cast<char*>(signature), fn};
}

// Binds what the class declares, one method at a time: a host that leaves some out (no drawing
// into a ByteBuffer, an ad-free flavour without the reward class) keeps the rest. Returns the
// class (a local reference) or null when there is none.
jclass bindNatives(JNIEnv* env, const char* classPath, const std::vector<JNINativeMethod>& methods) {
    jclass cls = env->FindClass(classPath);
    if (!cls) {
        env->ExceptionClear();
        return nullptr;
    }
    for (const JNINativeMethod& m : methods) {
        if (env->RegisterNatives(cls, &m, 1) != JNI_OK) env->ExceptionClear();
    }
    return cls;
}

} // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) return JNI_ERR;
    setJavaVM(vm);

    std::vector<JNINativeMethod> entryPoints = {
        method("start", "(IILjava/lang/String;Ljava/lang/String;)Z", reinterpret_cast<void*>(nativeStart)),
        method("step", "()V", reinterpret_cast<void*>(nativeStep)),
        method("touchDown", "(IFF)V", reinterpret_cast<void*>(nativeTouchDown)),
        method("touchMove", "(IFF)V", reinterpret_cast<void*>(nativeTouchMove)),
        method("touchUp", "(IFF)V", reinterpret_cast<void*>(nativeTouchUp)),
        method("touchCancel", "(IFF)V", reinterpret_cast<void*>(nativeTouchCancel)),
        method("backKey", "()V", reinterpret_cast<void*>(nativeBackKey)),
        method("enterBackground", "()V", reinterpret_cast<void*>(nativeEnterBackground)),
        method("enterForeground", "()V", reinterpret_cast<void*>(nativeEnterForeground)),
        method("drawFrame", "(Ljava/nio/ByteBuffer;III)Z", reinterpret_cast<void*>(nativeDrawFrame)),
#ifdef __ANDROID__
        method("setSurface", "(Landroid/view/Surface;)V", reinterpret_cast<void*>(nativeSetSurface)),
        method("drawToSurface", "()Z", reinterpret_cast<void*>(nativeDrawToSurface)),
#endif
    };
    std::vector<JNINativeMethod> activityCallbacks = {
        method("VideoSuccessCall", "()V", reinterpret_cast<void*>(nativeVideoSuccess)),
        method("VideoFailedCall", "()V", reinterpret_cast<void*>(nativeVideoFailed)),
    };
    std::vector<JNINativeMethod> rewardCallbacks = {
        method("QuorvaneOnRewardADLoaded", "()V", reinterpret_cast<void*>(nativeRewardLoaded)),
        method("QuorvaneOnRewardAdFailedToLoad", "()V", reinterpret_cast<void*>(nativeRewardFailed)),
        method("QuorvaneOnUserEarnedReward", "()V", reinterpret_cast<void*>(nativeRewardEarned)),
    };

    // FindClass here uses the loader of the class that loaded the library, which is the host's.
    // Its loader is kept for lookups from threads where FindClass would see only system classes.
    bool loaderKept = false;
    for (auto [classPath, methods] : {std::pair{ZELVORA_GAME_CLASS, &entryPoints},
                                      std::pair{AppActivityClassName, &activityCallbacks},
                                      std::pair{game::rewardClassPath(), &rewardCallbacks}}) {
        jclass cls = bindNatives(env, classPath, *methods);
        if (!cls) continue;
        if (!loaderKept) {
            rememberHostClassLoader(env, cls);
            loaderKept = true;
        }
        env->DeleteLocalRef(cls);
    }
    return JNI_VERSION_1_6;
}
