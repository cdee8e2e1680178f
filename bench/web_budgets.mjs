// The WebAssembly build's budgets: its size, its first frame in Chromium, and its speed in
// node and in Chromium against the native binary's. One figure a line, tab-separated as
// bench/run.sh reads them (name, value, unit, target).
//   node bench/web_budgets.mjs   (with MAZEWALK_BIN, MAZEWALK_WEB_SITE, MAZEWALK_NODE_MODULES
//                                 and MAZEWALK_CHROMIUM set, as bench/web_budgets.sh does)
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

import {launchChromium, serve} from '../tests/web/browser.mjs';
import {run, setting, tempDir} from '../tests/web/support.mjs';

const kRounds = 5;
const site = setting('MAZEWALK_WEB_SITE');
// The same run everywhere: a minute of emulated time at 100 times the pace, about 15
// million steps, with no display.
const kRun = ['--display', 'none', '--clock', 'virtual', '--speed', '100', '--press', '60'];

function figure(name, value, unit, target) {
  console.log(`${name}\t${value}\t${unit}\t${target}`);
}

async function best(measure) {
  let least = Infinity;
  for (let round = 0; round < kRounds; ++round) least = Math.min(least, await measure());
  return least;
}

async function timed(program, args) {
  const start = process.hrtime.bigint();
  const result = await run(program, args);
  if (result.code !== 0) throw new Error(`${program} failed: ${result.err}`);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const gzipped = (name) =>
  zlib.gzipSync(fs.readFileSync(path.join(site, name)), {level: 9}).length;
const size = gzipped('mazewalk.wasm') + gzipped('mazewalk.js');
const raw = fs.statSync(path.join(site, 'mazewalk.wasm')).size +
            fs.statSync(path.join(site, 'mazewalk.js')).size;
figure('page: .wasm + .js', (raw / 1000).toFixed(0), 'KB', '-');
figure('page: .wasm + .js gzipped', (size / 1000).toFixed(1), 'KB', 'at most 150 KB');

// The steps of the run, from the trace's last poll count.
const traceDir = tempDir('bench-web');
await run(setting('MAZEWALK_BIN'), [...kRun, '--trace', path.join(traceDir, 't.jsonl')]);
const exit = fs.readFileSync(path.join(traceDir, 't.jsonl'), 'utf8').trim().split('\n').pop();
const steps = JSON.parse(exit).polls;
fs.rmSync(traceDir, {recursive: true});

const native_s = await best(() => timed(setting('MAZEWALK_BIN'), kRun));
const runner = path.join(path.dirname(new URL(import.meta.url).pathname), '..', 'tests', 'web',
                         'run_in_node.cjs');
const out = tempDir('bench-node');
const node_s = await best(() => timed(process.execPath, [runner, site, out, '--', ...kRun]));
fs.rmSync(out, {recursive: true});

const {server, origin} = await serve(site);
const browser = await launchChromium();
try {
  const firstFrames = [];
  for (let round = 0; round < kRounds; ++round) {
    const page = await browser.newPage();
    await page.goto(`${origin}/?maze=2024`, {waitUntil: 'load'});
    await page.waitForFunction(() => window.mazewalk.firstFrame_ms !== null);
    firstFrames.push(await page.evaluate(() => {
      const load = performance.getEntriesByType('navigation')[0].loadEventStart;
      return {navigation: window.mazewalk.firstFrame_ms, load: window.mazewalk.firstFrame_ms - load};
    }));
    await page.close();
  }
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  figure('page: first frame after the page loads (localhost, median)',
         median(firstFrames.map((f) => f.load)).toFixed(0), 'ms', 'at most 100 ms');
  figure('page: first frame after navigation starts (median)',
         median(firstFrames.map((f) => f.navigation)).toFixed(0), 'ms', '-');

  // The module on a page of its own, the same run as in node.
  const page = await browser.newPage();
  await page.goto(`${origin}/page.css`);
  await page.addScriptTag({url: `${origin}/mazewalk.js`});
  const chromium_s = await best(() => page.evaluate(async (args) => {
    const wasm = await (await fetch('mazewalk.wasm')).arrayBuffer();
    const start = performance.now();
    await new Promise((resolve) => createMazewalk({arguments: args, wasmBinary: wasm,
                                                   print() {}, printErr() {}, onExit: resolve}));
    return (performance.now() - start) / 1000;
  }, kRun));
  await page.close();

  const rate = (seconds) => (steps / seconds / 1e6).toFixed(2);
  figure('native: steps/s, 60 s virtual at --speed 100', rate(native_s), 'M steps/s', '-');
  figure('page in node: steps/s', rate(node_s), 'M steps/s', '-');
  figure('page in node: ratio to native', (native_s / node_s).toFixed(2), '', 'at least 0.3');
  figure('page in Chromium: steps/s', rate(chromium_s), 'M steps/s', '-');
  figure('page in Chromium: ratio to native', (native_s / chromium_s).toFixed(2), '',
         'at least 0.3');
} finally {
  await browser.close();
  server.close();
}
