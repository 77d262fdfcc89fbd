// The web suite: the built page in headless Chromium, played as a child plays it (clicks at the
// buttons' places), read through the page's test hook (window.zelvora) and its pictures.
//   node --no-experimental-fetch web/tests/web_test.mjs SITE NATIVE_ZELVORA
// SITE is build/web/site; NATIVE_ZELVORA the native program whose event logs the page's must match.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startServer } from '../tools/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const site = path.resolve(process.argv[2] ?? path.join(root, 'build/web/site'));
const native = path.resolve(process.argv[3] ?? path.join(root, 'build/dev/zelvora'));
// The optimised native program, for the comparison of speed (the page's module is optimised too).
const nativeOptimised = path.resolve(process.argv[4] ?? path.join(root, 'build/release/zelvora'));
const require = createRequire(path.join(root, 'build/web/node/'));
const puppeteer = require('puppeteer-core');
const { PNG } = await import('./png.mjs');

const chromium = process.env.CHROMIUM ?? '/usr/bin/chromium';
const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-web-'));

const { server, url } = await startServer(site, 0);
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
});
test.after(async () => {
  await browser.close();
  server.close();
});

async function openPage(query = '?seed=1') {
  const page = await browser.newPage();
  // Wider than the frame's aspect: bars left and right.
  await page.setViewport({ width: 800, height: 800 });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.problems = problems;
  const t0 = Date.now();
  await page.goto(url + query);
  await page.waitForFunction('window.zelvora && (zelvora.ready || zelvora.failed)', { timeout: 20000 });
  page.loadMs = Date.now() - t0;
  const failed = await page.evaluate('zelvora.failed');
  assert.equal(failed, null, 'the page did not start');
  return page;
}

// Runs until the running screen is `name` with no transition left.
async function waitForScene(page, name, seconds = 15) {
  await page.waitForFunction((n) => zelvora.scene() === n, { timeout: seconds * 1000, polling: 50 }, name);
}

async function clickNode(page, file) {
  const box = await page.evaluate((f) => zelvora.nodeBox(f), file);
  assert.ok(box, `no shown node of ${file}`);
  await page.mouse.click(box.x + box.w / 2, box.y + box.h / 2);
  return box;
}

async function screenshot(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  return PNG.read(file);
}

// Frames the page ran in `seconds` of wall-clock time.
async function framesIn(page, seconds) {
  const a = await page.evaluate('zelvora.frames');
  await new Promise((r) => setTimeout(r, seconds * 1000));
  return (await page.evaluate('zelvora.frames')) - a;
}

test('the title screen: loaded quickly, drawn, its play button where it is', async () => {
  const page = await openPage();
  assert.ok(page.loadMs < 5000, `the first screen took ${page.loadMs} ms`);
  await waitForScene(page, 'Main_Screen');
  // Its entrance over.
  await new Promise((r) => setTimeout(r, 2500));
  const img = await screenshot(page, 'title.png');
  assert.ok(img.distinctColours(4000) > 200, 'the screenshot is (nearly) one colour');
  const play = await page.evaluate(() => zelvora.nodeBox('MS_Play_Button.png'));
  assert.ok(play, 'no play button');
  // The button is a green disc: most of the middle of its box is green, where the backdrop
  // around it (the left half of the frame at the same height) is not.
  const green = (x, y) => { const [r, g, b] = img.at(x, y); return g > r + 40 && g > b + 30; };
  const share = (x0, y0, w, h) => {
    let n = 0, all = 0;
    for (let y = y0; y < y0 + h; y += 2) for (let x = x0; x < x0 + w; x += 2) { all++; if (green(x, y)) n++; }
    return n / all;
  };
  const inner = share(Math.round(play.x + play.w * 0.3), Math.round(play.y + play.h * 0.25), Math.round(play.w * 0.4), Math.round(play.h * 0.5));
  const left = (await page.evaluate(() => zelvora.viewToPage(40, 0))).x;
  const backdrop = share(Math.round(left), Math.round(play.y), Math.round(play.w), Math.round(play.h));
  assert.ok(inner > 0.15, `the play button's place is not green (${inner})`);
  assert.ok(backdrop < 0.05, `the backdrop beside it is green (${backdrop})`);
  // The frame is letterboxed at its aspect: black bars, never a stretched picture.
  assert.deepEqual(img.at(2, 2).slice(0, 3), [0, 0, 0]);
  const fps = (await framesIn(page, 2)) / 2;
  assert.ok(fps >= 54 && fps <= 61, `the title screen ran ${fps} frames a second`);
  assert.deepEqual(page.problems.filter((p) => !/favicon/.test(p)), []);
  await page.close();
});

