// The web suite: the built page in headless Chromium, played as a child plays it (clicks and
// touches at the buttons' places, keys), read through the page's test hook (window.zelvora: the
// running screen, the scene's tree, the event log, the host's overlay) and its pictures.
//   node --no-experimental-fetch web/tests/web_test.mjs SITE NATIVE_ZELVORA
// SITE is build/web/site; NATIVE_ZELVORA the native program whose event logs the page's must match.
// How fast the page draws is measured by web/bench/frame_speed.mjs (bash scripts/web.sh bench).
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { PNG } from './png.mjs';
import {
  root, startBrowser, openPage as open, waitForStart, waitForScene, clickNode, middleOf, closeAdvert,
  playToLevelMap, logSince, framesIn, sleep,
} from './page_helpers.mjs';

const site = path.resolve(process.argv[2] ?? path.join(root, 'build/web/site'));
const native = path.resolve(process.argv[3] ?? path.join(root, 'build/dev/zelvora'));
const shots = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-web-'));

const { browser, url, close } = await startBrowser(site);
test.after(close);

const openPage = (query = '?seed=1', options = {}) => open(browser, url, { query, ...options });

async function screenshot(page, name) {
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  return PNG.read(file);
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
    // The page has no video decoder: its players are timed by the manifest, as --no-video's are.
    nativeLog = execFileSync(native, ['--headless', '--no-video', '--script', path.join(dir, 'run.script'), '--store', path.join(dir, 'store.txt')],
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

test('the page draws the title screen and the level map pixel for pixel as the native program does', async () => {
  // Both through the vector paths of their processors: SSE2 natively, WebAssembly's in the page.
  const script = 'wait 3\nshot /tmp/title.png\ntap 663 512\nwait 1.5\ntap-node Btn_skip.png\nwait 7\n' +
    'expect scene Level_Screen\nwait 2\nshot /tmp/map.png\n';
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-native-'));
  fs.writeFileSync(path.join(dir, 'run.script'), script.replaceAll('/tmp/', dir + '/'));
  execFileSync(native, ['--headless', '--no-video', '--script', path.join(dir, 'run.script'), '--store', path.join(dir, 'store.txt')],
    { stdio: 'ignore' });
  const page = await openPage();
  assert.equal((await page.evaluate((s) => zelvora.run(s), script)).status, 0);
  for (const name of ['title.png', 'map.png']) {
    const file = path.join(dir, 'page-' + name);
    fs.writeFileSync(file, Buffer.from(await page.evaluate((f) => zelvora.file(f), '/tmp/' + name), 'base64'));
    const a = PNG.read(path.join(dir, name)), b = PNG.read(file);
    assert.deepEqual([b.width, b.height], [a.width, a.height]);
    let differ = 0;
    for (let i = 0; i < a.rgba.length; ++i) if (a.rgba[i] !== b.rgba[i]) differ++;
    assert.equal(differ, 0, `${name}: ${differ} bytes differ from the native program's`);
    assert.ok(a.distinctColours(4000) > 200, `${name} is (nearly) one colour`);
  }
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

// ---- Touch, typing and the rewarded video -----------------------------------------------------

// A CSS pixel of the page as the design point it lands on: the frame's rectangle on the page is
// read from its canvas, the letterbox's arithmetic done here on its own.
async function pageToDesign(page, x, y) {
  const r = await page.evaluate(() => { const b = document.getElementById('frame').getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; });
  return { x: (x - r.x) * 768 / r.w, y: 1024 - (y - r.y) * 1024 / r.h };
}

const near = (a, b, what) => {
  assert.ok(Math.abs(a.x - b.x) < 0.6 && Math.abs(a.y - b.y) < 0.6,
    `${what}: the game got (${a.x}, ${a.y}), the finger was at design (${b.x.toFixed(2)}, ${b.y.toFixed(2)})`);
};

test('two fingers at once on a touch screen are two touches at their own design points, each pressing its button', async () => {
  const page = await openPage('?seed=1', { touch: true });
  await waitForScene(page, 'Main_Screen');
  await sleep(2500);
  const tree = await page.evaluate(() => zelvora.tree());
  const layer = tree.find((n) => n.class === 'Main_Screen');
  const sound = tree.find((n) => n.file === 'Btn_sound_on.png' && n.shown);
  const title = tree.find((n) => n.file.startsWith('MS_title_') && n.shown);
  assert.ok(layer && sound && title, 'the title screen lacks its sound button or its title');
  const a = await middleOf(page, sound.box), b = await middleOf(page, title.box);
  const b2 = { x: b.x + 24, y: b.y + 12 };
  const from = await page.evaluate(() => zelvora.log.length);
  // Both fingers come down in one touch event, the second moves while the first holds, then
  // both lift.
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ ...a, id: 0 }, { ...b, id: 1 }] });
  await sleep(150);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ ...a, id: 0 }, { ...b2, id: 1 }] });
  await sleep(150);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await page.waitForFunction((n) => zelvora.log.slice(n).filter((r) => r.ev === 'touch' && r.phase === 'ended').length === 2,
    { timeout: 3000 }, from);
  const log = await logSince(page, from);
  const touches = log.filter((r) => r.ev === 'touch');
  assert.deepEqual(touches.map((r) => `${r.phase} ${r.finger}`), ['began 0', 'began 1', 'moved 1', 'ended 0', 'ended 1']);
  near(touches[0], await pageToDesign(page, a.x, a.y), 'finger 0 down');
  near(touches[1], await pageToDesign(page, b.x, b.y), 'finger 1 down');
  near(touches[2], await pageToDesign(page, b2.x, b2.y), 'finger 1 moved');
  near(touches[3], await pageToDesign(page, a.x, a.y), 'finger 0 up');
  near(touches[4], await pageToDesign(page, b2.x, b2.y), 'finger 1 up');
  // The screen's own listener took both (its layer claims every touch).
  assert.deepEqual([...new Set(touches.map((r) => r.node))], [layer.id]);
  // Each finger pressed its own button: the sound went off, and the title played its greeting.
  const played = log.filter((r) => r.ev === 'sound').map((r) => r.file);
  assert.ok(played.includes('Zelvora_celebration.mp3'), `the title's greeting was not played (${played})`);
  assert.ok(log.some((r) => r.ev === 'effects_volume' && r.value === 0), 'the sound was not switched off');
  assert.ok(await page.evaluate(() => zelvora.nodeBox('Btn_sound_off.png')), 'the sound button does not show off');
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('typing into the greeting card\'s name field: key by key, digits refused, Backspace deletes, Enter ends it', async () => {
  const page = await openPage();
  // A child who has opened the second story level.
  await page.evaluate(() => { localStorage.clear(); localStorage.setItem('zelvora.store', 'zel-store 1\nFirst\ttrue\nLevel_1_open\ttrue\nLevel_2_open\ttrue\n'); });
  await page.reload();
  await waitForStart(page);
  await waitForScene(page, 'Main_Screen');
  await sleep(2500);
  await playToLevelMap(page);
  await clickNode(page, 'Btn_next.png');
  await page.waitForFunction(() => { const b = zelvora.nodeBox('LS_Level_2.png'); return b && Math.abs(b.x + b.w / 2 - 400) < 2; }, { timeout: 3000 });
  await clickNode(page, 'LS_Level_2.png');
  await waitForScene(page, 'Video_View', 5);
  await sleep(300);
  await clickNode(page, 'Btn_skip.png');
  await waitForScene(page, 'card_view', 20);
  await sleep(1200);
  await closeAdvert(page);
  const field = () => page.evaluate(() => zelvora.tree().find((n) => n.class === 'ui::TextField'));
  const box = (await field()).box;
  assert.equal((await field()).text, '');
  // A tap on the field brings up the keyboard: the page's typing box takes the keys.
  const at = await middleOf(page, [box[0], box[1], 120, box[3]]);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'typing', { timeout: 2000 });
  const from = await page.evaluate(() => zelvora.log.length);
  await page.keyboard.type('Mi7ra', { delay: 40 });
  await page.waitForFunction(() => zelvora.tree().find((n) => n.class === 'ui::TextField').text === 'Mira', { timeout: 2000 });
  // Each key was a character of its own to the game, which looked at each.
  const seen = (await logSince(page, from)).filter((r) => r.ev === 'log' && r.text.startsWith('ch : ')).map((r) => r.text.slice(5));
  assert.deepEqual(seen, ['M', 'i', '7', 'r', 'a']);
  // Backspace in the field deletes; it is not the back key, which would leave the card.
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => zelvora.tree().find((n) => n.class === 'ui::TextField').text === 'Mir', { timeout: 2000 });
  assert.equal(await page.evaluate(() => zelvora.scene()), 'card_view');
  // Enter puts the keyboard away; the card's panel unfolds its menu for what comes next.
  const menuAt = () => page.evaluate(() => zelvora.tree().find((n) => n.file === 'Btn_Menu.png').box[0]);
  const folded = await menuAt();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement.id !== 'typing', { timeout: 2000 });
  await page.waitForFunction((x) => zelvora.tree().find((n) => n.file === 'Btn_Menu.png').box[0] > x + 100, { timeout: 3000 }, folded);
  assert.equal((await field()).text, 'Mir');
  // Keys after that are the game's again: Escape is the back key, which leaves the card.
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => zelvora.scene().startsWith('loading_add'), { timeout: 5000, polling: 50 });
  assert.deepEqual(page.problems, []);
  await page.evaluate(() => localStorage.clear());
  await page.close();
});

