#include "jni/jni_host.h"

#include "app/globals.h"
#include "jni/game_runner.h"
#include "jni/jvm.h"

namespace game::jni {

namespace {

enum class Shape { Void, IntVoid, String, Unknown };

Shape shapeOf(const std::string& signature) {
    if (signature == "()V") return Shape::Void;
    if (signature == "(I)V") return Shape::IntVoid;
    if (signature == "()Ljava/lang/String;") return Shape::String;
    return Shape::Unknown;
}

} // namespace

HostCallResult JniHost::callStatic(const std::string& classPath, const std::string& method,
                                   const std::string& signature, const int* intArg) {
    const Shape shape = shapeOf(signature);
    if (shape == Shape::Unknown || (shape == Shape::IntVoid && !intArg)) return {};
    // From here to the return only the VM is touched, never the game.
    OutsideTheGame inTheVM;
    JNIEnv* env = currentEnv();
    if (!env) return {};

    jclass cls = findHostClass(env, classPath);
    if (!cls) return {};
    // Also runs the class's static initialiser the first time; one that throws makes the class
    // unusable, which is the same to the game as a missing method.
    jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature.c_str());
    if (!id) {
        env->ExceptionClear();
        env->DeleteLocalRef(cls);
        return {};
    }

    HostCallResult result{true, std::nullopt};
    jobject text = nullptr;
    switch (shape) {
    case Shape::Void: env->CallStaticVoidMethod(cls, id); break;
    case Shape::IntVoid: env->CallStaticVoidMethod(cls, id, static_cast<jint>(*intArg)); break;
    case Shape::String: text = env->CallStaticObjectMethod(cls, id); break;
    case Shape::Unknown: break;
    }
    // The method ran, so the call counts as made; but a pending exception would make the next
    // JNI call of this thread abort the process, so it must not outlive this function.
    if (env->ExceptionCheck()) {
        clearHostException(env, classPath, method);
        if (text) env->DeleteLocalRef(text);
        text = nullptr;
    }
    if (text) {
        result.text = toUtf8(env, static_cast<jstring>(text));
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(cls);
    return result;
}

void openURLThroughHost(const std::string& url) {
    OutsideTheGame inTheVM;
    JNIEnv* env = currentEnv();
    if (!env) return;
    jclass cls = findHostClass(env, AppActivityClassName);
    if (!cls) return;
    if (jmethodID id = env->GetStaticMethodID(cls, "openURL", "(Ljava/lang/String;)V")) {
        if (jstring s = toJavaString(env, url)) {
            env->CallStaticVoidMethod(cls, id, s);
            if (env->ExceptionCheck()) clearHostException(env, AppActivityClassName, "openURL");
            env->DeleteLocalRef(s);
        }
    } else {
        env->ExceptionClear();
    }
    env->DeleteLocalRef(cls);
}

} // namespace game::jni
