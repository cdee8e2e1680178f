// What the web tests share: the programs and folders they are given, PNG pictures read
// back, runs of the native binary and of the module under node.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import zlib from 'node:zlib';

const here = path.dirname(fileURLToPath(import.meta.url));

// From the environment the test is run with (tests/web/CMakeLists.txt sets it).
export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set`);
  return value;
}

export function tempDir(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `mazewalk-${name}-`));
}

// A program's exit code and its output, as bytes.
export function run(program, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, {stdio: ['ignore', 'pipe', 'pipe']});
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (code, signal) => resolve({
      code: signal ? 128 + os.constants.signals[signal] : code,
      out: Buffer.concat(out),
      err: Buffer.concat(err),
    }));
  });
}

// A run of the native binary with these options, its captures and trace in dir.
export function runNative(args, dir) {
  fs.mkdirSync(dir, {recursive: true});
  return run(setting('MAZEWALK_BIN'),
             [...args, '--capture', dir, '--trace', path.join(dir, 'trace.jsonl')]);
}

// The same run of the WebAssembly module under node (run_in_node.cjs).
export function runInNode(args, dir) {
  return run(process.execPath, [path.join(here, 'run_in_node.cjs'), setting('MAZEWALK_WEB_SITE'),
                                dir, '--', ...args, '--capture', '/out',
                                '--trace', '/out/trace.jsonl']);
}

// A PNG's pixels as colours, 0xRRGGBB a pixel row by row: palette pictures of 1 to 8 bits
// a pixel and RGB(A) pictures of 8 bits a channel, with any row filters.
export function readPng(bytes) {
  let at = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
                colourType: body[9]};
    } else if (type === 'PLTE') {
      palette = [];
      for (let i = 0; i + 2 < body.length; i += 3) {
        palette.push(body[i] << 16 | body[i + 1] << 8 | body[i + 2]);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const {width, height, depth, colourType} = header;
  const channels = {3: 1, 2: 3, 6: 4}[colourType];
  const bitsPerPixel = depth * channels;
  const stride = Math.ceil(width * bitsPerPixel / 8);
  const step = Math.max(1, bitsPerPixel / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const value = raw[y * (stride + 1) + 1 + x];
      const left = x >= step ? rows[y * stride + x - step] : 0;
      const up = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const upLeft = x >= step && y > 0 ? rows[(y - 1) * stride + x - step] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      if (filter === 2) predicted = up;
      if (filter === 3) predicted = (left + up) >> 1;
      if (filter === 4) {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      rows[y * stride + x] = (value + predicted) & 0xFF;
    }
  }
  const pixels = new Uint32Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (colourType === 3) {
        const bit = x * depth;
        const byte = rows[y * stride + (bit >> 3)];
        pixels[y * width + x] = palette[(byte >> (8 - depth - (bit & 7))) & ((1 << depth) - 1)];
      } else {
        const i = y * stride + x * channels;
        pixels[y * width + x] = rows[i] << 16 | rows[i + 1] << 8 | rows[i + 2];
      }
    }
  }
  return {width, height, pixels};
}

// The first pixel where two pictures differ, or null when they are the same.
export function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  }
  for (let i = 0; i < a.pixels.length; ++i) {
    if (a.pixels[i] !== b.pixels[i]) {
      const hex = (v) => v.toString(16).padStart(6, '0');
      return `pixel (${i % a.width}, ${Math.floor(i / a.width)}): ` +
             `${hex(a.pixels[i])} against ${hex(b.pixels[i])}`;
    }
  }
  return null;
}
