#!/usr/bin/env python3
"""Writes the textures of the FBX samples (8-bit RGBA PNG, no filter):
panel_red.png and panel_blue.png, 4x4 pixels of one opaque colour each, for
panel_two_materials.fbx; bar_stripes.png, 4x8 pixels of orange and teal bands two rows high
(orange at the top), for bar_skinned_walk.fbx.

    python3 samples/tools/make_fbx_textures.py samples/fbx
"""
import struct
import sys
import zlib


def png(width, rows):
    """rows: one RGBA colour per row, top first."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    data = b"".join(b"\x00" + bytes(rgba) * width for rgba in rows)
    header = struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(data, 9)) + chunk(b"IEND", b"")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "samples/fbx"
    orange, teal = (255, 140, 0, 255), (0, 128, 128, 255)
    files = {
        "panel_red.png": png(4, [(255, 0, 0, 255)] * 4),
        "panel_blue.png": png(4, [(0, 0, 255, 255)] * 4),
        "bar_stripes.png": png(4, [orange, orange, teal, teal] * 2),
    }
    for name, data in files.items():
        with open(folder + "/" + name, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
