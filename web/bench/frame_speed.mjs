// How fast the page draws, against the optimised native program on the same machine in the same
// run, on the title screen and the level map; and what the live page spends a frame on there.
//   node --no-experimental-fetch web/bench/frame_speed.mjs SITE NATIVE_ZELVORA PACK
// (bash scripts/web.sh bench). Prints the figures; exits 1 when the page takes more than twice
// the native program's time on either screen, or a screen runs under 54 frames a second.
//
// Both sides play the same seeded game to the screen (the native program headless, every frame
// drawn, fed its script line by line; the page with no banner, as headless has none), then run
// blocks of frames back to back, each frame a step of the game and its drawing: native and page
// blocks alternate, and the median block of each side is kept, so the moments the shared machine
// is busy elsewhere fall out.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { spawn } from 'node:child_process';
import { performance } from 'node:perf_hooks';
import {
  root, startBrowser, openPage, waitForScene, playToLevelMap, framesIn, sleep,
} from '../tests/page_helpers.mjs';

const site = path.resolve(process.argv[2] ?? path.join(root, 'build/web/site'));
const native = path.resolve(process.argv[3] ?? path.join(root, 'build/release/zelvora'));
const pack = path.resolve(process.argv[4] ?? path.join(root, 'build/dev/assets/pack'));
const BLOCK = 30;                                  // frames a block
const BLOCKS = Number(process.env.BLOCKS ?? 25);   // blocks a side and screen

// The native program, driven a line at a time (--script -): each line answers with a "done"
// record once it has run.
class NativeGame {
  constructor(dir) {
    this.proc = spawn(native, ['--headless', '--no-video', '--draw', '--assets', pack, '--script', '-',
      '--store', path.join(dir, 'store.txt')], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.buffer = '';
    this.waiting = null;
    this.proc.stdout.on('data', (d) => {
      this.buffer += d;
      let at;
      while ((at = this.buffer.indexOf('\n')) >= 0) {
        const line = this.buffer.slice(0, at);
        this.buffer = this.buffer.slice(at + 1);
        if (line.includes('"ev":"done"') && this.waiting) { const w = this.waiting; this.waiting = null; w(); }
        if (line.includes('"ev":"expect"') && line.includes('"ok":false')) this.failed = line;
      }
    });
  }
  send(line) {
    return new Promise((resolve) => { this.waiting = resolve; this.proc.stdin.write(line + '\n'); });
  }
  async play(script) {
    for (const line of script.split('\n').filter((l) => l)) await this.send(line);
    if (this.failed) throw new Error(`the native program went astray: ${this.failed}`);
  }
  async timeFrames(n) {
    const t0 = performance.now();
    await this.send(`wait ${n / 60}`);
    return performance.now() - t0;
  }
  close() { this.proc.stdin.end(); }
}

const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const f2 = (x) => x.toFixed(2);
let ok = true;

const wasm = fs.readFileSync(path.join(site, 'zelvora.wasm')), js = fs.readFileSync(path.join(site, 'zelvora.js'));
console.log(`module: zelvora.wasm ${wasm.length} bytes (${zlib.gzipSync(wasm, { level: 9 }).length} gzipped), ` +
  `zelvora.js ${js.length} bytes (${zlib.gzipSync(js, { level: 9 }).length} gzipped)`);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zelvora-bench-'));
const nativeGame = new NativeGame(dir);
const { browser, url, close } = await startBrowser(site);
const page = await openPage(browser, url, { query: '?seed=1&banner=0' });

// Each side's blocks on the screen reached, alternating; ms a frame.
async function compare(name) {
  const n = [], w = [];
  for (let i = 0; i < BLOCKS; ++i) {
    n.push((await nativeGame.timeFrames(BLOCK)) / BLOCK);
    w.push((await page.evaluate((k) => zelvora.timeFrames(k), BLOCK)) / BLOCK);
  }
  const a = median(n), b = median(w), met = b <= 2 * a;
  ok &&= met;
  console.log(`  ${name}: native ${f2(a)}, page ${f2(b)}: ${f2(b / a)}x ${met ? '(within 2x)' : '(MORE THAN 2x)'}`);
}

console.log(`a frame drawn, the game's step and its drawing (ms; the median of ${BLOCKS} blocks of ${BLOCK} frames):`);
await nativeGame.play('wait 3\nexpect scene Main_Screen\n');
await waitForScene(page, 'Main_Screen');
await sleep(3000);
await compare('title screen');
// The live page: its animation frames, and their parts.
const live = async (name) => {
  await page.evaluate(() => { for (const k of Object.keys(zelvora.frameParts)) zelvora.frameParts[k].length = 0; zelvora.frameMs.length = 0; });
  const fps = (await framesIn(page, 3)) / 3;
  const p = await page.evaluate(() => ({ all: zelvora.frameMs, ...zelvora.frameParts }));
  const met = fps >= 54;
  ok &&= met;
  return `${fps.toFixed(1)} fps${met ? '' : ' (UNDER 54)'}; the frame ${f2(median(p.all))}: game and drawing ` +
    `${f2(median(p.game))}, the picture to the canvas ${f2(median(p.picture))}, the host and videos ${f2(median(p.host))}`;
};
const liveTitle = await live('title screen');

await nativeGame.play('tap 663 512\nwait 1.5\ntap-node Btn_skip.png\nwait 7\nexpect scene Level_Screen\nwait 1\n');
await playToLevelMap(page);
await sleep(1000);
await compare('level map');
const liveMap = await live('level map');
console.log('the live page (ms a frame, median):');
console.log(`  title screen: ${liveTitle}`);
console.log(`  level map: ${liveMap}`);

nativeGame.close();
await page.close();
await close();
fs.rmSync(dir, { recursive: true, force: true });
process.exit(ok ? 0 : 1);
