#!/usr/bin/env python3
"""Browser test of the web build: plays the game's win replay in headless Chromium.

  browser_test.py --site build-web/site --desktop-game build/game/stay_aboard \
      --assets build/assets [--out DIR]

Serves the site on 127.0.0.1, opens the game page with the run options of the desktop
end-to-end test as URL parameters, and waits for the page's report; then once more on WebGL 1
(webgl=1). Checks, on both: the game exits with
status 0; its debug log shows the same state changes at the same frames as on the desktop (the
game is deterministic under a replay); the title screen and the play screenshots match the
desktop game's at the same frames, pixel by pixel within a tolerance for the two rasterisers;
the console shows no errors; no frame but the screenshots' calls getParameter, getError or
readPixels (run.js counts them). Prints the download size, the time to the title screen and the
frame time (WebGL 2) next to the desktop's (its run less its start). Exit status 0 when every
check passes.
"""
import argparse
import base64
import glob
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REPLAY = os.path.join(ROOT, 'tests', 'e2e', 'win.replay')
FRAMES = 1700
SEED = 7
# The title screen, the walk, and the moment before the win (as in the README's screenshots).
SHOT_FRAMES = [20, 400, 1410]
# The state changes of the desktop end-to-end test (tests/e2e/CMakeLists.txt), in order.
EXPECTED_LOG = ['game: state 0 -> 1 at frame 30',
                'game: state 1 -> 3 at frame 1421, time 00:23',
                'game: state 3 -> 1 at frame 1512']
# Pixels may differ a little between Mesa's and the browser's rasterisers (edges, rounding):
# a pixel counts as different when a channel is off by more than CHANNEL_TOLERANCE, and a
# screenshot fails when more than MAX_DIFFERENT_SHARE of its pixels differ or their mean
# absolute difference passes MAX_MEAN_DIFFERENCE.
CHANNEL_TOLERANCE = 24
MAX_DIFFERENT_SHARE = 0.02
MAX_MEAN_DIFFERENCE = 2.0
# The browser's OpenGL: SwiftShader, the software renderer that comes with Chromium (override with
# STAY_ABOARD_CHROMIUM_GL, flags separated by spaces).
GL_FLAGS = os.environ.get('STAY_ABOARD_CHROMIUM_GL',
                          '--use-angle=swiftshader --enable-unsafe-swiftshader').split()
# A screenshot is blank when fewer than MIN_LIT_SHARE of its pixels have a channel above
# LIT_LEVEL (the title's white text covers about 2 %).
LIT_LEVEL = 32
MIN_LIT_SHARE = 0.005
PAGE_FILES = ['index.html', 'run.js', 'stay_aboard.js', 'stay_aboard.wasm', 'stay_aboard.data']


