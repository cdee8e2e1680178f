// The page around the WebAssembly build: it starts a run of mazewalk with the options the
// address and the controls give (--display web), draws its frames on the canvas, feeds it
// keys, and gives it its turns (Module.mazewalkPage, used by platform/host/web/).
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const mazeField = document.getElementById('maze');
  const speedField = document.getElementById('speed');
  const pauseButton = document.getElementById('pause');
  const againButton = document.getElementById('again');
  const share = document.getElementById('share');

  // What the tests and the benchmark read.
  const watch = {firstFrame_ms: null, frames: 0, pausedAt: null, exitCode: null};
  window.mazewalk = watch;

  // The largest maze number at a speed, as the program counts them: the reads of the tick
  // byte one tick allows, one a service call of 17 µs at speed 1.
  function largestMaze(speed) {
    const callCost_ns = Math.round(17000 / speed);
    const tick_ns = 1e9 / (1193182 / 65536);
    return Math.floor(tick_ns / callCost_ns - 0.5);
  }

  function setState(state, text) {
    document.body.dataset.state = state;
    if (text !== undefined) status.textContent = text;
  }

  // The picture as large as the stage allows at 4:3, in whole device pixels.
  function fitPicture() {
    const ratio = window.devicePixelRatio || 1;
    const room = stage.getBoundingClientRect();
    const unit = Math.max(1, Math.min(Math.floor(room.width * ratio / 4),
                                      Math.floor(room.height * ratio / 3)));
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

  const params = new URLSearchParams(location.search);
  let options = {
    maze: params.has('maze') ? params.get('maze') : null,
    speed: params.get('speed') || '1',
    pause: params.has('pause') ? Number(params.get('pause')) : null,
  };

  // The run in progress: one instance of the module at a time, a new one for each run.
  let run = null;
  // Compiled once, as soon as the page starts, for every run.
  const compiled = WebAssembly.compileStreaming(fetch('mazewalk.wasm'));

  function makePage() {
    const page = {
      alive: true,
      paused: false,
      keys: [],
      waiting: null,  // the turn the run waits for
      pauseAt: options.pause,
      turn() {
        return new Promise((resolve) => {
          page.waiting = resolve;
          requestAnimationFrame(() => { if (!page.paused) page.release(); });
        });
      },
      release() {
        const resolve = page.waiting;
        page.waiting = null;
        if (resolve && page.alive) resolve();
      },
      draw(rgba, width, height) {
        if (canvas.width !== width || canvas.height !== height) {
          canvas.width = width;
          canvas.height = height;
        }
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
        context.putImageData(new ImageData(pixels, width, height), 0, 0);
        watch.frames += 1;
        if (watch.firstFrame_ms === null) watch.firstFrame_ms = performance.now();
      },
      takeKey() { return page.keys.shift() || null; },
      dropKeys() { page.keys.length = 0; },
      pause(seconds) {
        watch.pausedAt = seconds;
        setPaused(true, 'Paused at ' + seconds.toFixed(3) + ' s of emulated time.');
      },
      ended(text) {
        if (text) status.textContent = text.trim();
      },
    };
    return page;
  }

  function setPaused(paused, text) {
    if (!run) return;
    run.page.paused = paused;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    setState(paused ? 'paused' : 'running', text || describe());
    if (!paused) requestAnimationFrame(() => run.page.release());
  }

  function describe() {
    const speed = options.speed === 'max' ? 'as fast as it goes' : 'speed ' + options.speed + '×';
    return (options.maze !== null ? 'Maze ' + options.maze : 'A maze') + ', ' + speed +
           '. Click the picture or tab to it, then press a key to end the run.';
  }

  function commandLine() {
    const args = ['--display', 'web', '--speed', options.speed];
    if (options.maze !== null) args.push('--maze', String(options.maze));
    return args;
  }

  function showOptions() {
    mazeField.value = options.maze !== null ? options.maze : '';
    if (![...speedField.options].some((o) => o.value === options.speed)) {
      speedField.add(new Option(options.speed + '×', options.speed));
    }
    speedField.value = options.speed;
    const query = new URLSearchParams();
    if (options.maze !== null) query.set('maze', options.maze);
    if (options.speed !== '1') query.set('speed', options.speed);
    share.href = '?' + query.toString();
    mazeField.max = options.speed === 'max' ? '' : largestMaze(Number(options.speed));
  }

  async function start() {
    if (run) {
      run.page.alive = false;  // the old run waits for a turn that never comes
    }
    if (options.maze === null && options.speed !== 'max') {
      options.maze = String(Math.floor(Math.random() * (largestMaze(Number(options.speed)) + 1)));
    }
    showOptions();
    const page = makePage();
    run = {page};
    const mine = run;
    pauseButton.textContent = 'Pause';
    setState('running', describe());
    watch.exitCode = null;
    const wasm = await compiled;
    const errors = [];
    createMazewalk({
      arguments: commandLine(),
      mazewalkPage: page,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
        return {};
      },
      print() {},
      printErr(text) {
        errors.push(text);
        if (run === mine) status.textContent = errors.join(' ');
      },
      onExit(code) {
        if (run !== mine) return;
        watch.exitCode = code;
        setState('ended', (errors.length ? errors.join(' ') + ' ' : '') +
                 'The run has ended' + (code ? ' (exit code ' + code + ')' : '') + '.');
        againButton.focus();
      },
    });
    canvas.focus();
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
    if (kBrowserKeys.has(event.code) || event.metaKey || kModifiers.has(event.code)) return;
    event.preventDefault();
    if (!run || document.body.dataset.state === 'ended') return;
    run.page.keys.push({
      code: event.code,
      shift: event.shiftKey,
      ctrl: event.ctrlKey,
      alt: event.altKey,
      capsLock: event.getModifierState('CapsLock'),
      numLock: event.getModifierState('NumLock'),
    });
    // A key for the PC resumes a paused run: it is the PC's to see.
    if (run.page.paused) setPaused(false);
  });
  canvas.addEventListener('pointerdown', () => canvas.focus());

  document.getElementById('controls').addEventListener('submit', (event) => {
    event.preventDefault();
    const text = mazeField.value.trim();
    options.maze = text === '' ? null : text;
    options.pause = null;
    start();
  });
  document.getElementById('new-maze').addEventListener('click', () => {
    options.maze = null;
    options.pause = null;
    start();
  });
  speedField.addEventListener('change', () => {
    options.speed = speedField.value;
    if (options.speed === 'max') {
      options.maze = null;  // as fast as this machine goes, the count is chance
    } else if (options.maze !== null) {
      options.maze = String(Math.min(Number(options.maze), largestMaze(Number(options.speed))));
    }
    options.pause = null;
    start();
  });
  pauseButton.addEventListener('click', () => {
    if (document.body.dataset.state === 'running') {
      setPaused(true, 'Paused. Resume, or press a key on the picture.');
    } else if (document.body.dataset.state === 'paused') {
      setPaused(false);
    }
  });
  againButton.addEventListener('click', () => {
    options.pause = null;
    start();
  });
  document.getElementById('fullscreen').addEventListener('click', switchFullScreen);

  // The end of a run that had turns unwinds its last call by throwing emscripten's
  // ExitStatus, after onExit has been told: nothing to report.
  window.addEventListener('unhandledrejection', (event) => {
    if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
  });

  fitPicture();
  start();
})();
