#!/usr/bin/env python3
"""Writes the stroke textures of the first-generation tools as 64 x 64 8-bit grey PNGs.

Run from anywhere; the files land beside this script. The output depends only on this
script (its own generator, no library randomness), so running it again gives the same
bytes. In the textures a value of 0 is ink and anything else is paper; the brush bitmaps
are black bristles on white.
"""

import os
import struct
import zlib

SIZE = 64


class Lcg:
    """The 64-bit linear congruential generator of Knuth's MMIX, top bits out."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return self.state >> 40

    def uniform(self):
        return self.next() / float(1 << 24)


def periodic_noise(rng, cells_x, cells_y):
    """Value noise that tiles over SIZE x SIZE: a random lattice of cells_x by cells_y
    values, smoothly interpolated, wrapping at the edges."""
    lattice = [[rng.uniform() for _ in range(cells_x)] for _ in range(cells_y)]

    def smooth(t):
        return t * t * (3.0 - 2.0 * t)

    out = []
    for y in range(SIZE):
        fy = y * cells_y / SIZE
        y0 = int(fy)
        ty = smooth(fy - y0)
        row = []
        for x in range(SIZE):
            fx = x * cells_x / SIZE
            x0 = int(fx)
            tx = smooth(fx - x0)
            a = lattice[y0 % cells_y][x0 % cells_x]
            b = lattice[y0 % cells_y][(x0 + 1) % cells_x]
            c = lattice[(y0 + 1) % cells_y][x0 % cells_x]
            d = lattice[(y0 + 1) % cells_y][(x0 + 1) % cells_x]
            top = a + (b - a) * tx
            bottom = c + (d - c) * tx
            row.append(top + (bottom - top) * ty)
        out.append(row)
    return out


def threshold_for(values, paper_share):
    """The value above which the given share of pixels lies."""
    flat = sorted(v for row in values for v in row)
    index = int(len(flat) * (1.0 - paper_share))
    return flat[min(index, len(flat) - 1)]


def grain_texture(seed, paper_share, coarse, fine):
    """Graphite or marker grain: where the mixed noise is high the paper shows, with a grey
    level that follows the noise (never 0 there)."""
    rng = Lcg(seed)
    a = periodic_noise(rng, coarse[0], coarse[1])
    b = periodic_noise(rng, fine[0], fine[1])
    mixed = [[0.55 * a[y][x] + 0.45 * b[y][x] for x in range(SIZE)] for y in range(SIZE)]
    cut = threshold_for(mixed, paper_share)
    pixels = []
    for y in range(SIZE):
        for x in range(SIZE):
            v = mixed[y][x]
            if v <= cut:
                pixels.append(0)
            else:
                pixels.append(max(1, min(255, int(96 + 159 * (v - cut) / max(1e-6, 1.0 - cut)))))
    return pixels


def brush_bitmap(seed):
    """Bristles running down the bitmap, each a column band that breaks off now and then."""
    rng = Lcg(seed)
    pixels = [255] * (SIZE * SIZE)
    x = 0
    while x < SIZE:
        width = 1 + int(rng.uniform() * 3)
        gap = 1 + int(rng.uniform() * 2)
        y = int(rng.uniform() * SIZE)
        for _ in range(SIZE):
            if rng.uniform() < 0.92:
                for dx in range(width):
                    pixels[y * SIZE + (x + dx) % SIZE] = 0
            y = (y + 1) % SIZE
        x += width + gap
    return pixels


def write_png(path, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * SIZE:(y + 1) * SIZE]) for y in range(SIZE))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 0, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
           + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for i in range(4):
        base = 1000 + 17 * i
        write_png(os.path.join(here, "marker%d.png" % i),
                  grain_texture(base + 1, 0.12, (2, 16), (16, 32)))
        write_png(os.path.join(here, "pencil%d-light.png" % i),
                  grain_texture(base + 2, 0.55, (8, 8), (32, 32)))
        write_png(os.path.join(here, "pencil%d.png" % i),
                  grain_texture(base + 3, 0.35, (8, 8), (32, 32)))
        write_png(os.path.join(here, "pencil%d-hard.png" % i),
                  grain_texture(base + 4, 0.18, (8, 8), (32, 32)))
        write_png(os.path.join(here, "brush%d.png" % i), brush_bitmap(base + 5))


if __name__ == "__main__":
    main()
