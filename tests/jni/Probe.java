package org.zelvora.tests;

/** Test-only natives of libzelvora_probe: what the game holds that a host cannot see. */
final class Probe {
    static {
        System.loadLibrary("zelvora_probe");
    }

    private Probe() {}

    /** Keep the event log in memory (call before start). */
    static native void keepEventLog();

    static native double global(String name);
    static native String sceneClass();
    /** The running screen layer's vertical scale: the banner fit factor. */
    static native float layerScaleY();
    static native long frames();
    /** The event log's records of one kind, as JSON lines. */
    static native String[] events(String kind);
    static native void replaceScreen(String className);
    static native void setCountingListener(boolean on);
    /** Deliveries to the counting listener: loaded, failed to load, earned. */
    static native int[] listenerCounts();
    static native int callFromNativeThread(String adsMethod, int times);
    /** Whether this build of the library paints its frames (it has the renderer). */
    static native boolean buildPaints();
    /** Sets an integer of the store without flushing it, as the game does between its flushes. */
    static native void storeSetInteger(String key, int value);
    static native int everyBridgeOperation();
}
