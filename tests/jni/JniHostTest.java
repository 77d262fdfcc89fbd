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
        if (args.length == 3 && args[0].equals("exit-child")) {
            exitChild(args[1], Path.of(args[2]));
            return;
        }
        if (args.length != 1) {
            System.err.println("usage: JniHostTest launch|zero-height|title|ads-missing|reward-stress|pictures|paint-thread|exit");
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
                case "pictures" -> pictures(store);
                case "paint-thread" -> paintThread();
                case "exit" -> exits(dir);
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
        Host.enterBackground();  // ignored: the game below starts in the foreground (its frames run)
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
        String readOnly = Check.throwsA(IllegalArgumentException.class,
                () -> Host.drawFrame(direct.asReadOnlyBuffer(), 3, 4, 20), "a read-only buffer");
        Check.isTrue(readOnly != null && readOnly.contains("read-only"), "the message says so: " + readOnly);

        for (int i = 0; i < direct.capacity(); ++i) direct.put(i, (byte) 0x5A);
        // A frame of 3 x 3 scaled from the 768 x 1024 one, into whole words and into bytes that
        // start and go on between two.
        for (int[] c : new int[][] {{0, 20}, {1, 19}}) {
            final int offset = c[0], rowBytes = c[1];
            ByteBuffer target = direct.duplicate().position(offset).slice();
            Check.equal(Probe.buildPaints(), Host.drawFrame(target, 3, 3, rowBytes), "drawing at offset " + offset);
            boolean pixelsRight = true;
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 3; ++x) {
                    int at = offset + y * rowBytes + 4 * x;
                    // Manifest mode: empty pictures on the black the frame starts from, opaque.
                    pixelsRight &= Probe.buildPaints() ? direct.get(at + 3) == (byte) 255 : direct.get(at + 3) == 0x5A;
                }
                // the bytes between the last pixel of a row and the next row are the host's
                for (int pad = 12; pad < rowBytes && y < 2; ++pad)
                    pixelsRight &= direct.get(offset + y * rowBytes + pad) == 0x5A;
            }
            Check.isTrue(pixelsRight, "every pixel painted, row padding untouched (offset " + offset + ")");
            for (int i = 0; i < direct.capacity(); ++i) direct.put(i, (byte) 0x5A);
        }
    }

    // ---- pictures: the frames a host shows, with the stand-in pack ----------------------------

    /** The pack the build generated, from -Dzelvora.pack. */
    static final String PACK = System.getProperty("zelvora.pack");

    static int colours(ByteBuffer b, int w, int h, int rowBytes) {
        java.util.HashSet<Integer> seen = new java.util.HashSet<>();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) seen.add(b.getInt(y * rowBytes + 4 * x));
        return seen.size();
    }

    /** R, G, B, A of the pixel at a design point, in a frame of w x h. */
    static int[] pixelAt(ByteBuffer b, float designX, float designY, int w, int h, int rowBytes) {
        int x = (int) viewX(designX, w), y = (int) viewY(designY, h);
        int at = y * rowBytes + 4 * x;
        return new int[] {b.get(at) & 0xFF, b.get(at + 1) & 0xFF, b.get(at + 2) & 0xFF, b.get(at + 3) & 0xFF};
    }

    static void pictures(Path store) {
        final int w = 540, h = 960;               // the device frame
        final int bw = 270, bh = 480, row = bw * 4 + 12;  // the host's buffer: half of it, padded rows
        Check.isTrue(PACK != null && Files.isDirectory(Path.of(PACK)), "the pack folder: " + PACK);
        Host.start(w, h, PACK, store.toString());
        ByteBuffer title = ByteBuffer.allocateDirect(row * bh);
        Check.equal(true, Host.drawFrame(title, bw, bh, row), "the first frame, before any step");

        Host.steps(140);
        Check.equal(true, Host.drawFrame(title, bw, bh, row), "the title screen's frame");
        int titleColours = colours(title, bw, bh, row);
        Check.isTrue(titleColours > 2000, "the title screen has many colours: " + titleColours);
        // The play button's green disc, left of the white triangle at its centre.
        int[] play = pixelAt(title, 663 - 30, 512, bw, bh, row);
        Check.isTrue(play[1] > 150 && play[0] < 140 && play[2] < 140 && play[3] == 255,
                "the play button's green: " + java.util.Arrays.toString(play));

        // Asked again without a step: the same frame, into another buffer too.
        ByteBuffer again = ByteBuffer.allocateDirect(row * bh);
        Check.equal(true, Host.drawFrame(again, bw, bh, row), "the unchanged frame");
        Check.isTrue(sameFrame(title, again, bw, bh, row), "an unchanged frame paints the same pixels");

        // At the device's own size, the same picture, unscaled.
        ByteBuffer full = ByteBuffer.allocateDirect(w * 4 * h);
        Check.equal(true, Host.drawFrame(full, w, h, w * 4), "the frame at the device's size");
        int[] playFull = pixelAt(full, 663 - 30, 512, w, h, w * 4);
        Check.isTrue(Math.abs(playFull[1] - play[1]) < 24, "the same green unscaled: " + java.util.Arrays.toString(playFull));

        // The play button, the introduction, then the ad loading screen.
        tap(663, 512, w, h);
        int guard = 0;
        while (!"loading_add".equals(Probe.sceneClass()) && guard++ < 1200) Host.step();
        Check.equal("loading_add", Probe.sceneClass(), "the ad loading screen after the introduction");
        Host.steps(90);  // its fade-in is over
        ByteBuffer loading = ByteBuffer.allocateDirect(row * bh);
        Check.equal(true, Host.drawFrame(loading, bw, bh, row), "the ad loading screen's frame");
        int loadingColours = colours(loading, bw, bh, row);
        Check.isTrue(loadingColours > 500, "the ad loading screen has many colours: " + loadingColours);
        int differing = 0;
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                if (title.getInt(y * row + 4 * x) != loading.getInt(y * row + 4 * x)) ++differing;
        Check.isTrue(differing > bw * bh / 4, "the ad loading screen's frame differs from the title's: "
                + differing + " pixels");
        // In the background the frame stands, and is still painted.
        Host.enterBackground();
        ByteBuffer still = ByteBuffer.allocateDirect(row * bh);
        Host.steps(5);
        Check.equal(true, Host.drawFrame(still, bw, bh, row), "a frame in the background");
        Check.isTrue(sameFrame(loading, still, bw, bh, row), "the background frame is the last one");
    }

    static boolean sameFrame(ByteBuffer a, ByteBuffer b, int w, int h, int rowBytes) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.getInt(y * rowBytes + 4 * x) != b.getInt(y * rowBytes + 4 * x)) return false;
        return true;
    }

    // ---- paint thread: frames painted on a second thread while the main thread steps ----------

    static long crc(ByteBuffer b) {
        java.util.zip.CRC32 c = new java.util.zip.CRC32();
        c.update(b.duplicate().clear());
        return c.getValue();
    }

    static void paintThread() throws Exception {
        final int w = 270, h = 480;
        Host.start(w, h, PACK, null);
        // The title screen's entrance moves something every frame: every step is a new picture.
        // After each step the main thread paints the frame itself; whatever the second thread
        // paints meanwhile must be one of those, whole.
        java.util.Set<Long> frames = java.util.concurrent.ConcurrentHashMap.newKeySet();
        java.util.List<Long> painted = java.util.Collections.synchronizedList(new ArrayList<>());
        final java.util.concurrent.atomic.AtomicBoolean stop = new java.util.concurrent.atomic.AtomicBoolean();
        Thread painter = new Thread(() -> {
            ByteBuffer b = ByteBuffer.allocateDirect(w * 4 * h);
            while (!stop.get()) {
                if (Host.drawFrame(b, w, h, w * 4)) painted.add(crc(b));
            }
        });
        ByteBuffer reference = ByteBuffer.allocateDirect(w * 4 * h);
        Host.drawFrame(reference, w, h, w * 4);
        frames.add(crc(reference));
        painter.start();
        for (int i = 0; i < 150; ++i) {
            Host.step();
            Host.drawFrame(reference, w, h, w * 4);
            frames.add(crc(reference));
        }
        stop.set(true);
        painter.join();
        Check.isTrue(frames.size() > 100, "the steps made new pictures: " + frames.size());
        Check.isTrue(painted.size() >= 20, "the second thread painted: " + painted.size());
        long torn = painted.stream().filter(c -> !frames.contains(c)).count();
        Check.equal(0L, torn, "frames of the second thread that are no whole frame of a step");
    }

    // ---- exit: System.exit while the game is inside an entry point -----------------------------

    /** How each child ends: from popup1, from a thread while main is inside bannerHeight, from a
     * thread while main steps and paints. The status is the one System.exit is given. */
    static final String[][] EXITS = {{"popup", "7"}, {"thread-in-host", "8"}, {"thread-stepping", "9"}};

    static void exits(Path dir) throws Exception {
        String launcher = Path.of(System.getProperty("java.home"), "bin", "java").toString();
        for (String[] e : EXITS) {
            Path store = dir.resolve("exit-" + e[0] + ".txt");
            ProcessBuilder pb = new ProcessBuilder(launcher, "-Xcheck:jni",
                    "-Djava.library.path=" + System.getProperty("java.library.path"),
                    "-Dzelvora.assets=" + ASSETS, "-Dzelvora.pack=" + PACK,
                    "-cp", System.getProperty("java.class.path"),
                    JniHostTest.class.getName(), "exit-child", e[0], store.toString());
            pb.redirectError(ProcessBuilder.Redirect.INHERIT);  // the VM's JNI warnings fail the test
            Process child = pb.start();
            long asked = 0;
            try (java.io.BufferedReader out = new java.io.BufferedReader(
                    new java.io.InputStreamReader(child.getInputStream(), StandardCharsets.UTF_8))) {
                for (String line; (line = out.readLine()) != null; ) {
                    System.out.println("  [" + e[0] + "] " + line);
                    if (line.equals("exiting")) {
                        asked = System.nanoTime();
                        break;
                    }
                }
                boolean ended = child.waitFor(1, java.util.concurrent.TimeUnit.SECONDS);
                long ms = (System.nanoTime() - asked) / 1_000_000;
                Check.isTrue(asked != 0, e[0] + ": the child reached its exit");
                Check.isTrue(ended, e[0] + ": the process ended within a second of System.exit");
                if (!ended) {
                    child.destroyForcibly().waitFor();
                    continue;
                }
                System.out.println("  [" + e[0] + "] ended " + ms + " ms after System.exit");
                Check.equal(Integer.parseInt(e[1]), child.exitValue(), e[0] + ": the exit status");
                String saved = Files.exists(store) ? Files.readString(store, StandardCharsets.UTF_8) : "";
                Check.isTrue(saved.contains("exitProbe\t42"), e[0] + ": the store was flushed at exit: " + saved);
            }
        }
    }

    static void exitChild(String how, Path store) throws Exception {
        final int w = 270, h = 480;
        Host.start(w, h, ASSETS, store.toString());
        Probe.storeSetInteger("exitProbe", 42);  // not flushed: the exit must write it
        Runnable exit = () -> {
            System.out.println("exiting");
            System.out.flush();
            System.exit(Integer.parseInt(java.util.Arrays.stream(EXITS).filter(e -> e[0].equals(how))
                    .findFirst().orElseThrow()[1]));
        };
        switch (how) {
            case "popup" -> {
                Host.steps(121);  // the back key is heard from 2 s on
                HostLog.setInside("popup1", exit);
                Host.backKey();
                Host.step();
            }
            case "thread-in-host" -> {
                java.util.concurrent.CountDownLatch inside = new java.util.concurrent.CountDownLatch(1);
                Thread t = new Thread(() -> {
                    try {
                        inside.await();
                    } catch (InterruptedException ignored) {
                        return;
                    }
                    exit.run();
                });
                t.start();
                HostLog.setInsideBannerHeight(() -> {
                    inside.countDown();
                    try {
                        Thread.sleep(10_000);
                    } catch (InterruptedException ignored) {
                        // the process is ending
                    }
                });
                Host.step();
            }
            case "thread-stepping" -> {
                Thread t = new Thread(() -> {
                    try {
                        Thread.sleep(300);
                    } catch (InterruptedException ignored) {
                        return;
                    }
                    exit.run();
                });
                t.start();
                ByteBuffer b = ByteBuffer.allocateDirect(w * 4 * h);
                long deadline = System.nanoTime() + 10_000_000_000L;
                while (System.nanoTime() < deadline) {
                    Host.step();
                    Host.drawFrame(b, w, h, w * 4);
                }
            }
            default -> throw new IllegalArgumentException(how);
        }
        System.out.println("the child outlived its exit");
        System.exit(3);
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
