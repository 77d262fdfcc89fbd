#!/usr/bin/env python3
"""Checks screenshots without extra packages: decodes 8-bit RGB / RGBA PNGs with zlib.

    png_check.py FILE [--size WxH] [--pixel X Y R G B]...

Fails (exit 1, with a message) when FILE is not a PNG this can read, when every pixel has the same
colour, when its size differs, or when a pixel (X, Y from the top left) is not within 8 of R G B.
"""
import struct
import sys
import zlib


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"unsupported PNG (depth {depth}, colour type {colour}, interlace {interlace})")
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = prev[i]
            corner = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, channels, rows


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    path, args = argv[1], argv[2:]
    try:
        width, height, channels, rows = read_png(path)
    except (OSError, ValueError, zlib.error) as e:
        print(f"{path}: {e}", file=sys.stderr)
        return 1
    pixel = lambda x, y: tuple(rows[y][x * channels:x * channels + 3])
    first = pixel(0, 0)
    if all(pixel(x, y) == first for y in range(0, height, 3) for x in range(0, width, 3)):
        print(f"{path}: blank, every pixel is {first}", file=sys.stderr)
        return 1
    ok = True
    while args:
        if args[0] == "--size":
            want = args[1]
            if f"{width}x{height}" != want:
                print(f"{path}: size {width}x{height}, expected {want}", file=sys.stderr)
                ok = False
            args = args[2:]
        elif args[0] == "--pixel":
            x, y, r, g, b = map(int, args[1:6])
            got = pixel(x, y)
            if any(abs(a - w) > 8 for a, w in zip(got, (r, g, b))):
                print(f"{path}: pixel ({x}, {y}) is {got}, expected about {(r, g, b)}", file=sys.stderr)
                ok = False
            args = args[6:]
        else:
            print(f"unknown argument {args[0]}", file=sys.stderr)
            return 2
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
