// The page served from the build's site folder on localhost and opened in the system's
// Chromium through puppeteer-core (from tests/web/package-lock.json; it never downloads a
// browser of its own).
import fs from 'node:fs';
import http from 'node:http';
import {createRequire} from 'node:module';
import path from 'node:path';

import {setting, tempDir} from './support.mjs';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
};

// A static server of the folder on 127.0.0.1, at a port of the system's choosing. serve's
// `answer(name)` may change what a file gets: {status} alone, or {type} and more headers.
export async function serve(folder, answer = () => ({})) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(folder, name === '/' ? 'index.html' : path.normalize(name));
    const changed = answer(path.basename(file));
    if (changed.status || !file.startsWith(folder) || !fs.existsSync(file) ||
        fs.statSync(file).isDirectory()) {
      response.writeHead(changed.status || 404).end();
      return;
    }
    response.writeHead(200, {'Content-Type': changed.type || kTypes[path.extname(file)] ||
                                             'application/octet-stream',
                             'Cache-Control': 'no-store', ...changed.headers});
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {server, origin: `http://127.0.0.1:${server.address().port}`};
}

export async function launchChromium() {
  const require = createRequire(path.join(setting('MAZEWALK_NODE_MODULES'), 'index.js'));
  const puppeteer = require('puppeteer-core');
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                `--user-data-dir=${tempDir('chromium')}`];
  // Chromium's sandbox cannot start as root; as anyone else it stays on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: setting('MAZEWALK_CHROMIUM'),
    headless: false,  // --headless is among the arguments, as given
    args,
    defaultViewport: {width: 1024, height: 768, deviceScaleFactor: 1},
  });
}

// A new page at the site's address with this query, what goes wrong on it collected: its
// errors, failed requests and any request to elsewhere.
export async function openPage(browser, origin, query, viewport) {
  const page = await browser.newPage();
  if (viewport) await page.setViewport(viewport);
  const problems = [];
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('requestfailed', (request) => problems.push(`failed: ${request.url()}`));
  page.on('request', (request) => {
    if (!request.url().startsWith(origin)) problems.push(`from elsewhere: ${request.url()}`);
  });
  await page.goto(`${origin}/${query}`);
  return {page, problems};
}

export const stateOf = (page) => page.evaluate(() => document.body.dataset.state);

export function waitForState(page, state, timeout = 60000) {
  return page.waitForFunction((wanted) => document.body.dataset.state === wanted, {timeout},
                              state);
}
