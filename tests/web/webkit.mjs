// WebKit (WebKitGTK's MiniBrowser, Safari's engine) through its WebDriver, WebKitWebDriver
// from Debian's webkit2gtk-driver, on a private Xvfb: a session, and the few WebDriver
// commands the tests use, over plain HTTP.
import {spawn} from 'node:child_process';
import net from 'node:net';

import {setting} from './support.mjs';

// A port of the system's choosing, free when asked.
function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const {port} = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function until(what, test, timeout_ms) {
  const end = Date.now() + timeout_ms;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not within ${timeout_ms} ms`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export async function launchWebKit() {
  const processes = [];
  // The display is free when Xvfb keeps running on it.
  let display = null;
  for (let number = 90 + (process.pid % 50); !display; ++number) {
    const x = spawn(setting('MAZEWALK_XVFB'), [`:${number}`, '-screen', '0', '1280x1024x24',
                                               '-nolisten', 'tcp'], {stdio: 'ignore'});
    const exited = await Promise.race([new Promise((resolve) => x.on('exit', () => resolve(true))),
                                       new Promise((resolve) => setTimeout(() => resolve(false), 700))]);
    if (!exited) {
      processes.push(x);
      display = `:${number}`;
    }
  }
  const port = await freePort();
  const driver = spawn(setting('MAZEWALK_WEBKIT_DRIVER'), [`--port=${port}`],
                       {stdio: 'ignore', env: {...process.env, DISPLAY: display}});
  processes.push(driver);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, where, body) => {
    const response = await fetch(base + where, {
      method, headers: {'Content-Type': 'application/json'},
      body: body === undefined ? undefined : JSON.stringify(body)});
    const {value} = await response.json();
    if (!response.ok) throw new Error(`${method} ${where}: ${JSON.stringify(value)}`);
    return value;
  };
  await until('WebKitWebDriver', () => call('GET', '/status').catch(() => null), 10000);
  const {sessionId} = await call('POST', '/session', {capabilities: {alwaysMatch: {
    'webkitgtk:browserOptions': {binary: setting('MAZEWALK_MINIBROWSER'), args: ['--automation']},
  }}});
  const session = `/session/${sessionId}`;
  const browser = {
    open: (address) => call('POST', `${session}/url`, {url: address}),
    // The script's value: a function's body, its arguments as `arguments`.
    run: (script, ...args) => call('POST', `${session}/execute/sync`, {script, args}),
    until: (what, script, timeout_ms) => until(what, () => browser.run(script), timeout_ms),
    element: async (selector) => Object.values(await call('POST', `${session}/element`,
                                                          {using: 'css selector', value: selector}))[0],
    // A PNG of the element as the page shows it, as bytes.
    screenshot: async (selector) => Buffer.from(
        await call('GET', `${session}/element/${await browser.element(selector)}/screenshot`), 'base64'),
    // A key pressed and let go where the focus is, by the character WebDriver names it with.
    press: (key) => call('POST', `${session}/actions`, {actions: [{type: 'key', id: 'keys',
      actions: [{type: 'keyDown', value: key}, {type: 'keyUp', value: key}]}]}),
    close: async () => {
      await call('DELETE', session).catch(() => {});
      for (const child of processes.reverse()) child.kill();
    },
  };
  return browser;
}