test('spot the difference: the free hint, then a rewarded video drawn by the host that counts down and pays a hint', async () => {
  const page = await openPage();
  await waitForScene(page, 'Main_Screen');
  await sleep(2500);
  await clickNode(page, 'Minigame.png');
  await waitForScene(page, 'Minigame_Selection', 5);
  for (let i = 0; i < 2; ++i) {
    await clickNode(page, 'MiniGameSelectionBtn.png');
    await sleep(700);
  }
  await clickNode(page, 'MiniGameSelectionL3.png');
  await page.waitForFunction(() => zelvora.scene().startsWith('spot_the_difference'), { timeout: 6000, polling: 50 });
  await closeAdvert(page);
  await waitForScene(page, 'spot_the_difference', 5);
  await sleep(1000);
  const hints = (log) => log.filter((r) => r.ev === 'sound' && r.file === 'progress_bar.mp3');
  const hintLabel = () => page.evaluate(() => zelvora.tree().find((n) => n.class === 'Label' && /^\d+$/.test(n.text ?? '')).text);
  assert.equal(await hintLabel(), '1');
  let from = await page.evaluate(() => zelvora.log.length);
  await clickNode(page, 'spot_panal_back_1.png');
  await page.waitForFunction((n) => zelvora.log.slice(n).some((r) => r.ev === 'sound' && r.file === 'progress_bar.mp3'), { timeout: 2000 }, from);
  assert.equal(await hintLabel(), '0');
  assert.equal(await page.evaluate(() => zelvora.host().overlay ?? null), null, 'the free hint asked the host');
  await sleep(800);

  // No hints left: the host plays a rewarded video over the game.
  from = await page.evaluate(() => zelvora.log.length);
  await clickNode(page, 'spot_panal_back_1.png');
  await page.waitForFunction(() => zelvora.host().overlay === 'reward', { timeout: 2000 });
  const asked = (await logSince(page, from)).find((r) => r.ev === 'host' && r.method === 'RewardVideoAD');
  assert.ok(asked, 'the host was not asked for a rewarded video');
  const first = await page.evaluate(() => zelvora.host());
  assert.equal(first.secondsLeft, first.rewardSeconds);
  const img = await screenshot(page, 'reward.png');
  const middle = await page.evaluate(() => zelvora.viewToPage(20, 20));
  assert.deepEqual(img.at(Math.round(middle.x), Math.round(middle.y)).slice(0, 3), [0x12, 0x3e, 0x30], 'the video is not drawn over the game');
  // While it counts down the game hears nothing: a tap on the hint button is the host's.
  await sleep(1600);
  const during = await page.evaluate(() => zelvora.host());
  assert.equal(during.overlay, 'reward');
  assert.ok(during.secondsLeft < first.secondsLeft && during.secondsLeft > 0, `the countdown stands at ${during.secondsLeft}`);
  const taps = (await logSince(page, from)).filter((r) => r.ev === 'touch').length;
  await clickNode(page, 'spot_panal_back_1.png');
  await sleep(300);
  let log = await logSince(page, from);
  assert.equal(log.filter((r) => r.ev === 'touch').length, taps, 'a touch reached the game under the video');
  assert.equal(hints(log).length, 0, 'the hint came before the video ended');

  // At the end of the countdown the video pays: one hint, and the counter stays at nothing.
  await page.waitForFunction(() => !zelvora.host().overlay, { timeout: 6000 });
  await page.waitForFunction((n) => zelvora.log.slice(n).some((r) => r.ev === 'sound' && r.file === 'progress_bar.mp3'), { timeout: 1000 }, from);
  await sleep(500);
  log = await logSince(page, from);
  const paid = hints(log);
  assert.equal(paid.length, 1);
  assert.ok(paid[0].t - asked.t >= first.rewardSeconds - 0.5, `paid ${(paid[0].t - asked.t).toFixed(2)} s of game time after asking`);
  assert.equal(log.filter((r) => r.ev === 'host' && r.method === 'RewardVideoAD').length, 1);
  assert.equal(await hintLabel(), '0');
  assert.equal(await page.evaluate(() => zelvora.scene()), 'spot_the_difference');
  assert.deepEqual(page.problems, []);
  await page.close();
});
