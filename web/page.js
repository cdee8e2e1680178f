// The page around the WebAssembly build: it starts a run of mazewalk with the options the
// address and the controls give (--display web), draws the parts of its frames that changed
// on the canvas, feeds it keys and taps, and gives it its turns (Module.mazewalkPage, used by
// platform/host/web/). When the page cannot start, it says why and what to do.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  // Desynchronized: the canvas goes to the screen without the compositor's pass over the page,
  // which in a browser drawing in software costs more than the frames themselves.
  const context = canvas.getContext('2d', {alpha: false, desynchronized: true});
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const mazeField = document.getElementById('maze');
  const speedField = document.getElementById('speed');
  const pauseButton = document.getElementById('pause');
  const againButton = document.getElementById('again');
  const share = document.getElementById('share');

  // What the tests and the benchmark read; notes are the address's refused parameters.
  const watch = {firstFrame_ms: null, frames: 0, pausedAt: null, exitCode: null, emulated_s: 0,
                 polls: 0, notes: []};
  window.mazewalk = watch;

  // The body's data-state: loading, running, paused, ended or error.
  function setState(state, text) {
    document.body.dataset.state = state;
    if (text !== undefined) status.textContent = text;
  }

  // A failure to start, in words: what happened and what to do.
  class LoadError extends Error {}
  const kServeOverHttp = 'Serve the folder over HTTP, for example with "python3 -m http.server" ' +
                         'run in it, and open http://localhost:8000/ instead.';
  let cspRefused = false;
  document.addEventListener('securitypolicyviolation', (event) => {
    if (/eval/.test(event.blockedURI) || /eval/.test(event.sample || '')) cspRefused = true;
  });
  const kCspText = 'The page\'s Content Security Policy does not let it run WebAssembly: its ' +
                   'script-src needs \'wasm-unsafe-eval\' (or \'unsafe-eval\'). Change the policy ' +
                   'the server sends, or serve the folder as it is, for example with ' +
                   '"python3 -m http.server".';

  function fail(error) {
    if (run) run.page.alive = false;
    const text = error instanceof LoadError ? error.message
                                            : 'mazewalk could not start: ' + String(error && error.message || error) +
                                              '. Reload the page to try again.';
    setState('error', text);
  }

  // The module compiled once, for every run, or the reason it cannot be.
  async function compile() {
    if (location.protocol === 'file:') {
      throw new LoadError('This page was opened as a file, and a browser does not let a page ' +
                          'from a file load its WebAssembly. ' + kServeOverHttp);
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      throw new LoadError('This browser has no WebAssembly, or it is turned off, and mazewalk ' +
                          'runs on it: turn it on (in some browsers it goes with JavaScript ' +
                          'optimisations) or use another browser.');
    }
    if (typeof createMazewalk !== 'function') {
      throw new LoadError('mazewalk.js did not load or did not run: check that it is on the ' +
                          'server beside index.html, sent as text/javascript, and reload. ' +
                          kServeOverHttp);
    }
    let response;
    try {
      response = await fetch('mazewalk.wasm');
    } catch (error) {
      throw new LoadError('mazewalk.wasm could not be fetched (' + error.message + '): check the ' +
                          'connection to the server and reload the page.');
    }
    if (!response.ok) {
      throw new LoadError('mazewalk.wasm could not be fetched: the server answered ' +
                          response.status + ' ' + response.statusText + '. Check that it is on the ' +
                          'server beside index.html, and reload.');
    }
    const type = (response.headers.get('Content-Type') || '').split(';')[0].trim().toLowerCase();
    if (type !== 'application/wasm') {
      throw new LoadError('The server sends mazewalk.wasm as "' + (type || 'no type') + '", where ' +
                          'a browser runs only "application/wasm": set that type for .wasm files ' +
                          'on the server, or serve the folder with "python3 -m http.server".');
    }
    try {
      return WebAssembly.compileStreaming ? await WebAssembly.compileStreaming(response)
                                          : await WebAssembly.compile(await response.arrayBuffer());
    } catch (error) {
      if (cspRefused || /Content.Security|unsafe-eval|CSP/i.test(String(error))) {
        throw new LoadError(kCspText);
      }
      throw new LoadError('mazewalk.wasm is not a module this browser can run (' + error.message +
                          '): reload the page, or use a newer browser.');
    }
  }

  function instantiator(wasm) {
    return (imports, receive) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm), fail);
      return {};
    };
  }

  // A module of its own that never runs: the largest maze number at a speed, from the same
  // code as the command line's check (0 for a speed it does not take).
  let ask = null;
  function largestMaze(speed) {
    return speed === 'max' ? 0 : ask._mazewalk_largest_maze(Number(speed));
  }

  // The picture as large as the stage allows at 4:3, in whole device pixels, inside the
  // stage's padding (the room for the focus ring).
  function fitPicture() {
    const ratio = window.devicePixelRatio || 1;
    const style = getComputedStyle(stage);
    const room = stage.getBoundingClientRect();
    const width = room.width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const height = room.height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    const unit = Math.max(1, Math.min(Math.floor(width * ratio / 4), Math.floor(height * ratio / 3)));
    canvas.style.width = (4 * unit / ratio) + 'px';
    canvas.style.height = (3 * unit / ratio) + 'px';
  }
  window.addEventListener('resize', fitPicture);
  document.addEventListener('fullscreenchange', fitPicture);

  function switchFullScreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // The options of the next run: maze (null: of its own choosing), speed ('max' or a
  // factor), pause (emulated seconds, or null).
  const options = {maze: null, speed: '1', pause: null};

  // The address's parameters, each checked: a refused one gets a note, and its default.
  function readAddress() {
    const params = new URLSearchParams(location.search);
    const notes = [];
    const given = (name) => (params.has(name) ? params.get(name).trim() : null);
    const speed = given('speed');
    if (speed !== null && speed !== '') {
      if (speed === 'max') {
        options.speed = 'max';
      } else if (/^[0-9.eE+]+$/.test(speed) && largestMaze(speed) > 0) {
        options.speed = String(Number(speed));
      } else {
        notes.push('speed=' + speed + ' is not a speed (a factor from 0.1 to 1000, or max): 1× is used.');
      }
    }
    const maze = given('maze');
    if (maze !== null && maze !== '') {
      const largest = largestMaze(options.speed);
      if (options.speed === 'max') {
        notes.push('maze=' + maze + ' is not taken as fast as it goes, where the maze is chance.');
      } else if (/^[0-9]+$/.test(maze) && Number(maze) <= largest) {
        options.maze = String(Number(maze));
      } else {
        notes.push('maze=' + maze + ' is not a maze number at this speed (0 to ' + largest +
                   '): a maze of its own choosing is shown.');
      }
    }
    const pause = given('pause');
    if (pause !== null && pause !== '') {
      const seconds = Number(pause);
      if (seconds >= 0) {
        options.pause = seconds;  // Infinity too: a pause that never comes
      } else {
        notes.push('pause=' + pause + ' is not a second of emulated time (0 or more): no pause.');
      }
    }
    watch.notes = notes;
  }

  // The run in progress: one instance of the module at a time, a new one for each run.
  let run = null;
  let compiled = null;

  function readRun(page) {
    if (!page.module) return;
    watch.emulated_s = page.module._mazewalk_emulated_s();
    watch.polls = page.module._mazewalk_polls();
  }

  // The run's side of the page: its turns, frames and keys.
  function makePage() {
    const page = {
      alive: true,
      paused: false,
      module: null,
      keys: [],
      waiting: null,  // the turn the run waits for
      timer: null,
      pauseAt: options.pause,
      // Back after wait_ms, at the page's next task for 0; not while paused or hidden. The
      // run stands still until then: what it has done so far is read now.
      turn(wait_ms) {
        readRun(page);
        return new Promise((resolve) => {
          page.waiting = resolve;
          page.wait_ms = wait_ms;
          page.schedule();
        });
      },
      schedule() {
        if (!page.waiting || page.paused || document.hidden) return;
        clearTimeout(page.timer);
        if (page.wait_ms > 0) {
          page.timer = setTimeout(page.release, page.wait_ms);
        } else {
          nextTask(page.release);
        }
      },
      release() {
        clearTimeout(page.timer);
        if (page.paused || document.hidden) return;  // schedule() comes again on resume
        const resolve = page.waiting;
        page.waiting = null;
        if (!resolve || !page.alive) return;
        resolve();
      },
      draw(rgba, x, y, w, h, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
        context.putImageData(new ImageData(pixels, w, h), x, y);
        watch.frames += 1;
        readRun(page);
        if (watch.firstFrame_ms === null) watch.firstFrame_ms = performance.now();
      },
      takeKey() { return page.keys.shift() || null; },
      dropKeys() { page.keys.length = 0; },
      pause(seconds) {
        watch.pausedAt = seconds;
        readRun(page);
        setPaused(true, 'Paused at ' + seconds.toFixed(3) + ' s of emulated time.');
      },
      ended(text) {
        if (text) status.textContent = text.trim();
      },
    };
    return page;
  }

  // A task of its own, sooner than a timer: the page draws and takes its events between.
  const channel = new MessageChannel();
  const queued = [];
  channel.port1.onmessage = () => queued.shift()();
  function nextTask(callback) {
    queued.push(callback);
    channel.port2.postMessage(null);
  }

  document.addEventListener('visibilitychange', () => { if (run) run.page.schedule(); });

  function setPaused(paused, text) {
    if (!run) return;
    run.page.paused = paused;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    setState(paused ? 'paused' : 'running', text || describe());
    if (!paused) run.page.schedule();
  }

  function describe() {
    const speed = options.speed === 'max' ? 'as fast as it goes' : 'speed ' + options.speed + '×';
    return [...watch.notes,
            (options.maze !== null ? 'Maze ' + options.maze : 'A maze') + ', ' + speed +
                '. Press a key on the picture, or tap it, to end the run.'].join(' ');
  }

  function commandLine() {
    const args = ['--display', 'web', '--speed', options.speed];
    if (options.maze !== null) args.push('--maze', options.maze);
    return args;
  }

  // The controls and the address as the run's options: the address is the maze shown.
  function showOptions() {
    mazeField.value = options.maze !== null ? options.maze : '';
    if (![...speedField.options].some((o) => o.value === options.speed)) {
      speedField.add(new Option(options.speed + '×', options.speed));
    }
    speedField.value = options.speed;
    const query = new URLSearchParams();
    if (options.maze !== null) query.set('maze', options.maze);
    if (options.speed !== '1') query.set('speed', options.speed);
    if (options.pause !== null) query.set('pause', String(options.pause));
    const address = '?' + query.toString();
    share.href = address;
    history.replaceState(null, '', address);
    mazeField.max = options.speed === 'max' ? '' : largestMaze(options.speed);
    mazeField.disabled = options.speed === 'max';
  }

  async function start() {
    if (run) run.page.alive = false;  // the old run waits for a turn that never comes
    if (options.maze === null && options.speed !== 'max') {
      options.maze = String(Math.floor(Math.random() * (largestMaze(options.speed) + 1)));
    }
    showOptions();
    const page = makePage();
    run = {page};
    const mine = run;
    pauseButton.textContent = 'Pause';
    setState('running', describe());
    watch.exitCode = null;
    watch.pausedAt = null;
    const errors = [];
    createMazewalk({
      arguments: commandLine(),
      mazewalkPage: page,
      instantiateWasm: instantiator(compiled),
      preRun: [(module) => { page.module = module; }],
      print() {},
      printErr(text) {
        errors.push(text);
        if (run === mine) status.textContent = errors.join(' ');
      },
      onAbort(reason) {
        if (run === mine) fail(new Error('the run stopped: ' + reason));
      },
      onExit(code) {
        if (run !== mine) return;
        readRun(page);
        watch.exitCode = code;
        const said = errors.length ? errors.join(' ') + ' ' : '';
        if (code === 2) {
          setState('error', said + 'The run was refused (exit code 2).');
          return;
        }
        setState('ended', said + 'The run has ended' + (code ? ' (exit code ' + code + ')' : '') +
                 '. Start again for another run.');
        againButton.focus();
      },
    }).catch(fail);
    canvas.focus();
  }

  function pressKey(code, event) {
    if (!run || document.body.dataset.state === 'ended' || document.body.dataset.state === 'error') {
      return;
    }
    run.page.keys.push({
      code,
      shift: Boolean(event && event.shiftKey),
      ctrl: false,
      alt: false,
      capsLock: Boolean(event && event.getModifierState && event.getModifierState('CapsLock')),
      numLock: Boolean(event && event.getModifierState && event.getModifierState('NumLock')),
    });
    // A key for the PC resumes a paused run: it is the PC's to see. A run waiting for the
    // clock takes it now.
    if (run.page.paused) {
      setPaused(false);
    } else {
      run.page.release();
    }
  }

  const kModifiers = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight',
                              'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight', 'CapsLock',
                              'NumLock', 'ScrollLock', 'ContextMenu', 'OSLeft', 'OSRight']);
  // Keys the browser keeps: leaving the picture, reloading, its own full screen and tools.
  const kBrowserKeys = new Set(['Tab', 'F5', 'F11', 'F12']);

  canvas.addEventListener('keydown', (event) => {
    if (event.code === 'Enter' && event.altKey) {
      event.preventDefault();
      if (!event.repeat) switchFullScreen();
      return;
    }
    // The browser's shortcuts (Ctrl+minus, Ctrl+L, Ctrl+F, Alt+Left, ...) stay the browser's.
    if (kBrowserKeys.has(event.code) || event.ctrlKey || event.altKey || event.metaKey ||
        kModifiers.has(event.code)) {
      return;
    }
    event.preventDefault();
    pressKey(event.code, event);
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());
  // A tap (a finger or a pen) is a key: it ends the run as a key does.
  canvas.addEventListener('pointerup', (event) => {
    if (event.pointerType === 'touch' || event.pointerType === 'pen') pressKey('Space', null);
  });
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('click', () => pressKey(button.dataset.code, null));
  }

  document.getElementById('controls').addEventListener('submit', (event) => {
    event.preventDefault();
    if (!compiled) return;
    options.speed = speedField.value;
    const text = mazeField.value.trim();
    const largest = largestMaze(options.speed);
    watch.notes = [];
    if (text === '' || options.speed === 'max') {
      options.maze = null;
    } else if (/^[0-9]+$/.test(text) && Number(text) <= largest) {
      options.maze = String(Number(text));
    } else {
      options.maze = null;
      watch.notes.push('Maze ' + text + ' is not a maze number at this speed (0 to ' + largest +
                       '): a maze of its own choosing is shown.');
    }
    options.pause = null;
    start();
  });
  document.getElementById('new-maze').addEventListener('click', () => {
    if (!compiled) return;
    options.maze = null;
    options.pause = null;
    watch.notes = [];
    start();
  });

  // A speed chosen from the list starts a run at it; chosen with the keys (the arrows go
  // through the speeds), it waits for Enter or Show, and the run goes on meanwhile.
  let speedByKeys = false;
  speedField.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      if (speedField.value !== options.speed) changeSpeed();
      return;
    }
    speedByKeys = true;
  });
  speedField.addEventListener('pointerdown', () => { speedByKeys = false; });
  speedField.addEventListener('change', () => {
    if (speedByKeys) {
      if (run && document.body.dataset.state !== 'ended') {
        status.textContent = 'Press Enter or Show to start a run at this speed.';
      }
      return;
    }
    changeSpeed();
  });
  function changeSpeed() {
    if (!compiled) return;
    options.speed = speedField.value;
    if (options.speed === 'max') {
      options.maze = null;  // as fast as this machine goes, the count is chance
    } else if (options.maze !== null) {
      options.maze = String(Math.min(Number(options.maze), largestMaze(options.speed)));
    }
    options.pause = null;
    watch.notes = [];
    start();
  }

  pauseButton.addEventListener('click', () => {
    if (document.body.dataset.state === 'running') {
      setPaused(true, 'Paused. Resume, or press a key on the picture.');
    } else if (document.body.dataset.state === 'paused') {
      setPaused(false);
    }
  });
  againButton.addEventListener('click', () => {
    options.pause = null;
    watch.notes = [];
    start();
  });
  document.getElementById('fullscreen').addEventListener('click', switchFullScreen);

  // The PC's screen as a PNG of its own size (320×200 in the maze's mode), pixel for pixel.
  document.getElementById('screenshot').addEventListener('click', () => {
    canvas.toBlob((blob) => {
      if (!blob) return;
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      const maze = options.maze !== null ? '-maze-' + options.maze : '';
      link.download = 'mazewalk' + maze + '-' + watch.emulated_s.toFixed(3) + 's.png';
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    }, 'image/png');
  });

  // The address of the maze shown, to paste elsewhere: the system's share sheet where there
  // is one (phones), else the clipboard.
  document.getElementById('copy-link').addEventListener('click', async () => {
    const address = new URL(share.getAttribute('href'), location.href).href;
    try {
      if (navigator.share) {
        await navigator.share({title: document.title, url: address});
        return;
      }
      await navigator.clipboard.writeText(address);
      status.textContent = 'The link to this maze is copied: ' + address;
    } catch (error) {
      if (error && error.name === 'AbortError') return;  // the share sheet closed
      status.textContent = 'The link to this maze: ' + address;
    }
  });

  // The end of a run that had turns unwinds its last call by throwing emscripten's
  // ExitStatus, after onExit has been told: nothing to report.
  const isExit = (reason) => reason && reason.name === 'ExitStatus';
  window.addEventListener('unhandledrejection', (event) => {
    if (isExit(event.reason)) event.preventDefault();
  });
  window.addEventListener('error', (event) => {
    if (isExit(event.error)) event.preventDefault();
  });

  fitPicture();
  compile().then(async (wasm) => {
    compiled = wasm;
    ask = await createMazewalk({noInitialRun: true, instantiateWasm: instantiator(wasm),
                                print() {}, printErr() {}});
    readAddress();
    start();
  }).catch(fail);
})();
