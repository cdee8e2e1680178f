// The page in the system's Chromium: at ?maze=2024&pause=12 its canvas holds the native
// run's capture of the maze at the key pressed at 12 s, pixel for pixel; a key on the
// picture then ends the run on the text screen; the picture is 4:3 at any size of the
// page; Alt+Enter asks for full screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {launchChromium, serve} from './browser.mjs';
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

async function openPage(query, viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  page.on('request', (request) => {
    if (!request.url().startsWith(site.origin)) problems.push(`from elsewhere: ${request.url()}`);
  });
  await page.goto(`${site.origin}/${query}`);
  return {page, problems};
}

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

const state = (page) => page.evaluate(() => document.body.dataset.state);

test('paused at 12 s the canvas is the native capture; a key then ends the run', async () => {
  const dir = tempDir('page-pause');
  const native = await runNative(['--display', 'none', '--clock', 'virtual', '--maze', '2024',
                                  '--press', '12'], dir);
  assert.equal(native.code, 0, native.err.toString());
  const capture = fs.readdirSync(dir).find((name) => name.endsWith('-0Dh.png'));
  const expected = readPng(fs.readFileSync(path.join(dir, capture)));

  const {page, problems} = await openPage('?maze=2024&pause=12');
  await page.waitForFunction(() => document.body.dataset.state === 'paused', {timeout: 120000});
  const pausedAt = await page.evaluate(() => window.mazewalk.pausedAt);
  assert.ok(pausedAt >= 12 && pausedAt < 12.01, `paused at ${pausedAt} s`);
  assert.equal(firstDifference(await canvasPicture(page), expected), null);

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
      const stage = document.getElementById('stage').getBoundingClientRect();
      return {width: rect.width * devicePixelRatio, height: rect.height * devicePixelRatio,
              roomWidth: stage.width * devicePixelRatio, roomHeight: stage.height * devicePixelRatio,
              rendering: getComputedStyle(document.getElementById('screen')).imageRendering};
    });
    const where = JSON.stringify(viewport);
    assert.ok(Math.abs(box.width * 3 - box.height * 4) < 0.01, `${where}: ${JSON.stringify(box)}`);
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
