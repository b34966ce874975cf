#!/usr/bin/env python3
"""Writes the textures of samples/fbx/panel_two_materials.fbx: panel_red.png and panel_blue.png,
4x4 pixels of one opaque colour each (8-bit RGBA PNG, no filter).

    python3 samples/tools/make_fbx_textures.py samples/fbx
"""
import struct
import sys
import zlib


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "samples/fbx"
    for name, colour in (("panel_red.png", (255, 0, 0, 255)), ("panel_blue.png", (0, 0, 255, 255))):
        with open(folder + "/" + name, "wb") as f:
            f.write(png(4, 4, colour))


if __name__ == "__main__":
    main()
