/*
 * Gives native code its access to the Java VM: an environment for the calling thread, host class
 * lookup, string conversion, and the throwing and clearing of Java exceptions. setJavaVM must come
 * first, since currentEnv returns null without a VM. The remembered class loader is shared by all
 * threads under a mutex, and findHostClass uses it when it is set and FindClass otherwise. The
 * string conversions serve the lookups and the stack trace that clearHostException logs.
 */
#include "jni/jvm.h"

#ifdef __ANDROID__
#include <android/log.h>
#endif

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>
#include <utility>

namespace game::jni {

namespace {

// Atomic because currentEnv and the thread-exit detach read it from whichever thread they run on.
std::atomic<JavaVM*> g_vm{nullptr};

std::mutex g_loaderMutex;
jobject g_loader = nullptr;          // global reference, guarded by g_loaderMutex
// Set and cleared together with g_loader under the same mutex. It is a method ID, not a reference,
// so it is never deleted.
jmethodID g_loadClass = nullptr;

// Detaches, when the thread ends, a thread that currentEnv() attached. Threads the VM attached
// itself (every Java thread) are left alone: detaching them would pull the floor from under Java.
struct AttachedThread {
    bool attached = false;
    ~AttachedThread() {
        if (!attached) return;
        if (JavaVM* vm = g_vm.load()) vm->DetachCurrentThread();
    }
};
// One per thread, because DetachCurrentThread acts only on the thread that calls it.
thread_local AttachedThread t_attached;

} // namespace

void setJavaVM(JavaVM* vm) { g_vm.store(vm); }
JavaVM* javaVM() { return g_vm.load(); }

JNIEnv* currentEnv() {
    JavaVM* vm = g_vm.load();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    jint got = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    // A thread that is already attached leaves here with its flag untouched, so its exit will not
    // detach it.
    if (got == JNI_OK) return env;
    if (got != JNI_EDETACHED) return nullptr;

    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("zelvora-native"), nullptr};
#ifdef __ANDROID__
    // Android's jni.h declares this parameter as JNIEnv**, the desktop JDK's as void**, hence the
    // two forms of the same call.
    jint attached = vm->AttachCurrentThreadAsDaemon(&env, &args);
#else
    jint attached = vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args);
#endif
    if (attached != JNI_OK) return nullptr;
    // Set only after a successful attach, so the destructor never detaches a thread that this
    // function did not attach.
    t_attached.attached = true;
    return env;
}

void rememberHostClassLoader(JNIEnv* env, jclass anyHostClass) {
    jclass classClass = env->FindClass("java/lang/Class");
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    if (classClass && loaderClass) {
        jmethodID getLoader = env->GetMethodID(classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
        loadClass = env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        if (getLoader && loadClass) loader = env->CallObjectMethod(anyHostClass, getLoader);
    }
    // A failed lookup or a throwing getClassLoader ends up here. The exception must be gone before
    // control returns to callers that go on making JNI calls.
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (classClass) env->DeleteLocalRef(classClass);
    if (loaderClass) env->DeleteLocalRef(loaderClass);
    // A class of the bootstrap loader reports null: FindClass then serves as well as anything.
    if (!loader) return;

    // May run more than once, at library load and again at start, so the earlier global reference
    // is released before it is replaced. The local reference would not outlive the native call,
    // which is why a global one is stored.
    std::lock_guard lock(g_loaderMutex);
    if (g_loader) env->DeleteGlobalRef(g_loader);
    g_loader = env->NewGlobalRef(loader);
    g_loadClass = loadClass;
    env->DeleteLocalRef(loader);
}

// Afterwards findHostClass falls back to FindClass until a loader is remembered again.
void forgetHostClassLoader(JNIEnv* env) {
    std::lock_guard lock(g_loaderMutex);
    if (g_loader) env->DeleteGlobalRef(g_loader);
    g_loader = nullptr;
    g_loadClass = nullptr;
}

jclass findHostClass(JNIEnv* env, const std::string& classPath) {
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    {
        std::lock_guard lock(g_loaderMutex);
        // The local reference keeps the loader alive even if another thread replaces or forgets
        // the global one meanwhile. That lets the mutex be released before loadClass runs Java
        // code, which could itself come back into this library.
        if (g_loader) loader = env->NewLocalRef(g_loader);
        loadClass = g_loadClass;
    }

    jclass found = nullptr;
    if (loader) {
        // ClassLoader.loadClass expects dots where FindClass expects slashes: "java/lang/String"
        // becomes "java.lang.String".
        std::string binaryName = classPath;
        for (char& c : binaryName)
            if (c == '/') c = '.';
        jstring name = toJavaString(env, binaryName);
        if (name) {
            found = static_cast<jclass>(env->CallObjectMethod(loader, loadClass, name));
            env->DeleteLocalRef(name);
        }
        env->DeleteLocalRef(loader);
    } else {
        found = env->FindClass(classPath.c_str());
    }
    // ClassNotFoundException or NoClassDefFoundError: an older host build, not a fault.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        if (found) env->DeleteLocalRef(found);
        return nullptr;
    }
    return found;
}

