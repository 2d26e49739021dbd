#!/usr/bin/env python3
"""Draws the mail list's state and sort pictures (16 x 16 RGBA PNGs) into
client/res/rs. The pictures are the project's own: simple shapes, rendered
here with 4 x 4 samples per pixel so that edges are smooth.

    client/tools/make_list_pictures.py        # rewrites the pictures
"""
import math
import os
import struct
import zlib

SIZE = 16
SAMPLES = 4
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'res', 'rs')


def rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


# ---- shapes: functions of a point (x, y) in pixel units, True inside -----

def polygon(points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def segment_distance(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def stroke(points, width, closed=False):
    pairs = list(zip(points, points[1:]))
    if closed:
        pairs.append((points[-1], points[0]))

    def inside(x, y):
        return any(segment_distance(x, y, a, b) <= width / 2 for a, b in pairs)
    return inside


def arc(cx, cy, r, start, end, steps=16):
    """Points of a circle arc, angles in degrees (0 to the right, 90 down)."""
    return [(cx + r * math.cos(math.radians(start + (end - start) * i / steps)),
             cy + r * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def star(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = math.radians(-90 + 36 * i)
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return points


# ---- rendering ---------------------------------------------------------------

def render(layers, width=SIZE, height=SIZE):
    """layers: (shape, colour, alpha) painted in order over transparency."""
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = a = 0.0
            for shape, colour, alpha in layers:
                hits = sum(shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
                           for sx in range(SAMPLES) for sy in range(SAMPLES))
                cover = alpha * hits / (SAMPLES * SAMPLES)
                if cover == 0:
                    continue
                # "over" with premultiplied values
                r = colour[0] * cover + r * (1 - cover)
                g = colour[1] * cover + g * (1 - cover)
                b = colour[2] * cover + b * (1 - cover)
                a = cover + a * (1 - cover)
            if a > 0:
                row.append((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        pixels.append(row)
    return pixels


def write_png(path, pixels):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', len(pixels[0]), len(pixels), 8, 6, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as out:
        out.write(png)


# ---- the pictures ------------------------------------------------------------

def envelope_closed(fill, line, fold):
    body = [(1.5, 3.5), (14.5, 3.5), (14.5, 12.5), (1.5, 12.5)]
    return [(polygon(body), rgb(fill), 1.0), (stroke(body, 1.0, closed=True), rgb(line), 1.0),
            (stroke([(2.2, 4.3), (8, 8.8), (13.8, 4.3)], 1.1), rgb(fold), 1.0)]


def envelope_open(fill, flap, line):
    body = [(1.5, 6.5), (14.5, 6.5), (14.5, 14.5), (1.5, 14.5)]
    lid = [(1.5, 6.5), (8, 1.5), (14.5, 6.5)]
    return [(polygon(lid), rgb(flap), 1.0), (stroke(lid, 1.0), rgb(line), 1.0),
            (polygon(body), rgb(fill), 1.0), (stroke(body, 1.0, closed=True), rgb(line), 1.0),
            (stroke([(1.8, 6.8), (8, 11), (14.2, 6.8)], 1.0), rgb(line), 1.0)]


def star_filled(fill, line):
    points = star(8, 8.6, 7.2, 3.0)
    return [(polygon(points), rgb(fill), 1.0), (stroke(points, 0.9, closed=True), rgb(line), 1.0)]


def star_outline(line):
    return [(stroke(star(8, 8.6, 6.8, 2.9), 1.1, closed=True), rgb(line), 1.0)]


def paperclip(colour):
    path = ([(9.6, 5.5), (9.6, 11.2)] + arc(7.85, 11.2, 1.75, 0, 180)[1:] + [(6.1, 3.8)]
            + arc(8.85, 3.8, 2.75, 180, 360)[1:] + [(11.6, 12.0)] + arc(8.0, 12.0, 3.6, 0, 180)[1:]
            + [(4.4, 5.0)])
    return [(stroke(path, 1.25), rgb(colour), 1.0)]


def padlock(colour, hole):
    shackle = [(4.8, 8.0)] + arc(8, 6.0, 3.2, 180, 360)[1:] + [(11.2, 8.0)]
    body = [(3.0, 7.5), (13.0, 7.5), (13.0, 14.5), (3.0, 14.5)]
    keyhole = [(7.4, 10.6), (8.6, 10.6), (8.9, 13.0), (7.1, 13.0)]
    return [(stroke(shackle, 1.7), rgb(colour), 1.0), (polygon(body), rgb(colour), 1.0),
            (disc(8, 10.4, 1.2), rgb(hole), 1.0), (polygon(keyhole), rgb(hole), 1.0)]


def arrow(down, colour):
    points = [(4.5, 6.5), (11.5, 6.5), (8, 10.5)] if down else [(4.5, 10.5), (11.5, 10.5), (8, 6.5)]
    return [(polygon(points), rgb(colour), 1.0)]


def reply_arrow(colour, forward=False, double=False):
    """A bent arrow: back to the left (reply, reply to all) or on to the right
    (forward); reply to all has a second, lighter head."""
    if forward:
        path = [(2.0, 13.5)] + arc(7.5, 13.5, 5.5, 180, 270)[1:] + [(11.0, 8.0)]
        head = [(14.0, 8.0), (9.5, 4.0), (9.5, 12.0)]
    else:
        path = [(14.0, 13.5)] + arc(8.5, 13.5, 5.5, 360, 270)[1:] + [(5.0, 8.0)]
        head = [(2.0, 8.0), (6.5, 4.0), (6.5, 12.0)]
    layers = [(stroke(path, 1.6), rgb(colour), 1.0), (polygon(head), rgb(colour), 1.0)]
    if double:
        layers.append((polygon([(x + 4.0, y) for x, y in head]), rgb(colour), 0.55))
    return layers


PICTURES = {
    'mainframe/dropdown list_icon_reply.png': reply_arrow('#5a6b7b'),
    'mainframe/dropdown list_icon_reply-all.png': reply_arrow('#5a6b7b', double=True),
    'mainframe/dropdown list_icon_forward.png': reply_arrow('#5a6b7b', forward=True),
    'mail_account/mail_account_unread_pre.png': envelope_closed('#f3b03d', '#c98414', '#ffffff'),
    'mail_account/mail_account_read_pre.png': envelope_open('#ffffff', '#e3e9ee', '#8d9ba7'),
    'mail_account/mail_account_star_pre.png': star_filled('#f7b500', '#d69700'),
    'mail_account/mail_account_star_normal.png': star_outline('#a9a9a9'),
    'mainframe/list_icon_accessory_normal.png': paperclip('#7b7b7b'),
    'mainframe/list_icon_accessory_pre.png': paperclip('#ffffff'),
    'mainframe/dropdown-list_icon_sensitive.png': padlock('#e5792a', '#ffffff'),
    'mainframe/dropdown-list_icon_sensitive_press.png': padlock('#ffffff', '#2e94d1'),
    'mainframe/icon_sort_down.png': arrow(True, '#7d7d7d'),
    'mainframe/icon_sort_up.png': arrow(False, '#7d7d7d'),
}


def write_all(pictures, width=SIZE, height=SIZE):
    """pictures: file name under ROOT -> layers."""
    for name, layers in pictures.items():
        write_png(os.path.join(ROOT, name), render(layers, width, height))
        print(name)


def main():
    write_all(PICTURES)


if __name__ == '__main__':
    main()
