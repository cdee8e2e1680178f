// The page in the system's Chromium: at ?maze=2024&pause=12 its canvas holds the native
// run's capture of the maze at the key pressed at 12 s, pixel for pixel; a key on the
// picture then ends the run on the text screen; the picture is 4:3 at any size of the
// page; Alt+Enter asks for full screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, openPage as open, serve, stateOf as state, waitForState} from './browser.mjs';
import {firstDifference, readPng, runNative, setting, tempDir} from './support.mjs';

let site = null;
let browser = null;

before(async () => {
  site = await serve(setting('MAZEWALK_WEB_SITE'));
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

// The canvas's own pixels, 0xRRGGBB a pixel.
async function canvasPicture(page) {
  const {width, height, rgba} = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return {width: canvas.width, height: canvas.height, rgba: Array.from(data)};
  });
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i) {
    pixels[i] = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
  }
  return {width, height, pixels};
}

const openPage = (query, viewport) => open(browser, site.origin, query, viewport);

test('paused at 12 s the canvas is the native capture; a key then ends the run', async () => {
  const dir = tempDir('page-pause');
  const native = await runNative(['--display', 'none', '--clock', 'virtual', '--maze', '2024',
                                  '--press', '12'], dir);
  assert.equal(native.code, 0, native.err.toString());
  const capture = fs.readdirSync(dir).find((name) => name.endsWith('-0Dh.png'));
  const expected = readPng(fs.readFileSync(path.join(dir, capture)));

  const {page, problems} = await openPage('?maze=2024&pause=12');
  await waitForState(page, 'paused', 120000);
  const pausedAt = await page.evaluate(() => window.mazewalk.pausedAt);
  assert.ok(pausedAt >= 12 && pausedAt < 12.01, `paused at ${pausedAt} s`);
  // The run's own count, as the native trace has it at the poll that reads the key.
  const key = fs.readFileSync(path.join(dir, 'trace.jsonl'), 'utf8').trim().split('\n')
                  .map((line) => JSON.parse(line)).find((event) => event.event === 'key');
  assert.deepEqual(await page.evaluate(() => [window.mazewalk.emulated_s, window.mazewalk.polls]),
                   [key.t, key.polls]);
  assert.equal(firstDifference(await canvasPicture(page), expected), null);

  // The screenshot button saves the same picture, a PNG of the PC's own 320x200.
  const saved = path.join(dir, 'saved');
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: saved});
  await page.click('#screenshot');
  let shot = null;
  for (let i = 0; i < 100 && !shot; ++i) {
    await new Promise((resolve) => setTimeout(resolve, 100));
    shot = fs.existsSync(saved) && fs.readdirSync(saved).find((name) => name.endsWith('.png'));
  }
  assert.ok(shot, 'a PNG saved');
  assert.match(shot, /^mazewalk-maze-2024-12\.\d{3}s\.png$/);
  const picture = readPng(fs.readFileSync(path.join(saved, shot)));
  assert.deepEqual([picture.width, picture.height], [320, 200]);
  assert.equal(firstDifference(picture, expected), null, 'the saved PNG');

  await page.focus('#screen');
  await page.keyboard.press('Space');
  await page.waitForFunction(() => document.body.dataset.state === 'ended', {timeout: 30000});
  assert.equal(await page.evaluate(() => window.mazewalk.exitCode), 0);
  const end = await canvasPicture(page);
  assert.deepEqual([end.width, end.height], [640, 400], 'the 80x25 text screen');
  assert.deepEqual(problems, []);
  await page.close();
  fs.rmSync(dir, {recursive: true});
});

test('the picture is 4:3 in whole device pixels, however the page is shaped', async () => {
  for (const viewport of [{width: 1024, height: 768, deviceScaleFactor: 1},
                          {width: 700, height: 900, deviceScaleFactor: 2},
                          {width: 1500, height: 500, deviceScaleFactor: 1.5}]) {
    const {page, problems} = await openPage('?maze=7', viewport);
    await page.waitForFunction(() => window.mazewalk.frames > 0, {timeout: 30000});
    const box = await page.evaluate(() => {
      const rect = document.getElementById('screen').getBoundingClientRect();
      const stage = document.getElementById('stage');
      // The stage's room inside its padding, which is kept for the focus ring.
      const style = getComputedStyle(stage);
      const room = stage.getBoundingClientRect();
      const roomWidth = room.width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      const roomHeight = room.height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
      return {width: rect.width * devicePixelRatio, height: rect.height * devicePixelRatio,
              roomWidth: roomWidth * devicePixelRatio, roomHeight: roomHeight * devicePixelRatio,
              rendering: getComputedStyle(document.getElementById('screen')).imageRendering};
    });
    const where = JSON.stringify(viewport);
    // Within layout's rounding, a 64th of a CSS pixel.
    assert.ok(Math.abs(box.width * 3 - box.height * 4) < 0.2, `${where}: ${JSON.stringify(box)}`);
    assert.ok(box.width <= box.roomWidth + 0.01 && box.height <= box.roomHeight + 0.01, where);
    assert.ok(box.width > box.roomWidth - 4 || box.height > box.roomHeight - 3,
              `${where}: as large as the page allows: ${JSON.stringify(box)}`);
    assert.equal(box.rendering, 'pixelated');
    assert.deepEqual(problems, []);
    await page.close();
  }
});