std::string toUtf8(JNIEnv* env, jstring s) {
    if (!s) return {};
    // GetStringUTFChars gives "modified UTF-8", which spells characters outside the BMP as two
    // three-byte halves that no file system or C++ code expects; so the UTF-16 is converted here.
    const jsize length = env->GetStringLength(s);
    const jchar* units = env->GetStringChars(s, nullptr);
    if (!units) return {};
    std::string out;
    // One byte per unit is exact for ASCII; other text makes the string grow.
    out.reserve(static_cast<std::size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        char32_t c = units[i];
        // A high surrogate followed by a low one forms a single character, and the extra increment
        // skips the second half. For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. The length test comes before the look ahead, so a high surrogate at the end is
        // treated as a lone one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        // The value decides the length, one to four bytes; the first byte marks that length and
        // each later byte carries six bits. U+00E9 becomes C3 A9, U+20AC becomes E2 82 AC and
        // U+1F600 becomes F0 9F 98 80.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    env->ReleaseStringChars(s, units);
    return out;
}

jstring toJavaString(JNIEnv* env, const std::string& utf8) {
    // The reverse of toUtf8, for the same reason; a malformed sequence becomes U+FFFD.
    std::u16string units;
    units.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        int extra;
        char32_t c;
        // The lead byte's high bits tell how many continuation bytes follow, and its remaining
        // bits start the value. A stray continuation byte or anything from 0xF8 up matches no
        // pattern and gets -1.
        if (lead < 0x80) { extra = 0; c = lead; }
        else if ((lead & 0xE0) == 0xC0) { extra = 1; c = lead & 0x1F; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; c = lead & 0x0F; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; c = lead & 0x07; }
        else { extra = -1; c = 0; }

        // The sequence must end inside the string before its bytes are read: E2 82 with nothing
        // after it needs index 2 of 2 and is rejected.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (p[i + k] & 0x3F);
        }
        // Smallest value allowed for each count of continuation bytes, which rules out overlong
        // spellings: C0 80 decodes to 0, below 0x80. The table is indexed only while ok holds, so
        // extra is never -1 there.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (ok && (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        // Only one byte is skipped, so decoding resumes at the very next byte and no valid
        // character after a bad lead is lost. C0 80 therefore yields two replacement characters.
        if (!ok) {
            units += u'\uFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        // Splits the value into two halves of ten bits: 0x1F600 less 0x10000 is 0xF600, giving
        // D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (c >> 10));
            units += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            units += static_cast<char16_t>(c);
        }
    }
    // The length is passed explicitly, so a zero character inside the text does not cut it short.
    jstring s = env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
    if (!s && env->ExceptionCheck()) env->ExceptionClear();  // out of memory: the caller sees null
    return s;
}

// Only makes the exception pending; C++ execution carries on, and Java sees the exception once the
// native method returns.
void throwJava(JNIEnv* env, const char* exceptionClass, const std::string& message) {
    jclass c = env->FindClass(exceptionClass);
    if (!c) return;  // FindClass left its own error pending, which is thrown instead
    env->ThrowNew(c, message.c_str());
    env->DeleteLocalRef(c);
}

