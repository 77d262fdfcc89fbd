package org.zelvora.tests;

import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Comparator;
import java.util.List;
import java.util.Random;
import java.util.stream.Stream;

import org.zelvora.testhost.Host;
import org.zelvora.testhost.HostLog;

/**
 * The game driven through its JNI entry points by a Java host, one scenario per JVM (the launch
 * runs once per process). Usage: JniHostTest SCENARIO; exits 1 when a check fails.
 */
public final class JniHostTest {
    private JniHostTest() {}

    /** The asset folder the host passes, from -Dzelvora.assets (a folder of manifest tables). */
    static final String ASSETS = System.getProperty("zelvora.assets");

    public static void main(String[] args) throws Exception {
        if (args.length != 1) {
            System.err.println("usage: JniHostTest launch|zero-height|title|ads-missing|reward-stress");
            System.exit(2);
        }
        Path dir = Files.createTempDirectory("zelvora-jni");
        try {
            Path store = dir.resolve("store.txt");
            switch (args[0]) {
                case "launch" -> launch(store);
                case "zero-height" -> zeroHeight();
                case "title" -> title(store);
                case "ads-missing" -> adsMissing();
                case "reward-stress" -> rewardStress();
                default -> {
                    System.err.println("unknown scenario " + args[0]);
                    System.exit(2);
                }
            }
        } finally {
            try (Stream<Path> files = Files.walk(dir)) {
                files.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        System.exit(Check.finish(args[0]));
    }

    static List<String> times(int n, String call) {
        return new ArrayList<>(Collections.nCopies(n, call));
    }

    /** Design point to view pixels (origin top left) on a frame of w x h. */
    static float viewX(float designX, int w) {
        return designX * w / 768f;
    }

    static float viewY(float designY, int h) {
        return h - designY * h / 1024f;
    }

    static void tap(float designX, float designY, int w, int h) {
        Host.touchDown(1, viewX(designX, w), viewY(designY, h));
        Host.step();
        Host.touchUp(1, viewX(designX, w), viewY(designY, h));
        Host.step();
    }

    // ---- launch: the calls launch makes, the banner fit, the lifecycle, the frame output ----------

    static void launch(Path store) throws Exception {
        Check.throwsA(IllegalStateException.class, Host::step, "step before start");
        Check.throwsA(IllegalStateException.class,
                () -> Host.drawFrame(ByteBuffer.allocateDirect(16), 2, 2, 8), "drawFrame before start");
        Host.touchDown(1, 10, 10);  // no screen yet: dropped, and the launch below must not see it
        Host.touchUp(1, 10, 10);
        Host.backKey();
        Check.equal(List.of(), HostLog.takeCalls(), "host calls before start");

        Check.throwsA(IllegalArgumentException.class, () -> Host.start(-1, 1024, null, null), "negative width");
        String msg = Check.throwsA(IllegalArgumentException.class,
                () -> Host.start(768, 1024, "/no/such/zelvora/assets", null), "assets folder that does not exist");
        Check.isTrue(msg != null && msg.contains("/no/such/zelvora/assets"), "the message names the folder: " + msg);
        for (String none : new String[] {null, ""}) {
            String why = Check.throwsA(IllegalArgumentException.class, () -> Host.start(768, 1024, none, null),
                    "no assets folder (" + none + ")");
            Check.isTrue(why != null && why.contains("no assets folder"), "the message says the folder is missing: " + why);
        }
        Check.equal(List.of(), HostLog.takeCalls(), "host calls of the refused starts");

        Probe.keepEventLog();
        Check.equal(true, Host.start(768, 1024, ASSETS, store.toString()), "first start launches");
        // The launch shows the bottom banner in place of the rectangle; the title screen it
        // creates fits itself under the banner at once, and then once per frame.
        Check.equal(List.of("rectangleBannerHide", "bannerAdBottom", "bannerHeight"), HostLog.takeCalls(),
                "host calls of the launch");
        Check.equal("Main_Screen", Probe.sceneClass(), "first screen");
        Check.equal(1024.0, Probe.global("heightY"), "heightY");
        Check.isTrue(Files.readString(store, StandardCharsets.UTF_8).contains("First\ttrue"),
                "the store file the host named holds the first-run flag");

        Check.equal(false, Host.start(1080, 1920, null, null), "a second start");
        Check.equal(1024.0, Probe.global("heightY"), "heightY after a second start");
        Host.steps(10);
        Check.equal(times(10, "bannerHeight"), HostLog.takeCalls(), "host calls of ten frames");

        // Banner answers and the layer's vertical scale on a 1024-pixel-high frame.
        Object[][] banner = {
            {"120", 1 - 120 / 1024.0},
            {"  90px", 1 - 90 / 1024.0},
            {"", 1.0},
            {"abc", 1.0},
            {null, 1.0},
            {"+64", 1 - 64 / 1024.0},
            {"1023", 1 - 1023 / 1024.0},
            {"1024", 1.0},                      // would leave nothing of the screen
            {"-40", 1.0},
            {"99999999999999999999", 1.0},      // saturates, and is then far too high
            {"0", 1.0},
        };
        for (Object[] c : banner) {
            HostLog.setBannerText((String) c[0]);
            Host.step();
            Check.near((Double) c[1], Probe.layerScaleY(), 1e-6, "layer scale for banner text \"" + c[0] + "\"");
        }
        HostLog.takeCalls();

        // In the background frames stand still and the host is not asked; back again, they run.
        long before = Probe.frames();
        Host.enterBackground();
        Host.steps(30);
        Check.equal(before, Probe.frames(), "frames in the background");
        Check.equal(List.of(), HostLog.takeCalls(), "host calls in the background");
        Host.enterForeground();
        Host.steps(3);
        Check.equal(before + 3, Probe.frames(), "frames after returning");
        Check.equal(times(3, "bannerHeight"), HostLog.takeCalls(), "host calls after returning");

        frameOutput();
    }

    static void frameOutput() {
        ByteBuffer heap = ByteBuffer.allocate(64);
        Check.throwsA(IllegalArgumentException.class, () -> Host.drawFrame(heap, 4, 4, 16), "a heap buffer");
        Check.throwsA(IllegalArgumentException.class, () -> Host.drawFrame(null, 4, 4, 16), "a null buffer");
        ByteBuffer direct = ByteBuffer.allocateDirect(4 * 20 + 4 * 3);  // 3 rows of 20 bytes, 1 of 12
        Check.throwsA(IllegalArgumentException.class, () -> Host.drawFrame(direct, 4, 4, 12), "rows too short");
        Check.throwsA(IllegalArgumentException.class, () -> Host.drawFrame(direct, 4, 5, 20), "buffer too small");
        Check.throwsA(IllegalArgumentException.class, () -> Host.drawFrame(direct, 0, 4, 20), "no width");

        for (int i = 0; i < direct.capacity(); ++i) direct.put(i, (byte) 0x5A);
        Check.equal(false, Host.drawFrame(direct, 3, 4, 20), "drawing without a painter");
        Check.equal((byte) 0x5A, direct.get(0), "the buffer is left as it was");

        Probe.installPatternPainter();
        Check.equal(true, Host.drawFrame(direct, 3, 4, 20), "drawing with a painter");
        int frame = (int) (Probe.frames() & 0xFF);
        boolean pixelsRight = true;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 3; ++x) {
                int at = y * 20 + 4 * x;
                pixelsRight &= direct.get(at) == (byte) x && direct.get(at + 1) == (byte) y
                        && direct.get(at + 2) == (byte) frame && direct.get(at + 3) == (byte) 255;
            }
            // the bytes between the last pixel of a row and the next row are the host's
            for (int pad = 12; pad < 20 && y < 3; ++pad) pixelsRight &= direct.get(y * 20 + pad) == 0x5A;
        }
        Check.isTrue(pixelsRight, "every pixel painted, row padding untouched");
    }

