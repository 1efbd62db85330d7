#!/usr/bin/env python3
"""Checks that the island's light shows the relief, on the last frame of its walk test.

  check_relief.py FRAME_00400.PNG

In that frame the mesa's wall fills the left of the view, curving from a side turned away from
the sun (left) to one that faces it (right). Lit so that level ground is already at full
brightness, the wall looks the same all along; lit as the example means to be, its right end is
at least a fifth brighter than its left. Both ends must be rock (not grass or sky), so a walk
that no longer ends before the wall fails here too.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'web'))
from browser_test import read_png  # noqa: E402  (the dependency-free PNG reader)

ROWS = range(200, 280)  # below the wall's top edge, above the grass
LEFT, RIGHT = range(0, 80), range(400, 480)
MIN_RATIO = 1.2


def mean_colour(width, rgba, columns):
    total, n = [0, 0, 0], 0
    for y in ROWS:
        for x in columns:
            i = 4 * (y * width + x)
            for c in range(3):
                total[c] += rgba[i + c]
            n += 1
    return [t / n for t in total]


def main():
    width, height, rgba = read_png(sys.argv[1])
    if width < 480 or height < 280:
        print('FAIL: the frame is %d x %d' % (width, height))
        return 1
    left, right = mean_colour(width, rgba, LEFT), mean_colour(width, rgba, RIGHT)
    for name, (r, g, b) in (('left', left), ('right', right)):
        if g > 1.1 * r or b > 1.1 * r:  # grass is green, sky blue, rock grey-brown
            print('FAIL: the %s end of the wall is not rock: mean colour %.0f %.0f %.0f' %
                  (name, r, g, b))
            return 1
    ratio = sum(right) / sum(left)
    print('the mesa wall: %.0f at its left end, %.0f at its right, ratio %.2f (at least %.2f)' %
          (sum(left) / 3, sum(right) / 3, ratio, MIN_RATIO))
    return 0 if ratio >= MIN_RATIO else 1


if __name__ == '__main__':
    sys.exit(main())
