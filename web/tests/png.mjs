// Reads the 8-bit, non-interlaced RGB and RGBA PNGs a browser's screenshot is, for the web suite.
import fs from 'node:fs';
import zlib from 'node:zlib';

export class PNG {
  constructor(width, height, rgba) {
    this.width = width;
    this.height = height;
    this.rgba = rgba;
  }

  static read(file) {
    const buf = fs.readFileSync(file);
    if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error(`${file}: not a PNG`);
    let at = 8, width = 0, height = 0, type = 0;
    const idat = [];
    while (at < buf.length) {
      const len = buf.readUInt32BE(at);
      const kind = buf.toString('latin1', at + 4, at + 8);
      const data = buf.subarray(at + 8, at + 8 + len);
      if (kind === 'IHDR') {
        width = data.readUInt32BE(0);
        height = data.readUInt32BE(4);
        if (data[8] !== 8 || data[12] !== 0) throw new Error(`${file}: only 8-bit non-interlaced`);
        type = data[9];
      } else if (kind === 'IDAT') {
        idat.push(data);
      }
      at += 12 + len;
    }
    const channels = type === 6 ? 4 : type === 2 ? 3 : 0;
    if (!channels) throw new Error(`${file}: colour type ${type}`);
    const raw = zlib.inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const out = new Uint8Array(width * height * 4);
    let prev = new Uint8Array(stride), cur = new Uint8Array(stride);
    for (let y = 0; y < height; ++y) {
      const f = raw[y * (stride + 1)];
      const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      for (let i = 0; i < stride; ++i) {
        const a = i >= channels ? cur[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
        let v = line[i];
        if (f === 1) v += a;
        else if (f === 2) v += b;
        else if (f === 3) v += (a + b) >> 1;
        else if (f === 4) {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        cur[i] = v & 0xff;
      }
      for (let x = 0; x < width; ++x) {
        const o = (y * width + x) * 4;
        out[o] = cur[x * channels];
        out[o + 1] = cur[x * channels + 1];
        out[o + 2] = cur[x * channels + 2];
        out[o + 3] = channels === 4 ? cur[x * channels + 3] : 255;
      }
      [prev, cur] = [cur, prev];
    }
    return new PNG(width, height, out);
  }

  at(x, y) {
    x = Math.min(this.width - 1, Math.max(0, Math.round(x)));
    y = Math.min(this.height - 1, Math.max(0, Math.round(y)));
    const o = (y * this.width + x) * 4;
    return [this.rgba[o], this.rgba[o + 1], this.rgba[o + 2], this.rgba[o + 3]];
  }

  // Distinct colours among `samples` pixels spread over the picture.
  distinctColours(samples) {
    const seen = new Set();
    const n = this.width * this.height;
    for (let i = 0; i < samples; ++i) {
      const o = Math.floor((i * n) / samples) * 4;
      seen.add((this.rgba[o] << 16) | (this.rgba[o + 1] << 8) | this.rgba[o + 2]);
    }
    return seen.size;
  }
}
