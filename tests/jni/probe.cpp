// Test-only natives (libzelvora_probe, beside libzelvora in the same process): they let the Java
// test programs read what a host cannot see — globals, the running screen, the layer's banner
// fit, the event log — and reach the few seams a host does not drive: a thread the VM does not
// know, a reward listener, a forced screen change, a store value not yet flushed.
#include <jni.h>

#include "app/bridge.h"
#include "app/globals.h"
#include "app/host.h"
#include "app/screen.h"
#include "engine/director.h"
#include "engine/event_log.h"
#include "engine/node.h"
#include "engine/store.h"
#include "jni/frame_output.h"
#include "jni/game_runner.h"
#include "jni/jvm.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using game::jni::GameCall;

// Counts deliveries; the bridge calls it on the main thread only, inside a step.
class CountingListener : public QuorvaneRewardListener {
public:
    void onRewardAdLoaded() override { ++loaded; }
    void onRewardAdFailedToLoad() override { ++failed; }
    void onUserEarnedReward() override { ++earned; }
    int loaded = 0, failed = 0, earned = 0;
};
CountingListener g_listener;

zel::Node* runningLayer() {
    zel::Scene* scene = zel::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return scene->getChildren().front();
}

} // namespace

// Its own, so that the VM does not find and run the game library's JNI_OnLoad a second time
// through this library's dependency on it.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM*, void*) { return JNI_VERSION_1_6; }

extern "C" {

JNIEXPORT void JNICALL Java_org_zelvora_tests_Probe_keepEventLog(JNIEnv*, jclass) {
    GameCall call("Probe.keepEventLog");
    game::jni::launchSettings().keepEventLog = true;
}

JNIEXPORT jdouble JNICALL Java_org_zelvora_tests_Probe_global(JNIEnv* env, jclass, jstring name) {
    GameCall call("Probe.global");
    const std::string n = game::jni::toUtf8(env, name);
    double value = 0;
    if (!game::readGlobal(n.c_str(), value)) {
        game::jni::throwJava(env, "java/lang/IllegalArgumentException", "no such global: " + n);
        return 0;
    }
    return value;
}

JNIEXPORT jstring JNICALL Java_org_zelvora_tests_Probe_sceneClass(JNIEnv* env, jclass) {
    GameCall call("Probe.sceneClass");
    zel::Scene* scene = zel::Director::getInstance()->getRunningScene();
    return game::jni::toJavaString(env, scene ? scene->screenClassName() : std::string());
}

JNIEXPORT jfloat JNICALL Java_org_zelvora_tests_Probe_layerScaleY(JNIEnv*, jclass) {
    GameCall call("Probe.layerScaleY");
    zel::Node* layer = runningLayer();
    return layer ? layer->getScaleY() : std::numeric_limits<float>::quiet_NaN();
}

JNIEXPORT jlong JNICALL Java_org_zelvora_tests_Probe_frames(JNIEnv*, jclass) {
    GameCall call("Probe.frames");
    return static_cast<jlong>(zel::Director::getInstance()->getTotalFrames());
}

JNIEXPORT jobjectArray JNICALL Java_org_zelvora_tests_Probe_events(JNIEnv* env, jclass, jstring kind) {
    GameCall call("Probe.events");
    auto records = zel::EventLog::instance().find(game::jni::toUtf8(env, kind));
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray out = env->NewObjectArray(static_cast<jsize>(records.size()), stringClass, nullptr);
    env->DeleteLocalRef(stringClass);
    if (!out) return nullptr;
    for (std::size_t i = 0; i < records.size(); ++i) {
        jstring line = game::jni::toJavaString(env, records[i]->toJson());
        env->SetObjectArrayElement(out, static_cast<jsize>(i), line);
        env->DeleteLocalRef(line);
    }
    return out;
}

JNIEXPORT void JNICALL Java_org_zelvora_tests_Probe_replaceScreen(JNIEnv* env, jclass, jstring className) {
    GameCall call("Probe.replaceScreen");
    game::replaceWithScreen(game::jni::toUtf8(env, className), zel::Transition::fade(1.0f));
}

JNIEXPORT void JNICALL Java_org_zelvora_tests_Probe_setCountingListener(JNIEnv*, jclass, jboolean on) {
    GameCall call("Probe.setCountingListener");
    if (on)
        Quorvane::setQuorvaneRewardListener(&g_listener);
    else
        Quorvane::removeQuorvaneRewardListener();
}

JNIEXPORT jintArray JNICALL Java_org_zelvora_tests_Probe_listenerCounts(JNIEnv* env, jclass) {
    GameCall call("Probe.listenerCounts");
    const jint counts[3] = {g_listener.loaded, g_listener.failed, g_listener.earned};
    jintArray out = env->NewIntArray(3);
    if (out) env->SetIntArrayRegion(out, 0, 3, counts);
    return out;
}

// Calls an advertising method `times` times from a fresh thread the VM has never seen. Returns
// how many calls found the method, or -1 if the thread was somehow attached already.
JNIEXPORT jint JNICALL Java_org_zelvora_tests_Probe_callFromNativeThread(JNIEnv* env, jclass, jstring method,
                                                                          jint times) {
    GameCall call("Probe.callFromNativeThread");
    const std::string name = game::jni::toUtf8(env, method);
    int found = 0;
    std::thread worker([&] {
        JNIEnv* unused = nullptr;
        if (game::jni::javaVM()->GetEnv(reinterpret_cast<void**>(&unused), JNI_VERSION_1_6) != JNI_EDETACHED) {
            found = -1;
            return;
        }
        for (jint i = 0; i < times; ++i)
            if (game::hostBackend()->callStatic(game::adsClassPath(), name, "()V", nullptr).found) ++found;
    });
    worker.join();
    return found;
}

JNIEXPORT jboolean JNICALL Java_org_zelvora_tests_Probe_buildPaints(JNIEnv*, jclass) {
    return game::jni::buildPaints() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_zelvora_tests_Probe_storeSetInteger(JNIEnv* env, jclass, jstring key, jint value) {
    GameCall call("Probe.storeSetInteger");
    zel::KeyValueStore::instance().setIntegerForKey(game::jni::toUtf8(env, key), value);
}

// Every advertising and activity operation the game has, then the banner height it reads.
JNIEXPORT jint JNICALL Java_org_zelvora_tests_Probe_everyBridgeOperation(JNIEnv*, jclass) {
    GameCall call("Probe.everyBridgeOperation");
    game::callEveryBridgeOperation();
    return Quorvane::getBannerHeight();
}

} // extern "C"
