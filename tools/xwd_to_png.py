#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24 or 32 bits a pixel, TrueColor) to PNG,
optionally cropped, with nothing but the standard library.

    xwd -root -display :90 | tools/xwd_to_png.py out.png [--crop WxH+X+Y]
"""
import argparse
import struct
import sys
import zlib


def read_xwd(data):
    fields = struct.unpack(">25I", data[:100])
    header_size, version, pixmap_format = fields[0], fields[1], fields[2]
    width, height = fields[4], fields[5]
    byte_order = fields[7]
    bits_per_pixel, bytes_per_line = fields[11], fields[12]
    masks = fields[14:17]
    ncolors = fields[19]
    if version != 7 or pixmap_format != 2:
        raise ValueError("not a ZPixmap window dump of version 7")
    if bits_per_pixel not in (24, 32):
        raise ValueError(f"{bits_per_pixel} bits a pixel is not handled")
    start = header_size + 12 * ncolors
    if len(data) < start + bytes_per_line * height:
        raise ValueError("the dump is shorter than its header says")
    step = bits_per_pixel // 8
    order = "little" if byte_order == 0 else "big"
    shifts = [(mask, (mask & -mask).bit_length() - 1) for mask in masks]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(width):
            pixel = int.from_bytes(line[x * step:(x + 1) * step], order)
            for mask, shift in shifts:
                row.append((pixel & mask) >> shift)
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--crop", help="WxH+X+Y")
    args = parser.parse_args()
    width, height, rows = read_xwd(sys.stdin.buffer.read())
    if args.crop:
        size, x, y = args.crop.split("+")
        w, h = (int(v) for v in size.split("x"))
        x, y = int(x), int(y)
        rows = [row[3 * x:3 * (x + w)] for row in rows[y:y + h]]
        width, height = w, h
    write_png(args.output, width, height, rows)


if __name__ == "__main__":
    main()