    // ---- zero height: a frame the host reports as 0 pixels high ---------------------------------

    static void zeroHeight() {
        HostLog.setBannerText("120");
        Check.equal(true, Host.start(768, 0, ASSETS, null), "start with a zero-high frame");
        Host.steps(2);
        Check.equal(1.0, (double) Probe.layerScaleY(), "layer scale with heightY 0");
        Check.equal("Main_Screen", Probe.sceneClass(), "the title screen runs");
    }

    // ---- title: touches and the back key through the entry points; host faults ------------------

    static void title(Path store) {
        final int w = 1080, h = 1920;
        Probe.keepEventLog();
        Host.start(w, h, ASSETS, store.toString());
        HostLog.takeCalls();

        // The back key is heard from 2 s on (frame 120); the host's exit prompt answers it.
        Host.steps(118);
        Host.backKey();
        Host.step();
        Check.isTrue(!HostLog.calls().contains("popup1"), "back key before 2 s");
        Host.step();
        Host.backKey();
        Host.step();
        Check.equal(1L, HostLog.takeCalls().stream().filter("popup1"::equals).count(), "exit prompts after 2 s");

        // The sound button has slid to (697, 227) by 2 s; each tap toggles the sound.
        tap(697, 227, w, h);
        Check.equal(0.0, Probe.global("isSound"), "isSound after one tap");
        tap(697, 227, w, h);
        Check.equal(1.0, Probe.global("isSound"), "isSound after two taps");

        // A host method that throws: its exception is cleared, the game and the next calls go on.
        HostLog.throwFrom("popup1", true);
        Host.backKey();
        Host.step();
        HostLog.throwFrom("popup1", false);
        Host.backKey();
        Host.step();
        Check.equal(2L, HostLog.takeCalls().stream().filter("popup1"::equals).count(),
                "popup1 called twice, the first one threw");

        HostLog.setBannerText("120");
        HostLog.throwFrom("bannerHeight", true);
        Host.steps(5);
        Check.equal(1.0, (double) Probe.layerScaleY(), "layer scale while bannerHeight throws");
        HostLog.throwFrom("bannerHeight", false);
        Host.step();
        Check.near(1 - 120 / 1920.0, Probe.layerScaleY(), 1e-6, "layer scale once it answers again");

        // A host method that calls back into the game on the same thread is refused, not hung.
        List<Throwable> thrown = new ArrayList<>();
        HostLog.setInsideBannerHeight(() -> {
            try {
                Host.step();
            } catch (Throwable t) {
                thrown.add(t);
            }
        });
        Host.step();
        HostLog.setInsideBannerHeight(null);
        Check.isTrue(thrown.size() == 1 && thrown.get(0) instanceof IllegalStateException,
                "step from inside bannerHeight: " + thrown);

        // The rate button (at (64, 963) from 2.5 s) opens the store page through the activity.
        Host.steps(60);
        HostLog.takeCalls();
        tap(64, 963, w, h);
        Check.isTrue(HostLog.calls().stream().anyMatch(c -> c.startsWith("openURL(http")),
                "the rate button reaches the host: " + HostLog.calls());

        // From a thread the VM has never seen: attached for the calls, detached when it ends.
        HostLog.takeCalls();
        Check.equal(200, Probe.callFromNativeThread("moreApps", 200), "calls found from a native thread");
        Check.equal(times(200, "moreApps"), HostLog.takeCalls(), "host calls from a native thread");
        Check.isTrue(Thread.getAllStackTraces().keySet().stream().noneMatch(t -> t.getName().equals("zelvora-native")),
                "the native thread is no longer attached");

        Check.throwsA(IllegalArgumentException.class, () -> Host.touchDown(2, Float.NaN, 3), "a NaN touch");
        Host.steps(3);
        Check.equal("Main_Screen", Probe.sceneClass(), "the title screen still runs");
    }

