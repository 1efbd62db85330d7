#!/usr/bin/env python3
"""The packed Windows game against the Linux game: both play the win replay unpaced; the
Windows one runs under wine from its unpacked folder, started from another folder and with no
path to the build's DLLs. Both must log the same state changes at the same frames, and their
screenshots of the title screen, the walk and the moment before the win must be the same pixel
for pixel (both draw with Mesa's software OpenGL, the Windows one through wine's). And a fatal
error (a damaged level) must wait in a message box, unless the box is turned off.

  windows_test.py --game PACKED/stay_aboard.exe --desktop-game build/game/stay_aboard
                  --assets build/assets --out DIR

Run it under an X server (xvfb-run), with wine's settings in the environment as
scripts/wine_run.sh sets them (build_windows.sh --test does both).
"""
import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, 'web'))
from browser_test import EXPECTED_LOG, FRAMES, REPLAY, SEED, SHOT_FRAMES, read_png  # noqa: E402


def play(command, cwd, shots):
    """Runs the game on the replay; returns its debug-log lines."""
    env = dict(os.environ, SDL_AUDIODRIVER='dummy', STAY_ABOARD_NO_MESSAGE_BOX='1')
    env.pop('WINEPATH', None)  # the packed game brings its DLLs
    os.makedirs(shots, exist_ok=True)
    done = subprocess.run(command + ['--unpaced', '--seed', str(SEED), '--replay', REPLAY,
                                     '--frames', str(FRAMES), '--screenshot-at',
                                     ','.join(map(str, SHOT_FRAMES)), '--screenshot-dir', shots],
                          cwd=cwd, env=env, capture_output=True, text=True, timeout=600,
                          stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        raise SystemExit('%s failed (%d):\n%s' % (command[-1], done.returncode, done.stderr))
    return [line for line in done.stderr.splitlines() if line.startswith('game: ')]


def check_log(name, log):
    remaining = log
    for expected in EXPECTED_LOG:
        found = [i for i, line in enumerate(remaining) if line.startswith(expected)]
        if not found:
            return '%s: missing (in order) "%s"; its log:\n  %s' % (name, expected,
                                                                   '\n  '.join(log))
        remaining = remaining[found[0] + 1:]
    return None


def different_pixels(path_a, path_b):
    """(number of pixels whose colour differs, their bounding box) of two same-sized PNGs."""
    wa, ha, a = read_png(path_a)
    wb, hb, b = read_png(path_b)
    if (wa, ha) != (wb, hb):
        return wa * ha, 'sizes %dx%d and %dx%d' % (wa, ha, wb, hb)
    xs, ys = [], []
    for i in range(0, wa * ha * 4, 4):
        if a[i:i + 3] != b[i:i + 3]:
            xs.append((i // 4) % wa)
            ys.append((i // 4) // wa)
    box = 'x %d..%d, y %d..%d' % (min(xs), max(xs), min(ys), max(ys)) if xs else ''
    return len(xs), box


def check_message_box(command):
    """None, or what is wrong with the fatal error of a damaged level, box on and box off."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, 'testextrudedplanet.b3d'), 'wb') as f:
            f.write(b'BB3D\x08\0\0\0garbage!')
        env = dict(os.environ, SDL_AUDIODRIVER='dummy')
        env.pop('STAY_ABOARD_NO_MESSAGE_BOX', None)
        with subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True) as game:
            try:
                game.wait(timeout=8)
                return 'with the box on, the game ended (%d) instead of waiting in the box: %s' % (
                    game.returncode, game.stderr.read())
            except subprocess.TimeoutExpired:
                game.kill()  # the box is up, waiting for a click
        env['STAY_ABOARD_NO_MESSAGE_BOX'] = '1'
        done = subprocess.run(command, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)
        if done.returncode != 1 or 'Invalid b3d file' not in done.stderr:
            return 'with the box off, the game ended with %d and said: %s' % (done.returncode,
                                                                           done.stderr)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--game', required=True, help='the packed stay_aboard.exe')
    parser.add_argument('--desktop-game', required=True)
    parser.add_argument('--assets', required=True, help="the Linux game's asset folder")
    parser.add_argument('--out', required=True, help='where the screenshots go')
    args = parser.parse_args()
    out = os.path.abspath(args.out)
    wine = os.path.join(HERE, 'wine_run.sh')

    linux_log = play([os.path.abspath(args.desktop_game)], args.assets, os.path.join(out, 'linux'))
    with tempfile.TemporaryDirectory() as elsewhere:
        windows_log = play([wine, os.path.abspath(args.game)], elsewhere,
                           os.path.join(out, 'windows'))
    problems = [p for p in (check_log('linux', linux_log), check_log('windows', windows_log)) if p]
    for frame in SHOT_FRAMES:
        name = 'frame_%05d.png' % frame
        count, box = different_pixels(os.path.join(out, 'linux', name),
                                      os.path.join(out, 'windows', name))
        print('frame %d: %d pixels differ %s' % (frame, count, box))
        if count:
            problems.append('frame %d: %d pixels differ (%s); see %s' % (frame, count, box, out))
    box = check_message_box([wine, os.path.abspath(args.game)])
    print('fatal error: %s' % (box or 'waits in a message box; with the box off, ends with 1'))
    if box:
        problems.append(box)
    if problems:
        print('\n'.join(problems))
        return 1
    print('windows game: %s, as on Linux' % windows_log[1][len('game: '):])
    return 0


if __name__ == '__main__':
    sys.exit(main())