test('Alt+Enter on the picture asks for full screen, and the PC does not get the key', async () => {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.fullScreenAsked = [];
    Element.prototype.requestFullscreen = function () {
      window.fullScreenAsked.push(this.id);
      return Promise.resolve();
    };
  });
  await page.goto(`${site.origin}/?maze=7`);
  await page.waitForFunction(() => window.mazewalk.frames > 0, {timeout: 30000});
  await page.focus('#screen');
  await page.keyboard.down('Alt');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Alt');
  assert.deepEqual(await page.evaluate(() => window.fullScreenAsked), ['stage']);
  // Alt alone is no PC key either: the run goes on.
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await state(page), 'running');
  await page.close();
});

// The emulated seconds and the key polls so far, as the page reads them of its run.
const progress = (page) => page.evaluate(() => ({emulated_s: window.mazewalk.emulated_s,
                                                 polls: window.mazewalk.polls,
                                                 exitCode: window.mazewalk.exitCode}));

async function runsOn(page) {
  const before = await progress(page);
  await page.waitForFunction((polls) => window.mazewalk.polls > polls, {timeout: 10000},
                             before.polls);
  const after = await progress(page);
  assert.ok(after.emulated_s > before.emulated_s, JSON.stringify([before, after]));
  assert.equal(await state(page), 'running');
}

test('keys go to the PC only from the picture; the browser keeps its shortcuts', async () => {
  const {page, problems} = await openPage('?maze=7');
  await page.waitForFunction(() => window.mazewalk.frames > 0, {timeout: 30000});
  await page.evaluate(() => {
    window.keptByBrowser = [];
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey && !event.code.startsWith('Control')) window.keptByBrowser.push(event.code + ':' + event.defaultPrevented);
    });
  });
  await page.focus('#screen');
  for (const code of ['Minus', 'KeyL', 'KeyF']) {
    await page.keyboard.down('Control');
    await page.keyboard.press(code);
    await page.keyboard.up('Control');
  }
  assert.deepEqual(await page.evaluate(() => window.keptByBrowser),
                   ['Minus:false', 'KeyL:false', 'KeyF:false']);
  await runsOn(page);

  // The arrows on the speed list go through its speeds; the run goes on until Enter.
  const address = await page.evaluate(() => location.search);
  await page.focus('#speed');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await runsOn(page);
  assert.equal(await page.evaluate(() => location.search), address);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => new URLSearchParams(location.search).get('speed') !== null,
                             {timeout: 10000});
  const speed = await page.evaluate(() => document.getElementById('speed').value);
  assert.notEqual(speed, '1');
  assert.equal(await page.evaluate(() => new URLSearchParams(location.search).get('speed')), speed);
  // Paused with the button, the run stands still, whatever timer it was waiting for.
  await page.click('#pause');
  assert.equal(await state(page), 'paused');
  const still = await progress(page);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.deepEqual(await progress(page), still);
  await page.click('#pause');
  await runsOn(page);
  // Typing in the maze field is not for the PC either.
  await page.focus('#maze');
  await page.keyboard.type('12');
  await runsOn(page);
  assert.deepEqual(problems, []);
  await page.close();
});

test('the address follows the maze shown, and the link in it starts the same maze', async () => {
  const {page, problems} = await openPage('?maze=7');
  await page.waitForFunction(() => window.mazewalk.frames > 0, {timeout: 30000});
  assert.equal(await page.evaluate(() => location.search), '?maze=7');
  for (let round = 0; round < 2; ++round) {
    await page.click('#new-maze');
    await page.waitForFunction(() => window.mazewalk.frames > 0, {timeout: 30000});
    const shown = await page.evaluate(() => ({
      search: location.search,
      field: document.getElementById('maze').value,
      link: document.getElementById('share').getAttribute('href'),
      largest: Number(document.getElementById('maze').max),
    }));
    assert.match(shown.search, /^\?maze=\d+$/);
    assert.equal(shown.search, `?maze=${shown.field}`);
    assert.equal(shown.link, shown.search);
    assert.ok(Number(shown.field) <= shown.largest && shown.largest === 3230, JSON.stringify(shown));
  }
  assert.deepEqual(problems, []);
  await page.close();
});

test('on a phone a tap ends the run and the end screen starts another', async () => {
  const phone = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
  const {page, problems} = await openPage('?maze=7', phone);
  await page.waitForFunction(() => window.mazewalk.frames > 0, {timeout: 30000});
  await page.tap('#screen');
  await waitForState(page, 'ended', 30000);
  assert.equal(await page.evaluate(() => window.mazewalk.exitCode), 0);
  const again = await page.evaluate(() => {
    const box = document.getElementById('again').getBoundingClientRect();
    return {width: box.width, height: box.height, top: box.top, bottom: box.bottom,
            inside: box.top >= 0 && box.bottom <= innerHeight && box.left >= 0 &&
                    box.right <= innerWidth};
  });
  assert.ok(again.width >= 44 && again.height >= 44 && again.inside, JSON.stringify(again));
  await page.tap('#again');
  await page.waitForFunction(() => document.body.dataset.state === 'running' &&
                                   window.mazewalk.frames > 0 && window.mazewalk.polls > 0,
                             {timeout: 30000});
  // The link to the maze shown goes to the phone's share sheet.
  await page.evaluate(() => {
    window.shared = [];
    navigator.share = (data) => {
      window.shared.push(data.url);
      return Promise.resolve();
    };
  });
  await page.tap('#copy-link');
  const shared = await page.evaluate(() => [window.shared, location.href]);
  assert.deepEqual(shared[0], [shared[1]]);
  assert.match(shared[1], /\?maze=\d+$/);
  // The PC's keys on their own buttons: Esc ends this run too.
  await page.tap('#keys [data-code="Escape"]');
  await waitForState(page, 'ended', 30000);
  assert.deepEqual(problems, []);
  await page.close();
});