    // ---- ads missing: an advertising class without the table's methods, or none at all ----------

    static void adsMissing() {
        final int w = 768, h = 1024;
        Probe.keepEventLog();
        HostLog.setBannerText("120");
        Host.start(w, h, ASSETS, null);
        Host.steps(150);
        Check.equal(0, Probe.everyBridgeOperation(), "banner height without the method");
        tap(716, 963, w, h);  // more games
        Host.steps(30);
        tap(64, 963, w, h);   // rate
        Host.steps(30);
        Host.backKey();
        Host.step();
        Check.equal(1.0, (double) Probe.layerScaleY(), "layer scale without the method");
        Check.equal("Main_Screen", Probe.sceneClass(), "the title screen runs on");

        // The activity is complete: its calls go through; nothing of the advertising class is.
        List<String> calls = HostLog.calls();
        Check.isTrue(calls.stream().noneMatch(c -> c.startsWith("wrong")), "a method of another shape is never called: "
                + calls);
        Check.isTrue(calls.contains("popup1"), "the exit prompt still reaches the host: " + calls);
        int adsRecords = 0;
        boolean allMissing = true;
        for (String e : Probe.events("host")) {
            if (!e.contains("\"class\":\"ads\"")) continue;
            ++adsRecords;
            allMissing &= e.contains("\"missing\":true");
        }
        Check.isTrue(adsRecords >= 15, "advertising calls were made: " + adsRecords);
        Check.isTrue(allMissing, "every advertising call is logged as missing");
    }

