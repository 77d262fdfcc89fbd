package org.zelvora.testhost;

import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;

/**
 * What the test host's classes were asked, in order, and how they answer: the text bannerHeight
 * returns, the methods that throw, and what a method does before it returns (call back into the
 * game, end the process).
 */
public final class HostLog {
    private static final List<String> calls = new ArrayList<>();
    private static final Set<String> throwing = new HashSet<>();
    private static volatile String bannerText = "0";
    private static final Map<String, Runnable> inside = new ConcurrentHashMap<>();

    private HostLog() {}

    /**
     * Records one call, as "method" or "method(arg)", runs what the method was given to run, then
     * throws if the method was told to.
     */
    public static void record(String method, String call) {
        boolean fail;
        synchronized (HostLog.class) {
            calls.add(call);
            fail = throwing.contains(method);
        }
        Runnable r = inside.get(method);
        if (r != null) r.run();
        if (fail) throw new IllegalStateException("host fault injected into " + call);
    }

    public static synchronized List<String> calls() {
        return new ArrayList<>(calls);
    }

    /** The calls since the last take. */
    public static synchronized List<String> takeCalls() {
        List<String> out = new ArrayList<>(calls);
        calls.clear();
        return out;
    }

    public static synchronized void throwFrom(String method, boolean on) {
        if (on) throwing.add(method);
        else throwing.remove(method);
    }

    public static void setBannerText(String text) {
        bannerText = text;
    }

    public static String bannerText() {
        return bannerText;
    }

    /** Runs inside every call of the host method, before it answers; null for none. */
    public static void setInside(String method, Runnable r) {
        if (r == null) inside.remove(method);
        else inside.put(method, r);
    }

    public static void setInsideBannerHeight(Runnable r) {
        setInside("bannerHeight", r);
    }
}
