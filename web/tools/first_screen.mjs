// Prints the files the game opens up to its title screen standing (its entrance played), as
// JSON {files: [path, ...], bytes}: the page fetches them behind its progress bar before it
// starts the game, and every later file when the game opens it.
//   node --no-experimental-fetch first_screen.mjs SITE
import fs from 'node:fs';
import path from 'node:path';
import { loadModule } from './load_module.mjs';

const site = process.argv[2];
const m = await loadModule(site);
m.FS.mkdirTree('/store');
m.ccall('zw_start', 'number', ['number', 'number', 'number', 'number', 'string'], [768, 1024, 0, 1, '']);
const scene = () => m.ccall('zw_scene', 'string', [], []);
let frames = 0;
while (scene() !== 'Main_Screen' && frames < 60 * 30) {
  m.ccall('zw_frames', 'number', ['number'], [1]);
  frames++;
}
if (scene() !== 'Main_Screen') {
  console.error(`first_screen: the title screen never came (${scene()} after ${frames} frames)`);
  process.exit(1);
}
// Its entrance and the first loops of its fireworks.
m.ccall('zw_frames', 'number', ['number'], [60 * 3]);
const files = [...new Set(m.zelOpened)];
const index = JSON.parse(fs.readFileSync(path.join(site, 'index.json'), 'utf8'));
const sizes = new Map(index.files);
const bytes = files.reduce((n, f) => n + (sizes.get(f) || 0), 0);
process.stdout.write(JSON.stringify({ files, bytes }) + '\n');
process.exit(0);
