// The link to the Java VM that loaded the library: the VM itself, a JNIEnv for whichever thread
// needs one, class lookup that works on every thread, and the small conversions the bridge needs.
#pragma once

#include <jni.h>

#include <string>

namespace game::jni {

// Set once by JNI_OnLoad; null when the library was loaded without a VM (a plain C++ program).
void setJavaVM(JavaVM* vm);
JavaVM* javaVM();

// The calling thread's JNIEnv. A thread the VM does not know yet (one the game started itself)
// is attached as a daemon, so it never holds up the VM's exit, and is detached again when the
// thread ends. Null without a VM or when attaching fails.
JNIEnv* currentEnv();

// Remembers the class loader of `anyHostClass` (a global reference). A thread attached from
// native code sees only the system class loader through FindClass, which on Android does not
// know the application's classes; lookups go through this loader instead once it is set.
void rememberHostClassLoader(JNIEnv* env, jclass anyHostClass);
void forgetHostClassLoader(JNIEnv* env);

// A local reference to the class at slash-separated `classPath`, or null with no exception left
// pending when there is no such class. The caller deletes the reference.
jclass findHostClass(JNIEnv* env, const std::string& classPath);

// Java strings are UTF-16; the game's are UTF-8. A null jstring gives "".
std::string toUtf8(JNIEnv* env, jstring s);
jstring toJavaString(JNIEnv* env, const std::string& utf8);

// Throws a new exception of the named class (for example "java/lang/IllegalArgumentException")
// in the calling Java frame. The native method must return right after.
void throwJava(JNIEnv* env, const char* exceptionClass, const std::string& message);

// Clears an exception a host method left pending. The first one from each class and method is
// printed with its stack trace (the host's developers need to see it), later ones are cleared
// quietly so a method that throws every frame does not flood the log.
void clearHostException(JNIEnv* env, const std::string& classPath, const std::string& method);

} // namespace game::jni