test('play, the introduction video, its skip, the level map; what it saves outlives a reload', async () => {
  const page = await openPage();
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.waitForFunction('window.zelvora && zelvora.ready', { timeout: 20000 });
  await waitForScene(page, 'Main_Screen');
  await new Promise((r) => setTimeout(r, 2500));
  await clickNode(page, 'MS_Play_Button.png');
  await waitForScene(page, 'Video_View', 5);
  // The story video plays in the page's <video> element over the player's rectangle.
  await page.waitForFunction(() => zelvora.videoEvents.some((e) => e.event === 'playing'), { timeout: 5000 });
  const shown = await page.evaluate(() => {
    const v = document.getElementById('clip');
    return { display: v.style.display, src: v.currentSrc, w: v.getBoundingClientRect().width };
  });
  assert.equal(shown.display, 'block');
  assert.match(shown.src, /\.mp4$/);
  assert.ok(shown.w > 100);
  await new Promise((r) => setTimeout(r, 1000));
  await screenshot(page, 'introduction.png');
  // The clip shows through the frame inside the player's box, under what the screen draws above
  // it: the skip button stays on top.
  const alphaAt = (file) => page.evaluate((f) => {
    const b = zelvora.nodeBox(f);
    const c = document.getElementById('frame'), r = c.getBoundingClientRect();
    const x = Math.round((b.x + b.w / 2 - r.left) * c.width / r.width), y = Math.round((b.y + b.h / 2 - r.top) * c.height / r.height);
    return c.getContext('2d').getImageData(x, y, 1, 1).data[3];
  }, file);
  assert.equal(await alphaAt('Btn_skip.png'), 255, 'the skip button is under the video');
  const videoFile = (await page.evaluate(() => zelvora.videoEvents[0].file));
  assert.equal(await alphaAt(videoFile), 0, 'the video does not show through the frame');
  // The button's sound went through WebAudio, decoded by the browser.
  const sound = await page.evaluate(() => zelvora.sound);
  assert.ok(sound.effects > 0, 'no effect was played');
  assert.equal(sound.unplayable, 0);
  await clickNode(page, 'Btn_skip.png');
  await waitForScene(page, 'Level_Screen', 20);
  assert.equal(await page.evaluate(() => document.getElementById('clip').style.display), 'none');
  await new Promise((r) => setTimeout(r, 2500));
  // The host's full-screen advertisement, drawn over the map, closed with its button.
  const host = await page.evaluate(() => zelvora.host());
  if (host.overlay === 'interstitial') {
    const ad = await screenshot(page, 'advert.png');
    const c = host.close;
    const at = await page.evaluate((x, y) => zelvora.viewToPage(x, y), c[0] + c[2] / 2, c[1] + c[3] / 2);
    assert.deepEqual(ad.at(at.x - c[2] / 3, at.y).slice(0, 3), [255, 255, 255], 'the close button is not drawn');
    await page.mouse.click(at.x, at.y);
    await page.waitForFunction(() => !zelvora.host().overlay, { timeout: 3000 });
  }
  await new Promise((r) => setTimeout(r, 500));
  const img = await screenshot(page, 'level-map.png');
  assert.ok(img.distinctColours(4000) > 200, 'the level map is (nearly) one colour');
  const fps = (await framesIn(page, 2)) / 2;
  assert.ok(fps >= 54 && fps <= 61, `the level map ran ${fps} frames a second`);

  // Entering the first level unlocks the second, which the game saves.
  assert.notEqual((await page.evaluate(() => zelvora.gameStore())).Level_2_open, true);
  await clickNode(page, 'LS_Level_1.png');
  await page.waitForFunction(() => (zelvora.store() || '').includes('Level_2_open\ttrue'), { timeout: 5000 });
  const saved = await page.evaluate(() => zelvora.store());
  await page.reload();
  await page.waitForFunction('window.zelvora && zelvora.ready', { timeout: 20000 });
  assert.equal((await page.evaluate(() => zelvora.gameStore())).Level_2_open, true);
  assert.equal(await page.evaluate(() => zelvora.store()), saved);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('Escape is the back key: the title screen asks the host for its exit prompt, and No keeps the game', async () => {
  const page = await openPage();
  await waitForScene(page, 'Main_Screen');
  await new Promise((r) => setTimeout(r, 2500));
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => zelvora.host().overlay === 'exit', { timeout: 3000 });
  const host = await page.evaluate(() => zelvora.host());
  const img = await screenshot(page, 'exit-prompt.png');
  const d = host.dialog;
  const inDialog = await page.evaluate((x, y) => zelvora.viewToPage(x, y), d[0] + 8, d[1] + 8);
  assert.deepEqual(img.at(inDialog.x, inDialog.y).slice(0, 3), [255, 255, 255], 'the prompt is not drawn');
  // Clicks on the game's buttons under the prompt reach the host, never the game.
  const play = await page.evaluate(() => zelvora.nodeBox('MS_Play_Button.png'));
  await page.mouse.click(play.x + play.w / 2, play.y + play.h / 2);
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => zelvora.scene()), 'Main_Screen');
  const no = host.no;
  const at = await page.evaluate((x, y) => zelvora.viewToPage(x, y), no[0] + no[2] / 2, no[1] + no[3] / 2);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => !zelvora.host().overlay, { timeout: 3000 });
  assert.equal(await page.evaluate(() => zelvora.scene()), 'Main_Screen');
  await page.close();
});

