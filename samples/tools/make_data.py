#!/usr/bin/env python3
"""Writes the sample game database samples/res/data.cdb: a few levels, monsters, items, characters,
cards and decks, with tile layers stored raw and as LZ4 frames (made with the lz4 command)."""
import base64, json, os, struct, subprocess

def col(name, type_str, opt=False):
    c = {"name": name, "typeStr": type_str}
    if opt:
        c["opt"] = True
    return c

def sheet(name, columns, lines, props=None):
    return {"name": name, "columns": columns, "lines": lines, "separators": [], "props": props or {}}

def tiles(values):
    return struct.pack("<%dH" % len(values), *values)

def raw_layer(values):
    return base64.b64encode(tiles(values)).decode()

def lz4_layer(values):
    frame = subprocess.run(["lz4", "-q", "-c", "-9", "--no-frame-crc"], input=tiles(values) * 1,
                           capture_output=True, check=True).stdout
    return base64.b64encode(frame).decode().rstrip("=")

# Ground layer of the village: 1 = grass (tile 0), 9 = sand (tile 8), 17 = water (tile 16).
W, H = 8, 6
village = [1] * (W * H)
for y in range(2, 5):
    for x in range(3, 7):
        village[x + y * W] = 9
village[5 + 3 * W] = 17
forest = [1 + (x + y) % 3 for y in range(H) for x in range(W)] * 4  # long enough to compress

tileset = {"stride": 8, "props": [], "sets": [
    {"t": "ground", "x": 0, "y": 0, "w": 1, "h": 1, "opts": {"name": "grass", "priority": 1}},
    {"t": "ground", "x": 0, "y": 1, "w": 1, "h": 1, "opts": {"name": "sand", "priority": 2}},
    {"t": "ground", "x": 0, "y": 2, "w": 1, "h": 1, "opts": {"name": "water", "priority": 3}},
    {"t": "border", "x": 1, "y": 0, "w": 3, "h": 3, "opts": {"borderIn": "sand", "borderOut": "grass"}},
    {"t": "border", "x": 4, "y": 0, "w": 2, "h": 2, "opts": {"borderIn": "sand", "borderOut": "grass", "borderMode": "corner"}},
]}

