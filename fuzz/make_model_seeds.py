#!/usr/bin/env python3
"""Writes the model seeds of the fuzz corpora that reproduce mended faults, each a small file:

    python3 fuzz/make_model_seeds.py fuzz/corpus

hmd_library_fuzz/index_past_vertices.hmd   a triangle whose last index is 65535 (3 vertices)
hmd_library_fuzz/joint_past_palette.hmd    a skinned triangle with a weighted joint byte 200 (palette 3)
hmd_library_fuzz/stride_zero.hmd           a geometry of stride 0 with 520 million vertices
hmd_library_fuzz/transition_frames.hmd     two single-key animations of 2147483647 and 2147483646 frames
hmd_library_fuzz/event_frames.hmd          animations of 67108864 frames with an event, and one with an event at frame 2e9
hmd_fuzz/cut_header.hmd                    the first 40 bytes of a one-geometry file
fbx_fuzz/non_finite.fbx                    a triangle with positions 1e999 and -1e300, a normal -e and a UV 1e999
"""
import os
import struct
import sys


def name(s):
    if s is None:
        return b"\xff"
    b = s.encode()
    return bytes([len(b)]) + b


def f32(*v):
    return b"".join(struct.pack("<f", x) for x in v)


def i32(*v):
    return b"".join(struct.pack("<i", x) for x in v)


def geometry(count, stride, inputs, vpos, groups, ipos):
    out = b"\x00" + i32(count) + bytes([stride, len(inputs)])
    for n, fmt in inputs:
        out += name(n) + bytes([fmt])
    out += i32(vpos) + bytes([len(groups)]) + i32(*groups) + i32(ipos)
    return out + f32(0, 0, 0, 1, 1, 1)


def material(n):
    # no props, no texture, blend None, culling Back, no kill alpha
    return b"\x00" + name(n) + name(None) + bytes([0, 1]) + f32(1)


def model(n, geom, mats, skin=b"\xff"):
    out = b"\x00" + name(n) + i32(0) + name(None) + f32(0, 0, 0, 0, 0, 0, 1, 1, 1) + i32(geom + 1)
    if geom >= 0:
        out += bytes([len(mats)]) + i32(*mats) + skin
    return out


def animation(n, frames, objects, dpos, events=()):
    out = b"\x00" + name(n) + i32(frames) + f32(30, 1) + bytes([1 | (2 if events else 0)]) + i32(dpos) + i32(len(objects))
    for o, flags in objects:
        out += name(o) + bytes([flags])
    if events:
        out += i32(len(events)) + b"".join(i32(frame) + name(text) for frame, text in events)
    return out


def hmd(geoms, mats, models, anims, data):
    header = b"\x00"  # file props: none
    for records in (geoms, mats, models, anims):
        header += i32(len(records)) + b"".join(records)
    return b"HMD\x02" + i32(len(header) + 12) + header + i32(len(data)) + data


def triangle_data(indexes, extra_words=()):
    """Three vertices of a position and extra words, then the u16 indexes."""
    data = b""
    for v in range(3):
        data += f32(v, v % 2, 0) + (extra_words[v] if extra_words else b"")
    vertex_end = len(data)
    data += b"".join(struct.pack("<H", i) for i in indexes)
    return data, vertex_end


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus"
    files = {}

    data, ipos = triangle_data([0, 1, 65535])
    files["hmd_library_fuzz/index_past_vertices.hmd"] = hmd(
        [geometry(3, 3, [("position", 3)], 0, [3], ipos)], [material("m")], [model("Tri", 0, [0])], [], data)

    # position, weights (3), joints packed in one word; the skin binds three joints (palette 3)
    words = [f32(1, 0, 0) + bytes([0, 0, 0, 0]), f32(0.5, 0.5, 0) + bytes([1, 200, 0, 0]), f32(1, 0, 0) + bytes([2, 0, 0, 0])]
    data, ipos = triangle_data([0, 1, 2], words)
    joints = b""
    for k, jn in enumerate(["Root", "Mid", "Top"]):
        joints += b"\x00" + name(jn) + struct.pack("<H", k) + f32(0, 0, k, 0, 0, 0) + struct.pack("<H", k + 1) + f32(0, 0, -k, 0, 0, 0)
    skin = name("Skin") + b"\x00" + struct.pack("<H", 3) + joints + b"\x00"
    files["hmd_library_fuzz/joint_past_palette.hmd"] = hmd(
        [geometry(3, 7, [("position", 3), ("weights", 3), ("indexes", 9)], 0, [3], ipos)], [material("m")],
        [model("Body", 0, [0], skin)], [], data)

    files["hmd_library_fuzz/stride_zero.hmd"] = hmd(
        [geometry(520000000, 0, [], 0, [0], 0)], [material("m")], [model("Empty", 0, [0])], [], b"")

    single = 1 | 32  # HasPosition | SinglePosition: one key, whatever the frame count
    files["hmd_library_fuzz/transition_frames.hmd"] = hmd(
        [], [], [model("Node", -1, [])],
        [animation("Long", 2147483647, [("Node", single)], 0), animation("Longer", 2147483646, [("Node", single)], 12)],
        f32(0, 0, 0, 1, 1, 1))

    files["hmd_library_fuzz/event_frames.hmd"] = hmd(
        [], [], [model("Node", -1, [])],
        [animation("Claimed", 67108864, [], 0, [(0, "hit")]), animation("Late", 2147483647, [], 0, [(2000000000, "end")])],
        b"")

    data, ipos = triangle_data([0, 1, 2])
    whole = hmd([geometry(3, 3, [("position", 3)], 0, [3], ipos)], [material("m")], [model("Tri", 0, [0])], [], data)
    files["hmd_fuzz/cut_header.hmd"] = whole[:40]

    files["fbx_fuzz/non_finite.fbx"] = (
        b"FBXHeaderExtension: { FBXVersion: 7400 }\nObjects: {\n"
        b"Geometry: 10, \"Geometry::G\", \"Mesh\" {\n"
        b"Vertices: *9 { a: 0,0,0,1e999,0,0,0,-1e300,0 }\nPolygonVertexIndex: *3 { a: 0,1,-3 }\n"
        b"LayerElementNormal: 0 { MappingInformationType: \"ByPolygonVertex\" Normals: *9 { a: 0,0,1,0,0,1,-e,0,1 } }\n"
        b"LayerElementUV: 0 { UV: *6 { a: 0,0,1,1e999,0,1 } }\n}\n"
        b"Model: 20, \"Model::M\", \"Mesh\" { Properties70: { } }\n}\n"
        b"Connections: {\nC: \"OO\",20,0\nC: \"OO\",10,20\n}\n")

    for path, content in files.items():
        os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
        with open(os.path.join(root, path), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