def read_png(path):
    """Decodes an 8-bit, non-interlaced grey/RGB/RGBA PNG into (width, height, RGBA bytes)."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError('%s: not a PNG file' % path)
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat.append(body)
        elif kind == b'IEND':
            break
        pos += 12 + length
    if header is None:
        raise ValueError('%s: no header' % path)
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace != 0:
        raise ValueError('%s: unsupported PNG layout' % path)
    raw = zlib.decompress(b''.join(idat))
    stride = width * channels
    if len(raw) < (stride + 1) * height:
        raise ValueError('%s: truncated image data' % path)
    out = bytearray(stride * height)
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = prev[i]
                c = prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        elif kind != 0:
            raise ValueError('%s: bad filter %d' % (path, kind))
        out[y * stride:(y + 1) * stride] = line
        prev = line
    if channels == 4:
        return width, height, bytes(out)
    rgba = bytearray(width * height * 4)
    for i in range(width * height):
        px = out[i * channels:(i + 1) * channels]
        rgba[i * 4:i * 4 + 3] = px if channels == 3 else px * 3
        rgba[i * 4 + 3] = 255
    return width, height, bytes(rgba)


def compare(path_a, path_b):
    """(share of differing pixels, mean absolute channel difference, share of lit pixels of a)."""
    wa, ha, a = read_png(path_a)
    wb, hb, b = read_png(path_b)
    if (wa, ha) != (wb, hb):
        return 1.0, 255.0, 0.0
    different = 0
    total = 0
    lit = 0
    pixels = wa * ha
    for i in range(0, pixels * 4, 4):
        dr, dg, db = abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])
        total += dr + dg + db
        if dr > CHANNEL_TOLERANCE or dg > CHANNEL_TOLERANCE or db > CHANNEL_TOLERANCE:
            different += 1
        if a[i] > LIT_LEVEL or a[i + 1] > LIT_LEVEL or a[i + 2] > LIT_LEVEL:
            lit += 1
    return different / pixels, total / (3.0 * pixels), lit / pixels


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def desktop_run(game, assets, out_dir, frames=FRAMES):
    """Runs the desktop game on the replay unpaced under Xvfb; returns (log, seconds)."""
    env = dict(os.environ, SDL_AUDIODRIVER='dummy', STAY_ABOARD_NO_MESSAGE_BOX='1')
    cmd = [game, '--unpaced', '--seed', str(SEED), '--replay', REPLAY, '--frames', str(frames)]
    if frames == FRAMES:
        cmd += ['--screenshot-at', ','.join(map(str, SHOT_FRAMES)), '--screenshot-dir', out_dir]
    if not os.environ.get('DISPLAY'):
        cmd = ['xvfb-run', '-a', '-s', '-screen 0 1024x768x24'] + cmd
    start = time.monotonic()
    done = subprocess.run(cmd, cwd=assets, env=env, capture_output=True, text=True, timeout=600)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        raise RuntimeError('the desktop game failed (%d):\n%s' % (done.returncode, done.stderr))
    return done.stderr.splitlines(), seconds


def browser_run(site, url_query, work, timeout):
    """Opens the page in headless Chromium; returns (report, console lines)."""
    reports = os.path.join(work, 'reports')
    port = free_port()
    server = subprocess.Popen([sys.executable, os.path.join(HERE, 'serve.py'), site, '--port',
                              str(port), '--reports', reports], stdout=subprocess.PIPE, text=True)
    chromium = None
    try:
        server.stdout.readline()  # "serving ...": the port is open
        url = 'http://127.0.0.1:%d/index.html?%s&report=1' % (port, url_query)
        profile = os.path.join(work, 'profile')
        log_path = os.path.join(work, 'chromium.log')
        with open(log_path, 'w') as log:
            chromium = subprocess.Popen(
                ['chromium', '--headless=new', '--no-sandbox'] + GL_FLAGS +
                ['--autoplay-policy=no-user-gesture-required',
                 '--enable-logging=stderr', '--v=0', '--no-first-run', '--disable-extensions',
                 '--user-data-dir=' + profile, '--window-size=1024,768', url],
                stdout=log, stderr=subprocess.STDOUT)
            deadline = time.monotonic() + timeout
            report_path = None
            while time.monotonic() < deadline and report_path is None:
                found = sorted(glob.glob(os.path.join(reports, '*.json')))
                report_path = found[0] if found else None
                if chromium.poll() is not None:
                    break
                time.sleep(0.5)
        if report_path is None:
            raise RuntimeError('no report from the page within %d s; browser log:\n%s' %
                               (timeout, open(log_path).read()[-4000:]))
        with open(report_path) as f:
            report = json.load(f)
        console = [line for line in open(log_path, errors='replace') if ':CONSOLE' in line]
        return report, console
    finally:
        for process in (chromium, server):
            if process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()


def check_game_run(site, query, work, desktop_log, desktop_dir, label, failures, timeout):
    """Plays the win replay on the page and checks it against the desktop's run: the exit
    status, the game's log, the screenshots, no read-back in a frame and a clean console.
    Appends to failures; returns (report, the game's log lines)."""
    os.makedirs(work, exist_ok=True)
    report, console = browser_run(site, query, work, timeout)
    with open(os.path.join(work, 'report.json'), 'w') as f:
        json.dump({k: v for k, v in report.items() if k != 'screenshots'}, f, indent=1)
    mark = len(failures)
    device = [line for line in report.get('log', []) if line.startswith('Render device: ')]
    print('%s: %s' % (label, device[0] if device else 'no render device line'))
    wanted = 'OpenGL ES 2.0' if label == 'WebGL 1' else 'OpenGL ES 3.0'
    if not device or wanted not in device[0]:
        failures.append('the page did not draw on %s (%s)' % (label, device))

    # The run: status and the game's state changes, in order and at the desktop's frames.
    if report.get('exitStatus') != 0:
        failures.append('the web game exited with status %r' % report.get('exitStatus'))
    web_game_log = [line for line in report.get('log', []) if line.startswith('game: ')]
    desktop_game_log = [line for line in desktop_log if line.startswith('game: ')]
    rest = web_game_log
    for expected in EXPECTED_LOG:
        hits = [i for i, line in enumerate(rest) if expected in line]
        if not hits:
            failures.append('web log lacks (in order): %s' % expected)
            break
        rest = rest[hits[0] + 1:]
    if web_game_log != desktop_game_log:
        failures.append('the game logs differ:\n  desktop: %s\n  web:     %s' %
                        ('\n           '.join(desktop_game_log), '\n           '.join(web_game_log)))

    # The screenshots, against the desktop's.
    for frame in SHOT_FRAMES:
        name = 'frame_%05d.png' % frame
        data = report.get('screenshots', {}).get(name)
        desktop_png = os.path.join(desktop_dir, name)
        if data is None or not os.path.isfile(desktop_png):
            failures.append('screenshot %s missing (web: %s, desktop: %s)' %
                            (name, data is not None, os.path.isfile(desktop_png)))
            continue
        web_png = os.path.join(work, name)
        with open(web_png, 'wb') as f:
            f.write(base64.b64decode(data))
        share, mean, lit = compare(web_png, desktop_png)
        verdict = 'ok'
        if share > MAX_DIFFERENT_SHARE or mean > MAX_MEAN_DIFFERENCE:
            verdict = 'DIFFERS'
            failures.append('%s differs from the desktop: %.2f %% of pixels, mean difference %.2f'
                            % (name, 100 * share, mean))
        if lit < MIN_LIT_SHARE:
            verdict = 'BLANK'
            failures.append('%s is blank (%.2f %% of pixels lit)' % (name, 100 * lit))
        print('screenshot %s: %.3f %% of pixels differ, mean difference %.3f, %.1f %% lit: %s'
              % (name, 100 * share, mean, 100 * lit, verdict))

    # No call that waits for the GPU in a frame (run.js counts getParameter, getError and
    # readPixels per frame, screenshot frames left out).
    blocking = report.get('blocking')
    if blocking is None:
        failures.append('the page did not count its blocking calls')
    elif blocking:
        failures.append('blocking calls in %d frame(s), the first: frame %d %s' % (
            len(blocking), blocking[0]['frame'], blocking[0]['calls']))
    # The screenshots read pixels: seen there, the counting is known to work.
    if not report.get('screenshotReads'):
        failures.append('the page counted no read-back in the screenshot frames either')
    print('blocking read-backs (getParameter, getError, readPixels) outside screenshots: %s '
          '(%d in the screenshot frames)' % ('none' if blocking == [] else blocking,
                                             report.get('screenshotReads') or 0))

    # The console: no errors from the page, the program or the browser.
    for line in console_errors(report, console):
        failures.append('console: %s' % line)
    for i in range(mark, len(failures)):
        failures[i] = '%s: %s' % (label, failures[i])
    return report, web_game_log


# The examples: each runs a few seconds of frames and saves its last one. (program, arguments,
# more of the page's query, a pattern its output must hold or None). The yard plays its replay
# past frame 180, where the right button turns mouse-look on and the program asks for pointer
# lock without a click. The island must walk at least 30 units over its height map (the desktop
# walks 37 in these frames).
EXAMPLES = [
    ('spinning_cube', ['--frames', '60', '--screenshot', '/shots/last.png'], '', None),
    ('animated_model', ['--frames', '60', '--screenshot', '/shots/last.png'], '', None),
    ('gltf_viewer', ['--frames', '60', '--screenshot', '/shots/last.png'], '', None),
    ('yard', ['--frames', '240', '--unpaced', '--screenshot-at', '240', '--screenshot-dir', '/shots'],
     '&replay=yard.replay', None),
    ('island', ['--frames', '200', '--unpaced', '--screenshot-at', '200', '--screenshot-dir', '/shots'],
     '&replay=island.replay', r'island: walked ([3-9][0-9]|[1-9][0-9]{2,}) units'),
]


def check_examples(site, work, timeout):
    """Runs each example in the browser; returns the failures."""
    failures = []
    for program, args, more, expected in EXAMPLES:
        if not os.path.isfile(os.path.join(site, program + '.js')):
            failures.append('%s: not built' % program)
            continue
        example_work = os.path.join(work, program)
        os.makedirs(example_work, exist_ok=True)
        query = 'program=%s&%s%s' % (program, '&'.join('arg=' + a.replace(',', '%2C') for a in args),
                                     more)
        try:
            report, console = browser_run(site, query, example_work, timeout)
        except RuntimeError as e:
            failures.append('%s: %s' % (program, str(e).splitlines()[0]))
            continue
        problems = []
        if report.get('exitStatus') != 0:
            problems.append('exit status %r' % report.get('exitStatus'))
        shots = report.get('screenshots', {})
        for name, data in shots.items():
            path = os.path.join(example_work, name)
            with open(path, 'wb') as f:
                f.write(base64.b64decode(data))
            if compare(path, path)[2] < MIN_LIT_SHARE:
                problems.append('%s is blank' % name)
        if not shots:
            problems.append('no screenshot')
        if expected and not any(re.search(expected, line) for line in report.get('log', [])):
            problems.append('no line of its output matches %r' % expected)
        problems += ['console: ' + e for e in console_errors(report, console)]
        print('example %s: %d frames, %s' % (program, report.get('frames', 0),
                                             'ok' if not problems else '; '.join(problems)))
        failures += ['%s: %s' % (program, p) for p in problems]
    return failures


# The WebGL versions the render tests run on: the browser's default (WebGL 2) and WebGL 1, which
# run.js gives the program when the page is asked for it (webgl=1).
RENDER_TEST_CONTEXTS = [('WebGL 2', 'program=render_tests', 'OpenGL ES 3.0'),
                        ('WebGL 1', 'program=render_tests&webgl=1', 'OpenGL ES 2.0')]


def check_render_tests(site, work, timeout):
    """Runs the render tests (render_tests.js) on the page on WebGL 2 and 1; returns the failures.

    Every scene must pass as on the desktop: there are no known differences."""
    failures = []
    for label, query, version in RENDER_TEST_CONTEXTS:
        context_work = os.path.join(work, label.replace(' ', '').lower())
        os.makedirs(context_work, exist_ok=True)
        report, console = browser_run(site, query, context_work, timeout)
        log = report.get('log', [])
        with open(os.path.join(context_work, 'render_tests.log'), 'w') as f:
            f.write('\n'.join(log) + '\n')
        device = next((line for line in log if line.startswith('Render device: ')), '')
        if version not in device:
            failures.append('%s: the page drew on another context (%s)' % (label, device or 'none'))
        ran = [line.split()[-1] for line in log if line.startswith('[ RUN      ]')]
        passed = {line.split()[3] for line in log if line.startswith('[       OK ]')}
        skipped = {line.split()[3] for line in log if line.startswith('[  SKIPPED ]') and '(' in line}
        if report.get('exitStatus') is None or not ran:
            failures.append('%s: the page ended early (status %r) after %s'
                            % (label, report.get('exitStatus'), ran[-1] if ran else 'no test'))
        for name in ran:
            if name not in passed and name not in skipped:
                failures.append('%s: render test %s failed in the browser' % (label, name))
                print('render test %s on %s: FAILED' % (name, label))
        failures += ['%s console: %s' % (label, e) for e in console_errors(report, console)]
        print('render tests on %s (%s): %d ran, %d passed, %d skipped' %
              (label, device[len('Render device: '):], len(ran), len(passed), len(skipped)))
    return failures


def check_gamepad_and_sound(site, work, timeout):
    """Starts the game with a scripted gamepad (run.js test-gamepad=1); returns the failures.

    Button 0 must start the game as Space does, and the sound output's clock must run (the
    browser has not kept it suspended)."""
    report, console = browser_run(site, 'program=stay_aboard&frames=150&test-gamepad=1',
                                  work, timeout)
    log = report.get('log', [])
    failures = []
    if report.get('exitStatus') != 0:
        failures.append('gamepad run: exit status %r' % report.get('exitStatus'))
    if not any(line.startswith('game: state 0 -> 1') for line in log):
        failures.append('gamepad run: button 0 did not start the game')
    audio = report.get('audioSeconds') or 0
    if audio < 0.5:
        failures.append('gamepad run: the sound output\'s clock stood at %.2f s' % audio)
    failures += ['gamepad run console: ' + e for e in console_errors(report, console)]
    print('gamepad and sound: %s (%s; sound clock %.1f s)' % (
        'ok' if not failures else 'FAILED',
        next((l for l in log if l.startswith('game: state 0 -> 1')), 'not started'), audio))
    return failures


# The web consumer (tests/package/web_consumer, built by tests/package/run_web_package_test.sh
# against the web install): its line, its picture and a quiet console.
CONSUMER_LINE = re.compile(r'^mygame: box of 12 triangles, "Hello" (\d+) pixels wide$')


def check_consumer_page(page, work, timeout):
    """Opens a page folder made by stay_aboard_web_page; returns the failures."""
    os.makedirs(work, exist_ok=True)
    report, console = browser_run(page, 'frames=40&unpaced=1&screenshot-at=40', work, timeout)
    failures = []
    if report.get('exitStatus') != 0:
        failures.append('consumer page: exit status %r' % report.get('exitStatus'))
    widths = [int(m.group(1)) for m in map(CONSUMER_LINE.match, report.get('log', [])) if m]
    # "Hello" in the page's own monospaced font at 32 pixels: five advances of 19.3 pixels.
    if not widths or not 90 <= widths[0] <= 102:
        failures.append('consumer page: no line "mygame: box of 12 triangles, "Hello" ~96 pixels '
                        'wide" (log: %s)' % ' | '.join(report.get('log', [])[-5:]))
    shot = report.get('screenshots', {}).get('frame_00040.png')
    if shot is None:
        failures.append('consumer page: no screenshot')
    else:
        path = os.path.join(work, 'frame_00040.png')
        with open(path, 'wb') as f:
            f.write(base64.b64decode(shot))
        width, height, rgba = read_png(path)

        def pixel(x, y):
            i = 4 * (y * width + x)
            return rgba[i], rgba[i + 1], rgba[i + 2]
        r, g, b = pixel(width // 2, height // 2)
        if not (r > g > b and r > 80):
            failures.append('consumer page: the box is not in the middle (%d, %d, %d)' % (r, g, b))
        text = sum(1 for y in range(20, 60) for x in range(20, 130) if min(pixel(x, y)) > 180)
        if text < 150:
            failures.append('consumer page: no text at the top left (%d white pixels)' % text)
    failures += ['consumer page console: ' + e for e in console_errors(report, console)]
    print('consumer page: %s (%s)' % ('ok' if not failures else 'FAILED',
                                      ', '.join(l for l in report.get('log', []) if l.startswith('mygame:'))))
    return failures


def console_errors(report, console):
    errors = list(report.get('errors', []))
    errors += [line.strip() for line in console
               if 'ERROR:CONSOLE' in line or 'WebGL:' in line or 'GL_INVALID' in line]
    return errors


def main():
    # Stopped from outside (a CI timeout), still close the browser and the server.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--examples', action='store_true', help='also run the examples')
    parser.add_argument('--render-tests', action='store_true',
                        help='only run the render tests (render_tests.js) on the page')
    parser.add_argument('--site', required=True)
    parser.add_argument('--desktop-game')
    parser.add_argument('--assets')
    parser.add_argument('--out', default=None, help='keep screenshots and reports here')
    parser.add_argument('--timeout', type=int, default=300)
    parser.add_argument('--consumer-page', help='also open this page folder of the web consumer')
    args = parser.parse_args()
    site = os.path.abspath(args.site)
    if args.render_tests:
        work = os.path.abspath(args.out or tempfile.mkdtemp(prefix='stay-aboard-render-'))
        if args.out:
            shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work, exist_ok=True)
        failures = check_render_tests(site, work, args.timeout)
        print('\n'.join(['FAIL: ' + f for f in failures] or ['PASS']))
        return 1 if failures else 0
    if args.consumer_page and not args.desktop_game:  # the consumer's page alone
        work = os.path.abspath(args.out or tempfile.mkdtemp(prefix='stay-aboard-consumer-'))
        if args.out:
            shutil.rmtree(work, ignore_errors=True)  # with the browser's cache of an older page
        failures = check_consumer_page(os.path.abspath(args.consumer_page), work, args.timeout)
        print('\n'.join(['FAIL: ' + f for f in failures] or ['PASS']))
        return 1 if failures else 0
    if not args.desktop_game or not args.assets:
        parser.error('--desktop-game and --assets are needed unless --render-tests or only '
                     '--consumer-page is given')
    for name in PAGE_FILES:
        if not os.path.isfile(os.path.join(site, name)):
            print('FAIL: %s missing from %s (build the web target first)' % (name, site))
            return 1

    work = os.path.abspath(args.out or tempfile.mkdtemp(prefix='stay-aboard-browser-'))
    if args.out:
        shutil.rmtree(work, ignore_errors=True)
    desktop_dir = os.path.join(work, 'desktop')
    web_dir = os.path.join(work, 'web')
    os.makedirs(desktop_dir)
    failures = []

    desktop_log, desktop_seconds = desktop_run(os.path.abspath(args.desktop_game),
                                               os.path.abspath(args.assets), desktop_dir)
    # The desktop's frames without its start (the server, the window, loading): the same run
    # stopped after its first frame, taken off.
    _, start_seconds = desktop_run(os.path.abspath(args.desktop_game), os.path.abspath(args.assets),
                                   desktop_dir, frames=1)
    desktop_ms = 1000.0 * (desktop_seconds - start_seconds) / (FRAMES - 1)
    query = 'program=stay_aboard&unpaced=1&seed=%d&frames=%d&replay=win.replay&screenshot-at=%s' % (
        SEED, FRAMES, ','.join(map(str, SHOT_FRAMES)))
    report, web_game_log = check_game_run(site, query, web_dir, desktop_log, desktop_dir,
                                          'WebGL 2', failures, args.timeout)
    # The same on WebGL 1 (webgl=1 hides WebGL 2 from the program).
    check_game_run(site, query + '&webgl=1', os.path.join(work, 'webgl1'), desktop_log, desktop_dir,
                   'WebGL 1', failures, args.timeout)

    failures += check_gamepad_and_sound(site, os.path.join(work, 'gamepad'), args.timeout)
    if args.examples:
        failures += check_examples(site, os.path.join(work, 'examples'), args.timeout)
    if args.consumer_page:
        failures += check_consumer_page(os.path.abspath(args.consumer_page),
                                        os.path.join(work, 'consumer'), args.timeout)

    # Figures.
    size = sum(os.path.getsize(os.path.join(site, name)) for name in PAGE_FILES)
    frames = report.get('frames', 0)
    web_ms = ((report['lastFrameMs'] - report['firstFrameMs']) / (frames - 1)
              if frames > 1 and report.get('lastFrameMs') is not None else float('nan'))
    print('download: %.2f MB (%s)' % (size / 1e6, ', '.join(
        '%s %.0f kB' % (n, os.path.getsize(os.path.join(site, n)) / 1e3) for n in PAGE_FILES)))
    print('time to the title screen (first frame after navigation): %.0f ms' %
          (report.get('firstFrameMs') or float('nan')))
    print('frame time, unpaced replay of %d frames (WebGL 2): web %.2f ms, desktop %.2f ms, %.2f times' %
          (FRAMES, web_ms, desktop_ms, web_ms / desktop_ms))
    print('web log: ' + ' | '.join(web_game_log))
    if failures:
        print('FAIL:\n  ' + '\n  '.join(failures))
        print('(files in %s)' % work)
        return 1
    print('PASS (files in %s)' % work)
    return 0


if __name__ == '__main__':
    sys.exit(main())
