// The page in WebKit (WebKitGTK's MiniBrowser, through WebDriver): at ?maze=2024&pause=12 its
// canvas holds the native run's capture of the maze pixel for pixel, and a key on the
// picture ends the run; the speed list is drawn in the page's colours, and the focus ring
// around the picture has room on every side.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {after, before, test} from 'node:test';

import {serve} from './browser.mjs';
import {firstDifference, readPng, runNative, setting, tempDir} from './support.mjs';
import {launchWebKit} from './webkit.mjs';

let site = null;
let browser = null;

before(async () => {
  site = await serve(setting('MAZEWALK_WEB_SITE'));
  browser = await launchWebKit();
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

const kCanvasPixels = `
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const pixels = [];
  for (let i = 0; i < data.length; i += 4) pixels.push(data[i] << 16 | data[i + 1] << 8 | data[i + 2]);
  return {width: canvas.width, height: canvas.height, pixels};`;

test('in WebKit the paused canvas is the native capture, and a key ends the run', async () => {
  const dir = tempDir('webkit-pause');
  const native = await runNative(['--display', 'none', '--clock', 'virtual', '--maze', '2024',
                                  '--press', '12'], dir);
  assert.equal(native.code, 0, native.err.toString());
  const capture = fs.readdirSync(dir).find((name) => name.endsWith('-0Dh.png'));
  const expected = readPng(fs.readFileSync(path.join(dir, capture)));

  await browser.open(`${site.origin}/?maze=2024&pause=12`);
  await browser.until('paused', 'return document.body.dataset.state === "paused"', 120000);
  assert.equal(firstDifference(await browser.run(kCanvasPixels), expected), null);

  await browser.run('document.getElementById("screen").focus()');
  await browser.press(' ');
  await browser.until('ended', 'return document.body.dataset.state === "ended"', 30000);
  assert.equal(await browser.run('return window.mazewalk.exitCode'), 0);
  fs.rmSync(dir, {recursive: true});
});

// WCAG's contrast ratio of two computed colours, rgb(r, g, b).
function contrast(first, second) {
  const luminance = (colour) => {
    const [r, g, b] = colour.match(/\d+/g).slice(0, 3).map((value) => {
      const c = Number(value) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [light, dark] = [luminance(first), luminance(second)].sort((a, b) => b - a);
  return (light + 0.05) / (dark + 0.05);
}

// WebKit draws a list of its own (light) unless its appearance is none; the page's colours
// then are what shows. (Its element screenshots come back black under Xvfb here, so the
// styles are read rather than the pixels.)
test('in WebKit the speed list is light text on a dark box, and the focus ring is whole', async () => {
  await browser.open(`${site.origin}/?maze=7&pause=1`);
  await browser.until('paused', 'return document.body.dataset.state === "paused"', 60000);
  const list = await browser.run(`
    const style = getComputedStyle(document.getElementById('speed'));
    return {appearance: style.webkitAppearance || style.appearance, colour: style.color,
            ground: style.backgroundColor};`);
  assert.equal(list.appearance, 'none', JSON.stringify(list));
  assert.ok(contrast(list.colour, list.ground) >= 7, JSON.stringify(list));

  // The ring, 3 pixels of #6af beyond the picture's edge, inside the stage on all four sides.
  await browser.run('document.getElementById("screen").focus()');
  const ring = await browser.run(`
    const screen = document.getElementById('screen').getBoundingClientRect();
    const stage = document.getElementById('stage').getBoundingClientRect();
    const style = getComputedStyle(document.getElementById('screen'));
    const reach = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
    return {style: style.outlineStyle, colour: style.outlineColor, reach,
            inside: screen.top - reach >= stage.top && screen.bottom + reach <= stage.bottom &&
                    screen.left - reach >= stage.left && screen.right + reach <= stage.right};`);
  assert.equal(ring.style, 'solid', JSON.stringify(ring));
  assert.equal(ring.colour, 'rgb(102, 170, 255)', JSON.stringify(ring));
  assert.ok(ring.inside, JSON.stringify(ring));
});
