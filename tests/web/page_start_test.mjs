// The page's start in the system's Chromium: every way it can fail to start ends in the
// error state with words that say what to do, and the address's parameters are checked,
// a refused one noted on the page and its default used.
import assert from 'node:assert/strict';
import {after, before, test} from 'node:test';

import {launchChromium, openPage, serve, waitForState} from './browser.mjs';
import {setting} from './support.mjs';

const folder = setting('MAZEWALK_WEB_SITE');
let browser = null;
let site = null;

before(async () => {
  browser = await launchChromium();
  site = await serve(folder);
});
after(async () => {
  await browser?.close();
  site?.server.close();
});

// The page as a server that gets something wrong serves it, or as the address gives it.
const failures = [
  {what: 'opened as a file', address: `file://${folder}/index.html`,
   says: /opened as a file.*python3 -m http\.server/},
  {what: 'the .wasm with the wrong type',
   answer: (name) => (name === 'mazewalk.wasm' ? {type: 'application/octet-stream'} : {}),
   says: /"application\/octet-stream".*"application\/wasm"/},
  {what: 'a Content Security Policy without wasm-unsafe-eval',
   answer: (name) => (name === 'index.html'
     ? {headers: {'Content-Security-Policy': "default-src 'self'; script-src 'self'"}} : {}),
   says: /Content Security Policy.*'wasm-unsafe-eval'/},
  {what: 'the .wasm missing', answer: (name) => (name === 'mazewalk.wasm' ? {status: 404} : {}),
   says: /mazewalk\.wasm could not be fetched: the server answered 404/},
  {what: 'the fetch of the .wasm failing', abort: 'mazewalk.wasm',
   says: /mazewalk\.wasm could not be fetched \(.*\): check the connection/},
  {what: 'mazewalk.js missing', answer: (name) => (name === 'mazewalk.js' ? {status: 404} : {}),
   says: /mazewalk\.js did not load/},
  {what: 'no WebAssembly', script: () => { delete window.WebAssembly; },
   says: /no WebAssembly.*another browser/},
];

for (const failure of failures) {
  test(`a page that cannot start says so: ${failure.what}`, async () => {
    const server = failure.answer ? await serve(folder, failure.answer) : site;
    const page = await browser.newPage();
    if (failure.script) await page.evaluateOnNewDocument(failure.script);
    if (failure.abort) {
      await page.setRequestInterception(true);
      page.on('request', (request) => (request.url().endsWith(failure.abort) ? request.abort()
                                                                             : request.continue()));
    }
    await page.goto(failure.address || `${server.origin}/?maze=7`);
    await waitForState(page, 'error', 30000);
    const status = await page.evaluate(() => {
      const element = document.getElementById('status');
      const box = element.getBoundingClientRect();
      return {text: element.textContent, shown: box.height > 0 && box.width > 0};
    });
    assert.match(status.text, failure.says);
    assert.ok(status.shown);
    await page.close();
    if (server !== site) server.server.close();
  });
}

// What the page makes of its address: the run's options as the address afterwards shows
// them (the maze of its own choosing as a number), and the notes it shows.
const parameters = [
  {query: '?maze=7&pause=1e12', address: /^\?maze=7&pause=1000000000000$/, notes: []},
  {query: '?maze=7&pause=Infinity', address: /^\?maze=7&pause=Infinity$/, notes: []},
  {query: '?maze=7&pause=-3', address: /^\?maze=7$/, notes: [/pause=-3 is not/]},
  {query: '?maze=7&pause=abc', address: /^\?maze=7$/, notes: [/pause=abc is not/]},
  {query: '?maze=7&pause=', address: /^\?maze=7$/, notes: []},
  {query: '?maze=', address: /^\?maze=\d+$/, notes: []},
  {query: '?maze=3231', address: /^\?maze=\d+$/, notes: [/maze=3231 is not.*0 to 3230/]},
  {query: '?maze=-1', address: /^\?maze=\d+$/, notes: [/maze=-1 is not/]},
  {query: '?maze=1.5', address: /^\?maze=\d+$/, notes: [/maze=1\.5 is not/]},
  {query: '?maze=6452&speed=2', address: /^\?maze=6452&speed=2$/, notes: []},
  {query: '?maze=7&speed=NaN', address: /^\?maze=7$/, notes: [/speed=NaN is not a speed/]},
  {query: '?maze=7&speed=Infinity', address: /^\?maze=7$/, notes: [/speed=Infinity is not/]},
  {query: '?maze=7&speed=-3', address: /^\?maze=7$/, notes: [/speed=-3 is not/]},
  {query: '?maze=7&speed=abc', address: /^\?maze=7$/, notes: [/speed=abc is not/]},
  {query: '?maze=7&speed=0.05', address: /^\?maze=7$/, notes: [/speed=0\.05 is not/]},
  {query: '?maze=7&speed=max', address: /^\?speed=max$/, notes: [/maze=7 is not taken/]},
];

test('the address\'s parameters are checked, each refused one noted', async () => {
  for (const {query, address, notes} of parameters) {
    const {page, problems} = await openPage(browser, site.origin, query);
    await page.waitForFunction(() => window.mazewalk.frames > 0 && window.mazewalk.polls > 0,
                               {timeout: 30000});
    const seen = await page.evaluate(() => ({
      state: document.body.dataset.state,
      search: location.search,
      notes: window.mazewalk.notes,
      status: document.getElementById('status').textContent,
      speeds: [...document.getElementById('speed').options].map((option) => option.value),
    }));
    const where = `${query}: ${JSON.stringify(seen)}`;
    assert.equal(seen.state, 'running', where);
    assert.match(seen.search, address, where);
    assert.equal(seen.notes.length, notes.length, where);
    notes.forEach((note, i) => {
      assert.match(seen.notes[i], note, where);
      assert.ok(seen.status.includes(seen.notes[i]), where);
    });
    assert.deepEqual(seen.speeds, ['0.25', '0.5', '1', '2', '4', '10', 'max'], where);
    assert.deepEqual(problems, [], where);
    await page.close();
  }
});
