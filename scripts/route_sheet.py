#!/usr/bin/env python3
"""Screenshots along the win route, and how bright the level is around the cone in each.

  route_sheet.py --game build/game/stay_aboard --assets build/assets --out DIR [--plain]
                 [--frames 60,160,...] [--check RATIO]

Plays tests/e2e/win.replay (unpaced, under Xvfb when there is no display), saves the listed
frames, finds the red cone in each and measures the mean brightness (0..255, the mean of the
three channels) of the level in a box of 160 x 160 pixels round it, leaving out the cone, the
sky's black and the 2D overlay. Prints one line per frame with its ratio to the first frame's;
writes sheet.png (a contact sheet of the frames, when ImageMagick's montage is installed).
With --check RATIO the exit status is 1 when a frame's brightness is off the first frame's by
more than that factor either way.
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'web'))
from browser_test import read_png  # noqa: E402  (the dependency-free PNG reader)

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REPLAY = os.path.join(ROOT, 'tests', 'e2e', 'win.replay')
# The walk from the drop onto the start pad (the attempt starts at frame 30) to the cheese
# (reached at frame 1421), about one frame every second and a half.
FRAMES = [90, 160, 250, 340, 430, 520, 610, 700, 790, 880, 970, 1060, 1150, 1240, 1330, 1410]
BOX = 80  # half the side of the measured box
DARK = 12  # a pixel this dark in every channel is space, not level


def cone_centre(width, height, rgba):
    """Centroid of the cone's red pixels, or None."""
    sx = sy = n = 0
    for y in range(60, height):  # under the clock
        row = y * width * 4
        for x in range(width):
            i = row + 4 * x
            r, g, b = rgba[i], rgba[i + 1], rgba[i + 2]
            if r > 120 and g < 50 and b < 50 and r > 3 * max(g, b):
                sx += x
                sy += y
                n += 1
    return (sx / n, sy / n) if n >= 8 else None


def brightness(path):
    width, height, rgba = read_png(path)
    centre = cone_centre(width, height, rgba)
    if centre is None:
        return None, None
    cx, cy = int(centre[0]), int(centre[1])
    total = n = 0
    for y in range(max(60, cy - BOX), min(height, cy + BOX)):
        for x in range(max(0, cx - BOX), min(width, cx + BOX)):
            i = (y * width + x) * 4
            r, g, b = rgba[i], rgba[i + 1], rgba[i + 2]
            if max(r, g, b) <= DARK or (r > 120 and g < 50 and b < 50):
                continue
            total += (r + g + b) / 3.0
            n += 1
    return (total / n if n else None), centre


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--game', required=True)
    parser.add_argument('--assets', required=True)
    parser.add_argument('--out', required=True)
    parser.add_argument('--plain', action='store_true')
    parser.add_argument('--frames', default=','.join(map(str, FRAMES)))
    parser.add_argument('--check', type=float)
    args = parser.parse_args()
    frames = [int(f) for f in args.frames.split(',')]
    os.makedirs(args.out, exist_ok=True)
    env = dict(os.environ, SDL_AUDIODRIVER='dummy', STAY_ABOARD_NO_MESSAGE_BOX='1')
    cmd = [os.path.abspath(args.game), '--unpaced', '--seed', '7', '--replay', REPLAY,
           '--frames', str(max(frames)), '--screenshot-at', ','.join(map(str, frames)),
           '--screenshot-dir', os.path.abspath(args.out)] + (['--plain'] if args.plain else [])
    if not os.environ.get('DISPLAY'):
        cmd = ['xvfb-run', '-a', '-s', '-screen 0 1024x768x24'] + cmd
    subprocess.run(cmd, cwd=args.assets, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600)
    first = None
    failures = []
    shots = []
    for frame in frames:
        path = os.path.join(args.out, 'frame_%05d.png' % frame)
        shots.append(path)
        level, centre = brightness(path)
        if level is None:
            failures.append('frame %d: no cone found' % frame)
            print('frame %5d: no cone found' % frame)
            continue
        first = first or level
        ratio = level / first
        print('frame %5d: cone at (%3.0f, %3.0f), brightness round it %5.1f, %.2f x the first frame'
              % (frame, centre[0], centre[1], level, ratio))
        if args.check and not 1 / args.check <= ratio <= args.check:
            failures.append('frame %d: %.2f x the first frame' % (frame, ratio))
    if shutil.which('montage'):
        labels = []
        for frame, path in zip(frames, shots):
            labels += ['-label', 'frame %d' % frame, path]
        subprocess.run(['montage'] + labels + ['-tile', '4x', '-geometry', '400x300+4+4',
                                               '-background', '#333', '-fill', 'white',
                                               os.path.join(args.out, 'sheet.png')], check=False)
    for failure in failures:
        print('FAILED: ' + failure)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
