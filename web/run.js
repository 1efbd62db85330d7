// Starts one of the web programs on its page. The page's URL query gives the program and its run
// options, so a test can drive it like the desktop command line:
//   ?program=stay_aboard&frames=1700&seed=7&replay=win.replay&screenshot-at=400,1410&unpaced=1
// replay names a file under replays/ (or any URL). With report=1 the page sends what happened
// (exit status, debug log, screenshots, frame times) to the server's /report when the program
// ends, for the browser test. The same figures are kept in window.stayAboardRun.
(function () {
  'use strict';
  const params = new URLSearchParams(window.location.search);
  const program = (params.get('program') || document.body.dataset.program || 'stay_aboard')
    .replace(/[^A-Za-z0-9_-]/g, '');
  // The folder the program starts in, where its page packaged its files (data-folder); for
  // another program named by ?program=, the root.
  const body = document.body.dataset;
  const folder = (program === body.program && body.folder) || '/';
  const statusLine = document.getElementById('status');
  const logBox = document.getElementById('log');
  const run = {
    program: program,
    args: [],
    log: [],
    errors: [],
    exitStatus: null,
    frames: 0,
    firstFrameMs: null,
    lastFrameMs: null,
    screenshots: {},
  };
  window.stayAboardRun = run;

  function show(text) {
    if (statusLine) statusLine.textContent = text;
  }
  // The log box shows the last LOG_LINES lines, redrawn at most every LOG_MS: a program that
  // prints a line a frame costs no layout work per line. Every line stays in run.log.
  const LOG_LINES = 200;
  const LOG_MS = 250;
  let shown = [];
  let redraw = null;
  function drawLog() {
    redraw = null;
    if (!logBox) return;
    logBox.textContent = shown.join('\n') + '\n';
    logBox.scrollTop = logBox.scrollHeight;
  }
  // Standard output goes to the box only; the debug log (standard error) and errors to the
  // console as well.
  function logLine(text, isError, toConsole) {
    run.log.push(text);
    if (isError) run.errors.push(text);
    if (isError) console.error(text); else if (toConsole) console.log(text);
    shown.push(text);
    if (shown.length > 2 * LOG_LINES) shown = shown.slice(-LOG_LINES);
    if (logBox && redraw === null) redraw = setTimeout(drawLog, LOG_MS);
  }

  // Run options, as on the desktop.
  const args = [];
  const replay = params.get('replay');
  for (const name of ['frames', 'seed', 'screenshot-at']) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  }
  if (params.get('unpaced') === '1') args.push('--unpaced');
  if (replay) args.push('--replay', '/run/run.replay');
  if (params.has('screenshot-at')) args.push('--screenshot-dir', '/shots');
  for (const extra of params.getAll('arg')) args.push(extra);
  run.args = args;

  // test-gamepad=1, for the browser test: a scripted gamepad in place of the browser's. From the
  // program's first look at the gamepads, button 0 is held for half a second, then the stick is
  // pushed hard left.
  if (params.get('test-gamepad') === '1') {
    let firstPoll = null;
    navigator.getGamepads = function () {
      const now = performance.now();
      if (firstPoll === null) firstPoll = now;
      const t = now - firstPoll;
      const held = t < 500;
      return [{id: 'scripted gamepad', index: 0, connected: true, mapping: 'standard',
               timestamp: now, buttons: [{pressed: held, value: held ? 1 : 0}],
               axes: [t > 1000 ? -1 : 0, 0]}];
    };
  }

  // webgl=1: the program gets WebGL 1 even where the browser has WebGL 2 (the render tests run
  // on both).
  if (params.get('webgl') === '1') window.WebGL2RenderingContext = undefined;

  const canvas = document.getElementById('canvas');
  canvas.addEventListener('webglcontextlost', function (e) {
    e.preventDefault();
    logLine('WebGL context lost', true, true);
  });
  // The keys the game uses must not scroll the page.
  window.addEventListener('keydown', function (e) {
    if ([' ', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'].includes(e.key)) e.preventDefault();
  });

  function collectScreenshots() {
    try {
      for (const name of Module.FS.readdir('/shots')) {
        if (!name.endsWith('.png')) continue;
        const bytes = Module.FS.readFile('/shots/' + name);
        let binary = '';
        for (let i = 0; i < bytes.length; i += 0x8000) {
          binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        }
        run.screenshots[name] = btoa(binary);
      }
    } catch (e) {
      // no screenshots were asked for
    }
  }

  // profile=1: counts the WebGL calls and the time spent in them, for finding slow paths.
  function profile(gl) {
    run.profile = {};
    for (const name in gl) {
      if (typeof gl[name] !== 'function') continue;
      const original = gl[name].bind(gl);
      const entry = run.profile[name] = {calls: 0, ms: 0};
      gl[name] = function () {
        const start = performance.now();
        try { return original.apply(null, arguments); } finally {
          entry.calls++;
          const ms = performance.now() - start;
          entry.ms += ms;
          if (name === 'getParameter' || name === 'isEnabled') {
            const key = name + ' 0x' + Number(arguments[0]).toString(16);
            const detail = run.profile[key] = run.profile[key] || {calls: 0, ms: 0};
            detail.calls++;
            detail.ms += ms;
          }
        }
      };
    }
  }

  // The calls that make the page wait for the GPU (a read-back of state, errors or pixels),
  // counted per frame once the program runs its frames. Frames that save a screenshot read
  // pixels by design and are left out; run.blocking lists the other frames with such calls.
  const BLOCKING = ['getParameter', 'getError', 'readPixels'];
  const screenshotFrames = new Set((params.get('screenshot-at') || '').split(',')
    .filter(function (f) { return f !== ''; }).map(Number));
  let blockingThisFrame = {};
  run.blocking = [];
  function countBlocking(gl) {
    for (const name of BLOCKING) {
      if (typeof gl[name] !== 'function') continue;
      const original = gl[name].bind(gl);
      gl[name] = function () {
        blockingThisFrame[name] = (blockingThisFrame[name] || 0) + 1;
        return original.apply(null, arguments);
      };
    }
  }
  // At a Flip: the calls of the frame that just ended (frame run.frames + 1).
  // run.screenshotReads counts the calls of the screenshot frames: the proof that counting works.
  run.screenshotReads = 0;
  function noteBlocking() {
    const frame = run.frames + 1;
    const calls = Object.keys(blockingThisFrame).length;
    if (screenshotFrames.has(frame)) {
      for (const name in blockingThisFrame) run.screenshotReads += blockingThisFrame[name];
    } else if (calls && frame > 1 && run.blocking.length < 20) {
      run.blocking.push({frame: frame, calls: blockingThisFrame});
    }
    blockingThisFrame = {};
  }

  function finish(status) {
    if (run.profile) {
      for (const name in run.profile) if (!run.profile[name].calls) delete run.profile[name];
    }
    if (run.exitStatus !== null) return;
    run.exitStatus = status;
    collectScreenshots();
    const seconds = run.lastFrameMs !== null && run.frames > 1
      ? (run.lastFrameMs - run.firstFrameMs) / (run.frames - 1) : 0;
    show(program + ' ended (status ' + status + ') after ' + run.frames + ' frames, ' +
         seconds.toFixed(2) + ' ms a frame');
    if (params.get('report') === '1') {
      fetch('/report', {method: 'POST', body: JSON.stringify(run)}).catch(function () {});
    }
  }

  window.addEventListener('error', function (e) {
    logLine('page error: ' + e.message, true, true);
  });
  window.addEventListener('unhandledrejection', function (e) {
    logLine('page error: ' + e.reason, true, true);
  });

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: function (text) { logLine(text, false, false); },
    printErr: function (text) { logLine(text, false, true); },
    preRun: [function () {
      const FS = Module.FS;
      FS.mkdirTree('/shots');
      FS.mkdirTree('/run');
      FS.mkdirTree(folder);
      FS.chdir(folder);  // programs read their files from the current folder
      if (replay) {
        const url = replay.includes('/') ? replay : 'replays/' + replay;
        FS.createPreloadedFile('/run', 'run.replay', url, true, false);
      }
    }],
    // Called by the platform layer at every Flip.
    onFlip: function () {
      const now = performance.now();
      if (params.get('profile') === '1' && !run.profile && Module.ctx) profile(Module.ctx);
      if (!run.counting && Module.ctx) {
        run.counting = true;
        countBlocking(Module.ctx);
      } else if (run.counting) {
        noteBlocking();
      }
      if (run.firstFrameMs === null) {
        run.firstFrameMs = now;
        if (Module.ctx) run.context = Module.ctx.getContextAttributes();
        show(program + ': first frame ' + now.toFixed(0) + ' ms after the page started loading');
      }
      run.lastFrameMs = now;
      run.frames++;
      // The clock of the sound output's Web Audio context (under OpenAL): it stands still while
      // the browser keeps the output suspended.
      const al = window.AL && window.AL.currentCtx;
      if (al && al.audioCtx) run.audioSeconds = al.audioCtx.currentTime;
    },
    onExit: function (status) { finish(status); },
    onAbort: function (what) {
      logLine('aborted: ' + what, true, true);
      finish(-1);
    },
    setStatus: function (text) { if (text) show(text); },
  };
  show('loading ' + program + ' ...');
  const script = document.createElement('script');
  script.src = program + '.js';
  script.onerror = function () { logLine('cannot load ' + program + '.js', true, true); finish(-1); };
  document.body.appendChild(script);
})();
