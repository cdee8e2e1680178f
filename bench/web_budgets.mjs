// The WebAssembly build's budgets: the size of everything the page loads, its first frame
// in Chromium, its speed in node and in Chromium against the native binary's (a virtual run,
// and the key polls a wall second at --speed max on the real clock), and the processor time
// of the whole browser at speed 1 against a blank page's and the native program's in a
// terminal. One figure a line, tab-separated as bench/run.sh reads them (name, value, unit,
// target).
//   node bench/web_budgets.mjs   (with MAZEWALK_BIN, MAZEWALK_WEB_SITE, MAZEWALK_NODE_MODULES
//                                 and MAZEWALK_CHROMIUM set, as bench/web_budgets.sh does)
import {spawn} from 'node:child_process';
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
figure('page: .wasm + .js gzipped', (size / 1000).toFixed(1), 'KB', '-');
// Everything the page loads: its fonts are in the .wasm, its icon in the HTML.
const loaded = ['index.html', 'page.css', 'page.js', 'mazewalk.js', 'mazewalk.wasm'];
figure('page: everything it loads, gzipped', (loaded.reduce((sum, name) => sum + gzipped(name), 0) /
                                              1000).toFixed(1), 'KB', 'at most 120 KB');

// Key polls a wall second at --speed max on the real clock: from a run's trace natively and
// in node, from the page's own count in Chromium.
const kMaxSeconds = 5;
const kMaxRun = ['--display', 'none', '--clock', 'real', '--speed', 'max', '--press',
                 String(kMaxSeconds)];
async function pollsAtMax(program, args, traceIn, traceOut) {
  const result = await run(program, [...args, '--trace', traceIn]);
  if (result.code !== 0) throw new Error(`${program} failed: ${result.err}`);
  return JSON.parse(fs.readFileSync(traceOut, 'utf8').trim().split('\n').pop()).polls /
         kMaxSeconds;
}

// The processor time (user and system) of a process and all its descendants, in seconds.
function treeCpu_s(root) {
  const parents = new Map();
  const times = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      times.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let ticks = 0;
  for (const [pid, time] of times) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === root) {
        ticks += time;
        break;
      }
    }
  }
  return ticks / 100;  // USER_HZ
}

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

  // The page at speed=max: its key polls over kMaxSeconds of a run already going.
  const maxPage = await browser.newPage();
  await maxPage.goto(`${origin}/?speed=max`, {waitUntil: 'load'});
  await maxPage.waitForFunction(() => window.mazewalk.polls > 0);
  const pagePolls = await maxPage.evaluate(async (seconds) => {
    const start = [performance.now(), window.mazewalk.polls];
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    return (window.mazewalk.polls - start[1]) / ((performance.now() - start[0]) / 1000);
  }, kMaxSeconds);
  await maxPage.close();
  const maxDir = tempDir('bench-max');
  const nativePolls = await pollsAtMax(setting('MAZEWALK_BIN'), kMaxRun,
                                       path.join(maxDir, 't.jsonl'), path.join(maxDir, 't.jsonl'));
  const nodePolls = await pollsAtMax(process.execPath, [runner, site, maxDir, '--', ...kMaxRun],
                                     '/out/t.jsonl', path.join(maxDir, 't.jsonl'));
  fs.rmSync(maxDir, {recursive: true});
  figure('native: key polls a wall second at --speed max --clock real',
         (nativePolls / 1e6).toFixed(2), 'M/s', '-');
  figure('page in node at max: ratio to native', (nodePolls / nativePolls).toFixed(2), '',
         'at least 0.7');
  figure('page in Chromium at speed=max: ratio to native', (pagePolls / nativePolls).toFixed(2),
         '', 'at least 0.7');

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
         '-');
} finally {
  await browser.close();
  server.close();
}

// The whole browser's processor time at speed 1 over kCpuSeconds, less a blank page's in a
// browser of its own, against the native program drawing the same run in a terminal (a
// pseudo-terminal of 100x30 cells under script(1), which reads it and throws it away).
const kCpuSeconds = 20;
async function browserCpu_s(address) {
  const {server: cpuServer, origin: cpuOrigin} = await serve(site);
  const cpuBrowser = await launchChromium();
  try {
    const page = await cpuBrowser.newPage();
    await page.goto(address ? `${cpuOrigin}/${address}` : 'about:blank');
    if (address) await page.waitForFunction(() => window.mazewalk.frames > 0);
    const pid = cpuBrowser.process().pid;
    const before = treeCpu_s(pid);
    await new Promise((resolve) => setTimeout(resolve, kCpuSeconds * 1000));
    return treeCpu_s(pid) - before;
  } finally {
    await cpuBrowser.close();
    cpuServer.close();
  }
}
const blank_s = await browserCpu_s(null);
const page_s = await browserCpu_s('?maze=2024');
const terminal = spawn('script', ['-qfec', `stty rows 30 cols 100; ${setting('MAZEWALK_BIN')} ` +
                                  `--maze 2024 --display terminal --press ${kCpuSeconds + 2}`,
                                  '/dev/null'],
                       {stdio: ['pipe', 'ignore', 'ignore'], env: {...process.env, TERM: 'xterm-256color'}});
await new Promise((resolve) => setTimeout(resolve, 1000));
const terminalBefore = treeCpu_s(terminal.pid);
await new Promise((resolve) => setTimeout(resolve, kCpuSeconds * 1000));
const terminal_s = treeCpu_s(terminal.pid) - terminalBefore;
await new Promise((resolve) => terminal.on('close', resolve));
figure(`page at speed 1: the browser's processor time over ${kCpuSeconds} s, less a blank page's`,
       `${(page_s - blank_s).toFixed(2)} (${page_s.toFixed(2)} - ${blank_s.toFixed(2)})`, 's', '-');
figure(`native at --speed 1 in a 100x30 terminal over ${kCpuSeconds} s`, terminal_s.toFixed(2), 's',
       '-');
figure('page at speed 1: processor time against native\'s', ((page_s - blank_s) / terminal_s).toFixed(1),
       'times', 'at most 3');