test('a driver script gives the same event log in the page as natively', async () => {
  // The built-in demo without its pictures (the page keeps no folder of screenshots).
  const script = fs.readFileSync(path.join(root, 'desktop/demo.script'), 'utf8')
    .split('\n').filter((l) => !/^\s*shot\b/.test(l)).join('\n') +
    '\nhost banner 100\nkey back\nwait 1\ntap 400 500\nwait 1\n';
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-native-'));
  fs.writeFileSync(path.join(dir, 'run.script'), script);
  let nativeLog;
  try {
    nativeLog = execFileSync(native, ['--headless', '--script', path.join(dir, 'run.script'), '--store', path.join(dir, 'store.txt')],
      { encoding: 'utf8', maxBuffer: 1 << 28 });
  } catch (e) {
    assert.fail(`the native run failed (${e.status}): ${e.stderr}`);
  }
  const page = await openPage();
  const { status, log } = await page.evaluate((s) => zelvora.run(s), script);
  assert.equal(status, 0);
  const a = nativeLog.split('\n'), b = log.split('\n');
  assert.ok(a.length > 40, `the native log is short (${a.length} lines)`);
  for (let i = 0; i < Math.max(a.length, b.length); ++i) {
    if (a[i] !== b[i]) assert.fail(`line ${i + 1} differs:\n native: ${a[i]}\n page:   ${b[i]}`);
  }
  // The page's own game is back afterwards.
  await waitForScene(page, 'Main_Screen');
  await page.close();
});

test('a corrupt saved value is set aside in local storage, and the game starts clean', async () => {
  const page = await openPage();
  await page.evaluate(() => { localStorage.clear(); localStorage.setItem('zelvora.store', 'zel-store 1\nFirst\tmaybe\n'); });
  await page.reload();
  await page.waitForFunction('window.zelvora && zelvora.ready', { timeout: 20000 });
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora.store.corrupt-1')), 'zel-store 1\nFirst\tmaybe\n');
  // A new install's values, written as the game writes them.
  const fresh = await page.evaluate(() => zelvora.gameStore());
  assert.equal(fresh.First, true);
  assert.match(await page.evaluate(() => localStorage.getItem('zelvora.store')), /^zel-store 1\n/);
  // A second corrupt value does not overwrite the first.
  await page.evaluate(() => localStorage.setItem('zelvora.store', 'not a store'));
  await page.reload();
  await page.waitForFunction('window.zelvora && zelvora.ready', { timeout: 20000 });
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora.store.corrupt-2')), 'not a store');
  assert.equal(await page.evaluate(() => localStorage.getItem('zelvora.store.corrupt-1')), 'zel-store 1\nFirst\tmaybe\n');
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('a full local storage is the case of an unwritable file: the game plays on, its progress in the page', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 800 });
  await page.evaluateOnNewDocument(() => {
    localStorage.clear();
    Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
  });
  await page.goto(url + '?seed=1');
  await page.waitForFunction('window.zelvora && (zelvora.ready || zelvora.failed)', { timeout: 20000 });
  assert.equal(await page.evaluate('zelvora.failed'), null);
  await waitForScene(page, 'Main_Screen');
  // The launch's values were written, refused, and kept in the game.
  assert.match((await page.evaluate(() => zelvora.storeProblems)).join('\n'), /refused/);
  assert.equal((await page.evaluate(() => zelvora.gameStore())).First, true);
  assert.equal(await page.evaluate(() => zelvora.store()), null);
  await page.close();
});

// Not met yet: most of a frame is pixman's fills and composites, which on WebAssembly's vectors
// (its SSE2 paths, translated) run several times slower than natively.
test('drawing a frame takes at most twice what the native program takes', { todo: 'the module draws about 4-5x slower than the optimised native program' }, async (t) => {
  // The title screen, then the level map, every frame drawn: game time per frame in each.
  const script = 'wait 8\ntap 663 512\nwait 0.6\ntap 707 979\nwait 4\nhost reward\nwait 6\n';
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-native-'));
  fs.writeFileSync(path.join(dir, 'run.script'), script);
  const frames = Math.round((8 + 0.6 + 4 + 6) * 60);
  const best = (xs) => Math.min(...xs);
  const nativeMs = [];
  for (let i = 0; i < 3; ++i) {
    const t0 = process.hrtime.bigint();
    execFileSync(nativeOptimised, ['--headless', '--draw', '--script', path.join(dir, 'run.script'), '--store', path.join(dir, `store-${i}.txt`)],
      { encoding: 'utf8', maxBuffer: 1 << 28 });
    nativeMs.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  const page = await openPage();
  const pageMs = [];
  for (let i = 0; i < 3; ++i) pageMs.push((await page.evaluate((s) => zelvora.run(s, { draw: true }), script)).ms);
  const n = best(nativeMs) / frames, w = best(pageMs) / frames;
  t.diagnostic(`per frame, game and drawing: native ${n.toFixed(2)} ms, page ${w.toFixed(2)} ms (${(w / n).toFixed(2)}x)`);
  assert.ok(w <= 2 * n, `the page takes ${w.toFixed(2)} ms a frame, the native program ${n.toFixed(2)} ms`);
  await page.close();
});
