package org.zelvora.tests;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Comparator;
import java.util.List;
import java.util.stream.Stream;

import org.zelvora.testhost.Host;
import org.zelvora.testhost.HostLog;

/**
 * A story video on the host's player, through the JNI boundary: what the host is asked (open,
 * place, play, pause, stop, close) and its report of the end, from a thread of its own, moving the
 * story on. Exits 1 when a check fails.
 */
public final class JniVideoTest {
    private JniVideoTest() {}

    static List<String> videoCalls() {
        List<String> out = new ArrayList<>();
        for (String c : HostLog.takeCalls())
            if (c.startsWith("video")) out.add(c);
        return out;
    }

    static boolean logged(String kind, String needle) {
        for (String e : Probe.events(kind))
            if (e.contains(needle)) return true;
        return false;
    }

    public static void main(String[] args) throws Exception {
        Path dir = Files.createTempDirectory("zelvora-jni-video");
        try {
            // A pack holding the first level's video: the host reads it, the game only finds it.
            Files.write(dir.resolve("Shopping.mp4"), "a clip".getBytes(StandardCharsets.UTF_8));
            Probe.keepEventLog();
            Check.equal(true, Host.start(768, 1024, dir.toString(), null), "start");
            Host.steps(5);
            HostLog.takeCalls();

            Probe.replaceScreen("Video_View");
            Host.steps(2);
            // The content rectangle, (384, 460) and 691 x 922 design units about its middle, in
            // pixels from the top left: the skip button above it stays the game's.
            Check.equal(List.of("videoOpen(1,Shopping.mp4)", "videoSetRect(1,39,103,691,922)", "videoPlay(1)"),
                    videoCalls(), "the host's player opened, placed and started");
            Host.steps(60);
            Check.equal(List.of(), videoCalls(), "nothing more while it plays");

            Thread host = new Thread(() -> Host.videoPlayerEvent(1, 1, 0));
            host.start();
            host.join();
            Host.steps(3);
            Check.isTrue(logged("video", "COMPLETED"), "the host's end completes the video");
            Host.steps(90);
            Check.isTrue(!"Video_View".equals(Probe.sceneClass()), "the story moved on: " + Probe.sceneClass());
            Check.equal(List.of("videoPause(1)", "videoStop(1)", "videoClose(1)"), videoCalls(),
                    "paused at its end, stopped by the screen, let go with it");
        } finally {
            try (Stream<Path> files = Files.walk(dir)) {
                files.sorted(Comparator.reverseOrder()).forEach(p -> p.toFile().delete());
            }
        }
        System.exit(Check.finish("story-video"));
    }
}
