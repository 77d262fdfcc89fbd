package org.zelvora.tests;

import java.util.Objects;

/** Expectations that report every failure with what was found, and the exit status at the end. */
final class Check {
    private static int failures = 0;
    private static int checks = 0;

    private Check() {}

    static void equal(Object want, Object got, String what) {
        ++checks;
        if (!Objects.equals(want, got)) fail(what + ": want " + want + ", got " + got);
    }

    static void near(double want, double got, double tolerance, String what) {
        ++checks;
        if (!(Math.abs(want - got) <= tolerance)) fail(what + ": want " + want + ", got " + got);
    }

    static void isTrue(boolean condition, String what) {
        ++checks;
        if (!condition) fail(what);
    }

    /** Runs body and expects it to throw exactly `type`; returns the message. */
    static String throwsA(Class<? extends Throwable> type, Runnable body, String what) {
        ++checks;
        try {
            body.run();
        } catch (Throwable t) {
            if (type.isInstance(t)) return t.getMessage();
            fail(what + ": want " + type.getSimpleName() + ", got " + t);
            return null;
        }
        fail(what + ": want " + type.getSimpleName() + ", nothing was thrown");
        return null;
    }

    static void fail(String message) {
        ++failures;
        System.err.println("FAILED: " + message);
    }

    static int finish(String scenario) {
        System.out.println(scenario + ": " + checks + " checks, " + failures + " failed");
        return failures == 0 ? 0 : 1;
    }
}