sheets = [
    sheet("collide", [col("id", "0")], [{"id": "Wall"}, {"id": "Water"}, {"id": "Hole"}]),
    sheet("stats", [col("defenseType", "3"), col("moveDist", "3"), col("levelUp", "16"), col("monster", "16"),
                    col("npc", "16"), col("weapons", "16")],
          [{"defenseType": 1, "moveDist": 4, "levelUp": [10, 25, 50], "monster": {}, "npc": {}, "weapons": {}}]),
    sheet("monster", [col("id", "0"), col("name", "1"), col("life", "3"), col("attack", "3"), col("defense", "3"),
                      col("xp", "3"), col("flags", "3"), col("speed", "4"),
                      col("dropKind", "5:Life,Gold,XP,ShootUp", True), col("npcRef", "6:npc", True)],
          [{"id": "bat", "name": "Bat", "life": 3, "attack": 2, "defense": 0, "xp": 1, "flags": 0, "speed": 1.5,
            "dropKind": 1},
           {"id": "slime", "name": "Slime", "life": 5, "attack": 1, "defense": 1, "xp": 2, "flags": 0, "speed": 0.5},
           {"id": "ogre", "name": "Ogre", "life": 40, "attack": 8, "defense": 3, "xp": 30, "flags": 1, "speed": 1.0,
            "npcRef": "sage"},
           {"id": "ghost", "name": "Ghost", "life": 1, "attack": 1, "defense": 0, "xp": 1, "flags": 0,
            "speed": 2.0, "npcRef": "nobody"}]),
    sheet("npc", [col("id", "0"), col("name", "1"), col("sfx", "5:Def,Girl,Old,Child,Robot,SDeza,SVadid,SRariza,SCeres"),
                  col("hasPortrait", "2"), col("hideName", "2"), col("isFemale", "2", True),
                  col("animMode", "1", True), col("animSpeed", "4", True)],
          [{"id": "sage", "name": "Old sage", "sfx": 2, "hasPortrait": True, "hideName": False},
           {"id": "mila", "name": "Mila", "sfx": 1, "hasPortrait": True, "hideName": False, "isFemale": True}]),
    sheet("active", [col("id", "0"), col("name", "1")], [{"id": "chest", "name": "Chest"}, {"id": "door", "name": "Door"}]),
    sheet("item", [col("id", "0"), col("name", "1"), col("prefix", "1"), col("desc", "1"), col("special", "1"),
                   col("index", "3"), col("attack", "3", True), col("defense", "3", True), col("price", "3", True)],
          [{"id": "sword", "name": "Sword", "prefix": "a", "desc": "A plain sword.", "special": "", "index": 0,
            "attack": 2, "price": 10},
           {"id": "potion", "name": "Potion", "prefix": "a", "desc": "Heals a little.", "special": "heal",
            "index": 1, "price": 5}]),
    sheet("enigma", [col("id", "0"), col("title", "1"), col("desc", "1")],
          [{"id": "pipes", "title": "Pipes", "desc": "Join the pipes."}]),
    sheet("card", [col("id", "0"), col("name", "1"), col("picture", "7"), col("deck", "6:deck"), col("index", "3"),
                   col("attack", "3"), col("cost", "3"), col("life", "3"), col("type", "3")],
          [{"id": "knight", "name": "Knight", "picture": "", "deck": "start", "index": 0, "attack": 2, "cost": 1,
            "life": 3, "type": 0},
           {"id": "dragon", "name": "Dragon", "picture": "", "deck": "start", "index": 1, "attack": 6, "cost": 4,
            "life": 8, "type": 1}]),
    sheet("deck", [col("id", "0"), col("index", "3"), col("life", "3", True), col("list", "8")],
          [{"id": "start", "index": 0, "life": 20, "list": [{"cardId": "knight"}, {"cardId": "dragon"}, {"cardId": None}]}]),
    sheet("levelEntry", [col("id", "0"), col("names", "1"), col("kind", "5:Zelda,Platform,Map,Shoot,BeatThem"),
                         col("music", "1"), col("groupWith", "1", True)],
          [{"id": "village", "names": "Village", "kind": 0, "music": "village", "groupWith": ""},
           {"id": "forest", "names": "Forest", "kind": 1, "music": "forest", "groupWith": ""}]),
    sheet("levelData", [col("level", "6:levelEntry"), col("time", "3"), col("width", "3"), col("height", "3"),
                        col("group", "3"), col("flags", "10:NoAttack,NoMonsterSlot,NoSky,AutoScroll,WaterHorizon,NoZSoilDecal,HighCamera,NoOutline,StreetCamera,BigThing"),
                        col("backgroundColor", "11"), col("layers", "8"), col("backgrounds", "8"), col("collide", "12:collide"),
                        col("tileProps", "16"), col("triggers", "8"), col("actives", "8"), col("npcs", "8"),
                        col("monsters", "8"), col("props", "17")],
          [{"level": "village", "time": 0, "width": W, "height": H, "group": 0, "flags": 0, "backgroundColor": 0x203040,
            "layers": [{"name": "ground", "data": {"file": "tiles.png", "size": 16, "stride": 8, "data": raw_layer(village)}}],
            "backgrounds": [], "collide": "", "tileProps": {}, "triggers": [], "actives": [], "npcs": [{"kind": "sage", "x": 2, "y": 2}],
            "monsters": [{"kind": "bat", "x": 5, "y": 1}, {"kind": None, "x": 1, "y": 1}],
            "props": {"layers": [{"l": "ground", "p": {"alpha": 1.0, "mode": "ground"}}], "tileSize": 16}},
           {"level": "forest", "time": 1, "width": W, "height": H * 4, "group": 0, "flags": 5, "backgroundColor": 0,
            "layers": [{"name": "ground", "data": {"file": "tiles.png", "size": 16, "stride": 8, "data": lz4_layer(forest)}}],
            "backgrounds": [], "collide": "", "tileProps": {}, "triggers": [], "actives": [], "npcs": [],
            "monsters": [{"kind": "slime", "x": 3, "y": 3}],
            "props": {"layers": [{"l": "ground", "p": {"alpha": 0.5, "color": 0xFF0000, "mode": "ground"}}]}}],
          props={"level": {"tileSets": {"tiles.png": tileset}}}),
]

doc = {"sheets": sheets, "customTypes": [{"name": "Action", "cases": [{"name": "Goto", "args": [col("level", "6:levelEntry")]}]}],
       "compress": False}
out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "res", "data.cdb")
with open(out, "w", encoding="utf-8") as f:
    json.dump(doc, f, indent="\t", ensure_ascii=False)
    f.write("\n")
print("wrote", os.path.normpath(out))