namespace {

// The exception's stack trace as Throwable.printStackTrace writes it, without the VM's heading
// ("Exception in thread ...") that would make it read as an uncaught exception. Empty if any step
// fails; no exception is left pending.
std::string stackTraceOf(JNIEnv* env, jthrowable thrown) {
    std::string out;
    // Each lookup depends on the one before, so none is tried after a failure has left an
    // exception pending. The caller must have cleared the original exception first for the same
    // reason.
    jclass writerClass = env->FindClass("java/io/StringWriter");
    jclass printerClass = writerClass ? env->FindClass("java/io/PrintWriter") : nullptr;
    jclass throwableClass = printerClass ? env->FindClass("java/lang/Throwable") : nullptr;
    if (throwableClass) {
        jmethodID newWriter = env->GetMethodID(writerClass, "<init>", "()V");
        jmethodID newPrinter = env->GetMethodID(printerClass, "<init>", "(Ljava/io/Writer;)V");
        jmethodID print = env->GetMethodID(throwableClass, "printStackTrace", "(Ljava/io/PrintWriter;)V");
        jmethodID flush = env->GetMethodID(printerClass, "flush", "()V");
        jmethodID text = env->GetMethodID(writerClass, "toString", "()Ljava/lang/String;");
        if (newWriter && newPrinter && print && flush && text) {
            jobject writer = env->NewObject(writerClass, newWriter);
            jobject printer = writer ? env->NewObject(printerClass, newPrinter, writer) : nullptr;
            // A pending exception forbids ordinary JNI calls, so each step checks for one before
            // going on; the deletions below are allowed regardless.
            if (printer && !env->ExceptionCheck()) env->CallVoidMethod(thrown, print, printer);
            // Pushes whatever the printer still holds into the writer before its text is taken.
            if (printer && !env->ExceptionCheck()) env->CallVoidMethod(printer, flush);
            jobject result = writer && !env->ExceptionCheck() ? env->CallObjectMethod(writer, text) : nullptr;
            if (result && !env->ExceptionCheck()) out = toUtf8(env, static_cast<jstring>(result));
            if (result) env->DeleteLocalRef(result);
            if (printer) env->DeleteLocalRef(printer);
            if (writer) env->DeleteLocalRef(writer);
        }
    }
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (throwableClass) env->DeleteLocalRef(throwableClass);
    if (printerClass) env->DeleteLocalRef(printerClass);
    if (writerClass) env->DeleteLocalRef(writerClass);
    return out;
}

} // namespace

void clearHostException(JNIEnv* env, const std::string& classPath, const std::string& method) {
    static std::mutex reportedMutex;
    // Never destroyed: a host thread may still clear an exception while the process exits.
    static auto* reported = new std::set<std::pair<std::string, std::string>>;
    // The reference must be taken before clearing, which would otherwise lose the exception, and
    // clearing must come before stackTraceOf makes its own JNI calls.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    if (!thrown) return;
    bool first;
    {
        std::lock_guard lock(reportedMutex);
        // The insertion succeeds only for a new pair of class and method, so when threads race
        // just one of them reports. The lock ends here, before the stack trace runs Java code.
        first = reported->emplace(classPath, method).second;
    }
    if (first) {
        // The game's own warning, with the trace beneath it: the exception was caught.
        std::string note = "zelvora: the host method " + classPath + "." + method +
                           " threw; the exception is cleared and the game goes on"
                           " (later ones from this method are cleared silently)";
        const std::string trace = stackTraceOf(env, thrown);
        if (!trace.empty()) note += "\n" + trace;
        while (!note.empty() && note.back() == '\n') note.pop_back();
#ifdef __ANDROID__
        __android_log_write(ANDROID_LOG_WARN, "zelvora", note.c_str());
#else
        std::fprintf(stderr, "%s\n", note.c_str());
#endif
    }
    env->DeleteLocalRef(thrown);
}

} // namespace game::jni