    // ---- reward stress: host callbacks from Java threads while the game runs ---------------------

    static void rewardStress() throws Exception {
        final int w = 768, h = 1024;
        Probe.keepEventLog();
        Host.start(w, h, ASSETS, null);
        Probe.setCountingListener(true);
        Host.step();

        // Registered throughout: every callback arrives, on the main thread, by the next frame.
        final int n = 2000;
        Thread steady = new Thread(() -> {
            for (int i = 0; i < n; ++i) {
                Host.rewardLoaded();
                Host.rewardFailedToLoad();
                Host.rewardEarned();
            }
        });
        steady.start();
        while (steady.isAlive()) Host.step();
        steady.join();
        Host.step();
        int[] counts = Probe.listenerCounts();
        Check.equal(List.of(n, n, n), List.of(counts[0], counts[1], counts[2]), "deliveries to a steady listener");

        // Two threads raise every callback while the main thread steps, changes screens, taps and
        // registers and removes the listener: nothing may crash, and the video flag ends as the
        // last call left it. The threads go on until the game has run 900 frames (15 screen
        // changes) and each of them has made 20000 calls.
        final int minCalls = 20000;
        final int[] lastVideo = new int[2];
        final long[] lastVideoAt = new long[2];
        final long[] made = new long[2];
        final Object clock = new Object();
        final long[] tick = {0};
        final java.util.concurrent.atomic.AtomicBoolean stop = new java.util.concurrent.atomic.AtomicBoolean();
        Thread[] raisers = new Thread[2];
        for (int t = 0; t < 2; ++t) {
            final int id = t;
            raisers[t] = new Thread(() -> {
                Random r = new Random(17 + id);
                long calls = 0;
                while (!stop.get() || calls < minCalls) {
                    ++calls;
                    switch (r.nextInt(5)) {
                        case 0 -> Host.rewardLoaded();
                        case 1 -> Host.rewardFailedToLoad();
                        case 2 -> Host.rewardEarned();
                        default -> {
                            // The flag is one atomic: record the order of the two threads' stores.
                            synchronized (clock) {
                                boolean success = r.nextBoolean();
                                if (success) Host.videoSuccess();
                                else Host.videoFailed();
                                lastVideo[id] = success ? 1 : 0;
                                lastVideoAt[id] = ++tick[0];
                            }
                        }
                    }
                    if ((calls & 1023) == 0) Thread.yield();  // leave the game thread its share
                }
                made[id] = calls;
            });
            raisers[t].start();
        }
        int frame = 0;
        while (raisers[0].isAlive() || raisers[1].isAlive()) {
            Host.step();
            ++frame;
            if (frame % 60 == 0) Probe.replaceScreen("Main_Screen");
            if (frame % 7 == 0) Probe.setCountingListener(frame % 14 != 0);
            if (frame % 11 == 0) tap(697, 227, w, h);
            if (frame >= 900) stop.set(true);
        }
        for (Thread t : raisers) t.join();
        Host.steps(130);  // lets the last transition end
        System.out.println("reward-stress: " + (made[0] + made[1]) + " callbacks during " + frame + " frames");
        int expected = lastVideoAt[0] > lastVideoAt[1] ? lastVideo[0] : lastVideo[1];
        Check.equal((double) expected, Probe.global("video_complete"), "video_complete after the storm");
        Check.isTrue(Probe.events("scene").length >= 15, "the screen changed meanwhile: "
                + Probe.events("scene").length + " scenes");
        int[] after = Probe.listenerCounts();
        Check.isTrue(after[0] >= n && after[1] >= n && after[2] >= n, "the listener kept its deliveries");
        Check.equal("Main_Screen", Probe.sceneClass(), "the game runs on");
    }
}
