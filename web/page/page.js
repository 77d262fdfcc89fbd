// The page's half of the web platform: loads the module and the first screen's files behind a
// progress bar, steps the game on animation frames, puts its frames on the canvas letterboxed in
// the window, draws the simulated host on top, turns pointer and key events into the game's
// touches, back key and typing, plays sound (WebAudio) and the story videos (<video>), and keeps
// the store in local storage. window.zelvora is the test hook.
'use strict';
(function () {
  const W = 768, H = 1024;
  const STEP = 1000 / 60;
  const STORE_KEY = 'zelvora.store';
  const STORE_FILE = '/store/store.txt';

  const canvas = document.getElementById('frame');
  // Not opaque: where the story video plays the frame is transparent, over the <video> element.
  const ctx = canvas.getContext('2d');
  const clip = document.getElementById('clip');
  const typingBox = document.getElementById('typing');
  const loading = document.getElementById('loading');
  const fill = document.getElementById('fill');
  const words = document.getElementById('words');

  let m = null;          // the module
  let mount = '';        // where the module's file system has the pack
  let running = false;   // the game is started and stepped
  let place = { x: 0, y: 0, w: W, h: H };  // the frame's rectangle in CSS pixels
  const LOG_KEPT = 20000;  // records of the event log the hook keeps, the newest
  const hook = {
    ready: false, failed: null, seed: null, frames: 0, firstScreenMs: 0, loadedAhead: 0,
    videoEvents: [], links: [], storeProblems: [],
    // Milliseconds of each of the last 600 animation frames that ran the game: all of it, and its
    // parts (the game's frames with the drawing, the picture put on the canvas, the host drawn
    // over it and the videos followed).
    frameMs: [], frameParts: { game: [], picture: [], host: [] },
    sound: { effects: 0, music: 0, unplayable: 0 },  // sounds the browser started, files it could not
    // The running game's event log (as the native program prints it, one object a record),
    // from its start; a new game (zelvora.run, a reload) starts a new one.
    log: [],
  };

  // A file of the pack's index (a path under its mount) as an address of the server.
  const urlOfRel = (rel) => 'assets/' + rel.split('/').map(encodeURIComponent).join('/');

  // ---- Loading -------------------------------------------------------------------------------

  function failed(why) {
    hook.failed = String(why);
    loading.classList.add('failed');
    loading.style.display = 'flex';
    words.textContent = 'The game could not start: ' + why;
    console.error('zelvora:', why);
  }

  async function fetchAhead(files, total, done) {
    const got = {};
    let bytes = 0, next = 0;
    async function worker() {
      while (next < files.length) {
        const rel = files[next++];
        const res = await fetch(urlOfRel(rel));
        if (!res.ok) throw new Error(rel + ': HTTP ' + res.status);
        got[rel] = new Uint8Array(await res.arrayBuffer());
        bytes += got[rel].length;
        done(bytes / Math.max(1, total));
      }
    }
    await Promise.all(Array.from({ length: 6 }, worker));
    return got;
  }

  async function load() {
    const t0 = performance.now();
    const [index, first] = await Promise.all([
      fetch('index.json').then((r) => r.json()),
      fetch('first.json').then((r) => r.json()),
    ]);
    mount = index.mount;
    // The module counts for a third of the bar, the first screen's files for the rest.
    let moduleShare = 0, filesShare = 0;
    const show = () => { fill.style.width = Math.round(100 * (moduleShare / 3 + (2 * filesShare) / 3)) + '%'; };
    const moduleReady = createZelvora({
      zelIndex: index,
      zelBase: 'assets/',
      print: (t) => console.log(t),
      printErr: (t) => console.warn(t),
      onLink: (url) => hook.links.push(url),
      onKeyboard: (open) => { if (open) typingBox.focus(); else typingBox.blur(); },
      zelAudio: audio,
    }).then((mod) => { moduleShare = 1; show(); return mod; });
    const ahead = await fetchAhead(first.files, first.bytes, (f) => { filesShare = f; show(); });
    m = await moduleReady;
    Object.assign(m.zelFetched, ahead);
    hook.loadedAhead = first.files.length;
    startGame();
    hook.firstScreenMs = performance.now() - t0;
    loading.style.display = 'none';
    hook.ready = true;
    requestAnimationFrame(tick);
  }

  // ---- The store in local storage --------------------------------------------------------------

  // The store's file holds bytes; local storage holds strings, one byte a character here.
  const bytesToText = (b) => { let s = ''; for (let i = 0; i < b.length; i += 4096) s += String.fromCharCode.apply(null, b.subarray(i, i + 4096)); return s; };
  const textToBytes = (s) => { const b = new Uint8Array(s.length); for (let i = 0; i < s.length; ++i) b[i] = s.charCodeAt(i) & 0xff; return b; };

  function storage() {
    try { return window.localStorage || null; } catch (e) { return null; }
  }
  let storeSeen = 0;  // the file's modification time last mirrored

  // Puts local storage's copy where the store reads it. No local storage (switched off, a
  // private window that refuses it): the store runs in memory, as with a file it cannot use.
  function storeIn() {
    const ls = storage();
    m.FS.mkdirTree('/store');
    for (const name of m.FS.readdir('/store')) if (name !== '.' && name !== '..') m.FS.unlink('/store/' + name);
    storeSeen = 0;
    if (!ls) { hook.storeProblems.push('no local storage: progress lasts as long as the page'); return ''; }
    const saved = ls.getItem(STORE_KEY);
    if (saved !== null) m.FS.writeFile(STORE_FILE, textToBytes(saved));
    return STORE_FILE;
  }

  // After the store opened: a value it set aside as corrupt is kept under a name of its own, as
  // the file is; then every write of the store's file is copied out.
  function storeOut() {
    const ls = storage();
    if (!ls) return;
    let names;
    try { names = m.FS.readdir('/store'); } catch (e) { return; }
    for (const name of names) {
      if (!name.startsWith('store.txt.corrupt-')) continue;
      let n = 1;
      while (ls.getItem(STORE_KEY + '.corrupt-' + n) !== null) n++;
      const text = bytesToText(m.FS.readFile('/store/' + name));
      try {
        ls.setItem(STORE_KEY + '.corrupt-' + n, text);
        ls.removeItem(STORE_KEY);
      } catch (e) { hook.storeProblems.push('cannot keep the corrupt value: ' + e.message); }
      m.FS.unlink('/store/' + name);
      console.warn('zelvora: the saved progress could not be read; it is kept as ' + STORE_KEY + '.corrupt-' + n);
    }
    let st;
    try { st = m.FS.stat(STORE_FILE); } catch (e) { return; }
    const t = st.mtime.getTime();
    if (t === storeSeen) return;
    storeSeen = t;
    try {
      ls.setItem(STORE_KEY, bytesToText(m.FS.readFile(STORE_FILE)));
    } catch (e) {
      // Full: the progress stays in the page until a later write fits, as with a full disk.
      hook.storeProblems.push('local storage refused the progress: ' + e.message);
    }
  }

  // ---- Starting and stepping ---------------------------------------------------------------------

  function startGame() {
    const params = new URLSearchParams(location.search);
    const seed = params.has('seed') ? Number(params.get('seed')) : -1;
    const banner = params.has('banner') ? Number(params.get('banner')) : 100;
    const file = storeIn();
    hook.log = [];
    hook.seed = m.ccall('zw_start', 'number', ['number', 'number', 'number', 'number', 'string'], [W, H, banner, seed, file]);
    takeLog();
    storeOut();
    running = true;
    next = null;
  }

  let next = null;  // when the next 1/60 s frame is due, in animation-frame time
  function tick(now) {
    if (!running) return;
    if (next === null) next = now;
    // Frames come at the display's rate; the game's frames are 1/60 s of game time each, never
    // ahead of real time (a frame may be due up to a millisecond early, for a display whose
    // frames come a hair under 1/60 s apart), caught up on after a slow frame, and after a long
    // stall (the tab was in the background) not raced through.
    let due = 0;
    if (now >= next - 1) {
      due = Math.floor((now - next + 1) / STEP) + 1;
      if (due > 4) { due = 1; next = now; }
      next += due * STEP;
    }
    if (due > 0) {
      const t0 = performance.now();
      const quit = m.ccall('zw_frames', 'number', ['number'], [due]);
      hook.frames += due;
      const t1 = performance.now();
      const t2 = draw();
      const t3 = performance.now();
      keep(hook.frameMs, t3 - t0);
      keep(hook.frameParts.game, t1 - t0);
      keep(hook.frameParts.picture, t2 - t1);
      keep(hook.frameParts.host, t3 - t2);
      takeLog();
      storeOut();
      if (quit) { quitGame(); return; }
    }
    requestAnimationFrame(tick);
  }

  const keep = (list, v) => { list.push(v); if (list.length > 600) list.shift(); };

  function takeLog() {
    const text = m.ccall('zw_events', 'string', [], []);
    if (!text) return;
    for (const line of text.split('\n')) if (line) hook.log.push(JSON.parse(line));
    if (hook.log.length > LOG_KEPT) hook.log.splice(0, hook.log.length - LOG_KEPT);
  }

  function quitGame() {
    running = false;
    m.ccall('zw_stop', null, [], []);
    audio.stopAllEffects();
    audio.stopMusic();
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, W, H);
    loading.style.display = 'flex';
    fill.parentElement.style.display = 'none';
    words.textContent = 'Goodbye! Reload the page to play again.';
  }

  // ---- The picture ---------------------------------------------------------------------------

  function fit() {
    const ww = window.innerWidth, wh = window.innerHeight;
    const s = Math.min(ww / W, wh / H);
    const w = Math.max(1, Math.round(W * s)), h = Math.max(1, Math.round(H * s));
    place = { x: Math.floor((ww - w) / 2), y: Math.floor((wh - h) / 2), w, h };
    Object.assign(canvas.style, { left: place.x + 'px', top: place.y + 'px', width: w + 'px', height: h + 'px' });
  }
  window.addEventListener('resize', fit);
  fit();

  // The frame goes from the module's memory to the canvas in one copy: an ImageData over the
  // module's own bytes (no copy), put on the canvas. Returns when the picture was put.
  function draw() {
    const ptr = m.ccall('zw_pixels', 'number', [], []);
    if (ptr) {
      const w = m.ccall('zw_frame_width', 'number', [], []), h = m.ccall('zw_frame_height', 'number', [], []);
      if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
      ctx.putImageData(new ImageData(new Uint8ClampedArray(m.HEAPU8.buffer, ptr, w * h * 4), w, h), 0, 0);
    }
    const put = performance.now();
    drawHost(JSON.parse(m.ccall('zw_host', 'string', [], [])));
    followVideos(JSON.parse(m.ccall('zw_videos', 'string', [], [])));
    return put;
  }

  // The simulated host as the desktop window draws it.
  const INK = '#282834', WHITE = '#fff', AD_BACK = '#f8f6ec', AD_EDGE = '#c49628';
  function drawHost(v) {
    const u = (d) => Math.max(1, Math.round(d * W / 768));
    const cx = W / 2;
    const box = (r, c) => { ctx.fillStyle = c; ctx.fillRect(r[0], r[1], r[2], r[3]); };
    const outline = (r, c, t) => { box([r[0], r[1], r[2], t], c); box([r[0], r[1] + r[3] - t, r[2], t], c); box([r[0], r[1], t, r[3]], c); box([r[0] + r[2] - t, r[1], t, r[3]], c); };
    const write = (s, px, c, x, y, maxW) => {
      ctx.font = px + 'px "DejaVu Sans", sans-serif';
      ctx.textAlign = 'center';
      ctx.textBaseline = 'top';
      ctx.fillStyle = c;
      if (maxW && ctx.measureText(s).width > maxW) {
        const fitted = Math.max(1, Math.floor(px * maxW / ctx.measureText(s).width));
        y += (px - fitted) / 2;
        ctx.font = fitted + 'px "DejaVu Sans", sans-serif';
      }
      ctx.fillText(s, x, y);
    };
    if (v.banner) {
      const b = v.banner;
      box(b, AD_BACK);
      box([b[0], b[1], b[2], u(3)], AD_EDGE);
      const px = Math.min(Math.max(Math.floor(b[3] * 2 / 5), 8), u(34));
      write('Ad  \u00b7  banner ' + b[3] + ' px', px, INK, cx, b[1] + (b[3] - px * 6 / 5) / 2);
    }
    if (v.rectangle) {
      const b = v.rectangle;
      box(b, AD_BACK);
      outline(b, AD_EDGE, u(3));
      write('Ad', u(40), INK, b[0] + b[2] / 2, b[1] + b[3] / 2 - u(48));
      write('rectangle banner', u(24), INK, b[0] + b[2] / 2, b[1] + b[3] / 2 + u(6));
    }
    let bottom = H - (v.banner ? v.banner[3] : 0) - u(40);
    for (let i = (v.notices || []).length - 1; i >= 0; --i) {
      const h = u(64), r = [u(40), bottom - h, W - u(80), h];
      box(r, 'rgba(20,20,28,0.84)');
      write(v.notices[i], u(24), WHITE, cx, r[1] + (h - u(29)) / 2, r[2] - u(24));
      bottom -= h + u(12);
    }
    if (v.overlay === 'interstitial') {
      box([0, 0, W, H], '#1c223e');
      write('Advertisement', u(64), WHITE, cx, H / 2 - u(90));
      write('a full-screen advertisement from the host', u(26), '#c8cee6', cx, H / 2 + u(10));
      box(v.close, WHITE);
      write('\u2715', Math.floor(v.close[3] * 3 / 5), INK, v.close[0] + v.close[2] / 2, v.close[1] + v.close[3] / 6);
    } else if (v.overlay === 'reward') {
      box([0, 0, W, H], '#123e30');
      write('Rewarded video', u(56), WHITE, cx, H / 2 - u(170));
      const left = v.secondsLeft;
      write(String(left), u(150), '#ffc428', cx, H / 2 - u(90));
      write('reward in ' + left + (left === 1 ? ' second' : ' seconds'), u(28), WHITE, cx, H / 2 + u(90));
      const done = Math.min(1, Math.max(0, 1 - left / v.rewardSeconds));
      const bar = [u(120), H / 2 + u(150), W - u(240), u(16)];
      box(bar, 'rgba(255,255,255,0.27)');
      box([bar[0], bar[1], Math.floor(bar[2] * done), bar[3]], '#ffc428');
    } else if (v.overlay === 'exit') {
      box([0, 0, W, H], 'rgba(0,0,0,0.59)');
      const d = v.dialog;
      box(d, WHITE);
      write('Exit the game?', u(40), INK, cx, d[1] + u(40));
      for (const [b, label] of [[v.no, 'No'], [v.yes, 'Yes']]) {
        box(b, '#e8ecf4');
        outline(b, '#7882a0', u(2));
        write(label, u(34), INK, b[0] + b[2] / 2, b[1] + (b[3] - u(41)) / 2);
      }
    }
  }

  // ---- Story videos ------------------------------------------------------------------------------

  // The game's player keeps the playhead on the engine's frames (so a run plays the same on every
  // machine); the <video> element over its rectangle shows the clip and follows it.
  let clipFile = '';
  for (const ev of ['playing', 'pause', 'ended', 'error']) {
    clip.addEventListener(ev, () => hook.videoEvents.push({ file: clipFile, event: ev, at: clip.currentTime }));
  }
  function urlOf(path) {
    return path && path.startsWith(mount + '/') ? urlOfRel(path.substring(mount.length + 1)) : '';
  }
  function followVideos(list) {
    const v = list.find((p) => p.state === 'playing' || p.state === 'paused');
    if (!v || !urlOf(v.path)) {
      if (clip.style.display !== 'none') { clip.pause(); clip.style.display = 'none'; }
      return;
    }
    const url = urlOf(v.path);
    if (clipFile !== v.file) {
      clipFile = v.file;
      clip.src = url;
    }
    const sx = place.w / W, sy = place.h / H;
    Object.assign(clip.style, {
      display: 'block', left: place.x + v.box[0] * sx + 'px', top: place.y + v.box[1] * sy + 'px',
      width: v.box[2] * sx + 'px', height: v.box[3] * sy + 'px',
    });
    if (Math.abs(clip.currentTime - v.time) > 0.5 && clip.readyState >= 1) clip.currentTime = v.time;
    if (v.state === 'playing' && clip.paused && !clip.ended) {
      clip.muted = audio.effectsMuted();
      clip.play().catch(() => { clip.muted = true; clip.play().catch(() => {}); });
    } else if (v.state === 'paused' && !clip.paused) {
      clip.pause();
    }
  }

  // ---- Sound ---------------------------------------------------------------------------------

  const audio = (function () {
    let ac = null, effectsGain = null, musicGain = null;
    const buffers = new Map();   // address → Promise of a decoded buffer (null: cannot be played)
    const effects = new Map();   // id → {source} (source null while its buffer is on its way)
    let music = null, musicWanted = null;
    let effectsVolume = 1, musicVolume = 1;
    function context() {
      if (ac) return ac;
      const AC = window.AudioContext || window.webkitAudioContext;
      if (!AC) return null;
      ac = new AC();
      effectsGain = ac.createGain();
      musicGain = ac.createGain();
      effectsGain.gain.value = effectsVolume;
      musicGain.gain.value = musicVolume;
      effectsGain.connect(ac.destination);
      musicGain.connect(ac.destination);
      return ac;
    }
    function buffer(url) {
      if (!buffers.has(url)) {
        buffers.set(url, fetch(url).then((r) => r.arrayBuffer()).then((b) => context().decodeAudioData(b))
          .catch((e) => { hook.sound.unplayable++; console.warn('zelvora: cannot play ' + url + ': ' + e); return null; }));
      }
      return buffers.get(url);
    }
    function start(buf, loop, into, gain) {
      const src = ac.createBufferSource();
      src.buffer = buf;
      src.loop = loop;
      let out = into;
      if (gain !== 1) { const g = ac.createGain(); g.gain.value = gain; g.connect(into); out = g; }
      src.connect(out);
      src.start();
      return src;
    }
    // Browsers keep sound off until the page is touched.
    const wake = () => { if (context() && ac.state === 'suspended' && !paused) ac.resume(); };
    window.addEventListener('pointerdown', wake, true);
    window.addEventListener('keydown', wake, true);
    let paused = false;
    return {
      playEffect(id, path, loop, gain) {
        const url = urlOf(path);
        if (!url || !context()) return;
        const entry = { source: null };
        effects.set(id, entry);
        buffer(url).then((buf) => {
          if (!buf || effects.get(id) !== entry) return;
          entry.source = start(buf, loop, effectsGain, gain);
          hook.sound.effects++;
          entry.source.onended = () => { if (effects.get(id) === entry) effects.delete(id); };
        });
      },
      stopEffect(id) {
        const e = effects.get(id);
        effects.delete(id);
        if (e && e.source) try { e.source.stop(); } catch (err) { /* already over */ }
      },
      stopAllEffects() { for (const id of [...effects.keys()]) this.stopEffect(id); },
      setEffectsVolume(v) { effectsVolume = v; if (effectsGain) effectsGain.gain.value = v; },
      effectsMuted() { return effectsVolume <= 0; },
      playMusic(path, loop) {
        this.stopMusic();
        const url = urlOf(path);
        if (!url || !context()) return;
        const wanted = musicWanted = {};
        buffer(url).then((buf) => {
          if (!buf || musicWanted !== wanted) return;
          music = start(buf, loop, musicGain, 1);
          hook.sound.music++;
        });
      },
      stopMusic() {
        musicWanted = null;
        if (music) try { music.stop(); } catch (err) { /* already over */ }
        music = null;
      },
      setMusicVolume(v) { musicVolume = v; if (musicGain) musicGain.gain.value = v; },
      setPaused(p) { paused = p; if (ac) (p ? ac.suspend() : ac.resume()); },
    };
  })();

  // ---- Input ---------------------------------------------------------------------------------

  // CSS pixels of the window to view pixels of the frame; a point over a bar is clamped to the
  // frame's nearest edge, as a finger sliding off the glass is still at its edge.
  function toView(e) {
    const x = (e.clientX - place.x) * W / place.w, y = (e.clientY - place.y) * H / place.h;
    return [Math.min(Math.max(x, 0), W), Math.min(Math.max(y, 0), H)];
  }
  // Every finger on the glass is a pointer of its own, and a touch of the game's: the game's
  // touch ids are never reused, and each touch is labelled with the lowest finger number not
  // down (0..9; the mouse is finger 0), as the event log names fingers.
  const FINGERS = 10;
  const touches = new Map();  // pointer id → {id: the game's touch id, finger}
  let nextTouch = 1;
  const touch = (phase, t, x, y) => m.ccall('zw_touch', null, ['number', 'number', 'number', 'number', 'number'], [phase, t.id, t.finger, x, y]);
  canvas.addEventListener('pointerdown', (e) => {
    if (!running || (e.pointerType === 'mouse' && e.button !== 0)) return;
    e.preventDefault();
    if (touches.has(e.pointerId)) return;
    const down = new Set([...touches.values()].map((t) => t.finger));
    let finger = 0;
    while (down.has(finger)) finger++;
    if (finger >= FINGERS) return;
    canvas.setPointerCapture(e.pointerId);
    const t = { id: nextTouch++, finger };
    touches.set(e.pointerId, t);
    const [x, y] = toView(e);
    touch(0, t, x, y);
  });
  canvas.addEventListener('pointermove', (e) => {
    const t = touches.get(e.pointerId);
    if (!running || t === undefined) return;
    const [x, y] = toView(e);
    touch(1, t, x, y);
  });
  for (const [type, phase] of [['pointerup', 2], ['pointercancel', 3]]) {
    canvas.addEventListener(type, (e) => {
      const t = touches.get(e.pointerId);
      if (t === undefined) return;
      touches.delete(e.pointerId);
      if (!running) return;
      const [x, y] = toView(e);
      touch(phase, t, x, y);
    });
  }
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());

  let backDown = false;
  window.addEventListener('keydown', (e) => {
    if (!running) return;
    const typing = m.ccall('zw_typing', 'number', [], []);
    if (typing) {
      if (e.key === 'Backspace') { m.ccall('zw_type', 'number', ['number', 'string'], [1, '']); e.preventDefault(); }
      else if (e.key === 'Escape' || e.key === 'Enter') { if (!e.repeat) m.ccall('zw_type', 'number', ['number', 'string'], [2, '']); e.preventDefault(); }
      return;
    }
    if ((e.key === 'Escape' || e.key === 'Backspace') && !e.repeat && !backDown) {
      backDown = true;
      m.ccall('zw_back', null, ['number'], [1]);
      e.preventDefault();
    }
  });
  window.addEventListener('keyup', (e) => {
    if ((e.key === 'Escape' || e.key === 'Backspace') && backDown) {
      backDown = false;
      if (running) m.ccall('zw_back', null, ['number'], [0]);
    }
  });
  // Typed text arrives through a hidden field, which also brings up a touch screen's keyboard.
  typingBox.addEventListener('input', () => {
    const text = typingBox.value;
    typingBox.value = '';
    if (running && text) m.ccall('zw_type', 'number', ['number', 'string'], [0, text]);
  });
  typingBox.addEventListener('blur', () => {
    if (running && m.ccall('zw_typing', 'number', [], [])) m.ccall('zw_type', 'number', ['number', 'string'], [2, '']);
  });

  document.addEventListener('visibilitychange', () => {
    if (!running) return;
    for (const [, t] of touches) touch(3, t, 0, 0);
    touches.clear();
    m.ccall('zw_visibility', null, ['number'], [document.hidden ? 0 : 1]);
    next = null;  // time in the background is not owed to the game
  });

  // ---- The test hook -------------------------------------------------------------------------

  window.zelvora = Object.assign(hook, {
    scene: () => (m && running ? m.ccall('zw_scene', 'string', [], []) : ''),
    // A design point (768 × 1024, origin bottom left) in CSS pixels of the page.
    designToPage(x, y) {
      const [vx, vy] = m.ccall('zw_design_to_view', 'string', ['number', 'number'], [x, y]).split(',').map(Number);
      return { x: place.x + vx * place.w / W, y: place.y + vy * place.h / H };
    },
    // What the simulated host shows (rectangles in view pixels of the frame), and a view pixel in
    // CSS pixels of the page.
    host: () => JSON.parse(m.ccall('zw_host', 'string', [], [])),
    viewToPage: (x, y) => ({ x: place.x + x * place.w / W, y: place.y + y * place.h / H }),
    // The on-screen box of the k-th shown node showing `file`, in CSS pixels; null when none.
    nodeBox(file, k = 1) {
      const b = JSON.parse(m.ccall('zw_node_box', 'string', ['string', 'number'], [file, k]));
      if (!b) return null;
      return { x: place.x + b[0] * place.w / W, y: place.y + b[1] * place.h / H, w: b[2] * place.w / W, h: b[3] * place.h / H };
    },
    // The running scene's tree, parents before children, as the driver's `tree` line logs it:
    // {id, parent, class, file, box (design coordinates), text, shown, ...} a node.
    tree: () => m.ccall('zw_tree', 'string', [], []).split('\n').filter((l) => l).map((l) => JSON.parse(l)),
    // The store as the game holds it, and local storage's copy of it.
    gameStore: () => JSON.parse(m.ccall('zw_store', 'string', [], [])),
    store: () => { const ls = storage(); return ls ? ls.getItem(STORE_KEY) : null; },
    // Plays a driver script as `zelvora --headless --script FILE --store NEW_FILE` does (with
    // --draw when {draw: true}) and resolves to {status, log, ms}; the page's game stops
    // meanwhile and starts again afterwards.
    run(script, options = {}) {
      running = false;
      const file = '/tmp/zelvora-run-store.txt';
      try { m.FS.unlink(file); } catch (e) { /* none */ }
      const t0 = performance.now();
      const status = m.ccall('zw_run', 'number', ['string', 'string', 'number'], [script, file, options.draw ? 1 : 0]);
      const ms = performance.now() - t0;
      const log = m.ccall('zw_answer', 'string', [], []);
      startGame();
      requestAnimationFrame(tick);
      return Promise.resolve({ status, log, ms });
    },
    opened: () => (m ? m.zelOpened.slice() : []),
    // A file of the module's own file system (a run's `shot`, say) as base64, null when none.
    file(path) {
      let bytes;
      try { bytes = m.FS.readFile(path); } catch (e) { return null; }
      return btoa(bytesToText(bytes));
    },
    // For measuring: runs `n` of the game's frames at once, each drawn (not put on the canvas),
    // and returns the milliseconds they took. The game's clock runs ahead of the page's meanwhile.
    timeFrames(n) {
      const t0 = performance.now();
      for (let i = 0; i < n; ++i) m.ccall('zw_frames', 'number', ['number'], [1]);
      const ms = performance.now() - t0;
      hook.frames += n;
      return ms;
    },
  });

  load().catch(failed);
})();
