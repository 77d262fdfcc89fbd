// The built page in headless Chromium, driven as a child plays it: what the web suite and the
// page's speed benchmark (web/bench/) share. The page's own answers come from its test hook,
// window.zelvora (web/page/page.js).
import assert from 'node:assert/strict';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { startServer } from '../tools/serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, '../..');

// puppeteer-core, installed by scripts/web.sh from web/package-lock.json beside the build.
const require = createRequire(path.join(root, 'build/web/node/'));
const puppeteer = require('puppeteer-core');

// Serves `site` on a free loopback port and starts headless Chromium: {browser, url, close()}.
export async function startBrowser(site) {
  const { server, url } = await startServer(site, 0);
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
  return { browser, url, close: async () => { await browser.close(); server.close(); } };
}

// A new tab with the game started in it. The window is wider than the frame's aspect, so the
// frame has bars left and right; `touch` makes it a touch screen. page.problems collects the
// page's errors.
export async function openPage(browser, url, { query = '?seed=1', touch = false } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 800, hasTouch: touch });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.problems = problems;
  const t0 = Date.now();
  await page.goto(url + query);
  await waitForStart(page);
  page.loadMs = Date.now() - t0;
  return page;
}

export async function waitForStart(page) {
  await page.waitForFunction('window.zelvora && (zelvora.ready || zelvora.failed)', { timeout: 20000 });
  assert.equal(await page.evaluate('zelvora.failed'), null, 'the page did not start');
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Runs until the running screen is `name` with no transition left.
export async function waitForScene(page, name, seconds = 15) {
  await page.waitForFunction((n) => zelvora.scene() === n, { timeout: seconds * 1000, polling: 50 }, name);
}

// Clicks the middle of the k-th shown node showing `file`; returns its box (CSS pixels).
export async function clickNode(page, file, k = 1) {
  const box = await page.evaluate((f, i) => zelvora.nodeBox(f, i), file, k);
  assert.ok(box, `no shown node of ${file}`);
  await page.mouse.click(box.x + box.w / 2, box.y + box.h / 2);
  return box;
}

// The middle of a design box [left, bottom, width, height] in CSS pixels of the page.
export async function middleOf(page, box) {
  return page.evaluate((b) => zelvora.designToPage(b[0] + b[2] / 2, b[1] + b[3] / 2), box);
}

// The host's full-screen advertisement, if one is up, closed with its button; true if there was one.
export async function closeAdvert(page) {
  const host = await page.evaluate(() => zelvora.host());
  if (host.overlay !== 'interstitial') return false;
  const c = host.close;
  const at = await page.evaluate((x, y) => zelvora.viewToPage(x, y), c[0] + c[2] / 2, c[1] + c[3] / 2);
  await page.mouse.click(at.x, at.y);
  await page.waitForFunction(() => !zelvora.host().overlay, { timeout: 3000 });
  return true;
}

// From the title screen, its entrance over: play, skip the introduction, and on to the level map
// (through the loading screen and its advertisement, closed).
export async function playToLevelMap(page) {
  await clickNode(page, 'MS_Play_Button.png');
  await waitForScene(page, 'Video_View', 5);
  await sleep(300);
  await clickNode(page, 'Btn_skip.png');
  await waitForScene(page, 'Level_Screen', 20);
  await sleep(1200);
  await closeAdvert(page);
}

// The event log's records from index `from` on (zelvora.log.length marks a place).
export async function logSince(page, from) {
  return page.evaluate((n) => zelvora.log.slice(n), from);
}

// Frames the page ran in `seconds` of wall-clock time.
export async function framesIn(page, seconds) {
  const a = await page.evaluate('zelvora.frames');
  await sleep(seconds * 1000);
  return (await page.evaluate('zelvora.frames')) - a;
}
