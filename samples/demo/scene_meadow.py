#!/usr/bin/python3
"""A meadow drawn in Tiled and a bee drawn in Aseprite, imported by the packer: the level names the
map (maps/meadow.tmj; maps/meadow.tmx is the same map as XML with its tileset in its own file), the
bee's image names its sprite sheet (art/bee.json) and the bee's record takes its views from the
sheet's tags. Neither tool is needed here: run this file to draw the tiles and the bee and to write
the map, the tileset and the sheet as those tools would. make_content.py calls add() for the level,
the bee's record and the menu button (left of Quit)."""
import base64
import gzip
import json
import struct
import zlib

# The tileset: 32-pixel tiles, 4 to a row, with a margin of 1 and 2 between them (as Tiled allows).
TILE, COLUMNS, ROWS_OF_TILES, MARGIN, SPACING = 32, 4, 3, 1, 2
GRASS, DIRT, RISE, STONE, PLANK, FLOWER, MUSHROOM, REED, WATER_A, WATER_B, BUSH, SPARE = range(12)
# The map: the view's size, 32 x 24 cells; the grass on row 20.
MAP_W, MAP_H = 32, 24
GROUND = 20
FLIP_X, FLIP_Y = 0x80000000, 0x40000000
# The bee's sheet: six 32 x 24 frames in a row.
BEE_W, BEE_H, BEE_FRAMES = 32, 24, 6
BEE_TAGS = [("Fly", 0, 3, "forward"), ("Hover", 0, 2, "pingpong"), ("Rest", 4, 5, "reverse")]
BEE_TIMES = [80, 80, 160, 80, 300, 300]


def gid(tile, flags=0):
    return (tile + 1) | flags


def layers():
    """The map's cells: ground, decoration (with mirrored tiles) and what stands solid."""
    ground = [0] * (MAP_W * MAP_H)
    decor = [0] * (MAP_W * MAP_H)
    solid = [0] * (MAP_W * MAP_H)

    def put(grid, col, row, value):
        grid[row * MAP_W + col] = value

    for col in range(MAP_W):
        pond = 20 <= col <= 23
        put(ground, col, GROUND, gid(WATER_A) if pond else gid(GRASS))
        put(solid, col, GROUND, gid(GRASS))
        for row in range(GROUND + 1, MAP_H):
            put(ground, col, row, gid(DIRT))
    # A mound: a slope up, two cells of grass, the same slope mirrored down.
    for col, tile in ((7, gid(RISE)), (8, gid(GRASS)), (9, gid(GRASS)), (10, gid(RISE, FLIP_X))):
        put(ground, col, GROUND - 1, tile)
        put(solid, col, GROUND - 1, tile)
    # A plank to jump onto, and a stone ledge with a mushroom hanging upside down under it.
    for col in range(13, 17):
        put(ground, col, 15, gid(PLANK))
        put(solid, col, 15, gid(PLANK))
    for col in (26, 27):
        put(ground, col, 12, gid(STONE))
        put(solid, col, 12, gid(STONE))
    put(decor, 26, 13, gid(MUSHROOM, FLIP_Y))
    # Walls at both ends keep the hero in; stones show where they are.
    for row in range(GROUND):
        put(solid, 0, row, gid(STONE))
        put(solid, MAP_W - 1, row, gid(STONE))
    for row in range(GROUND - 4, GROUND):
        put(ground, 0, row, gid(STONE))
        put(ground, MAP_W - 1, row, gid(STONE))
    for col, tile in ((3, gid(FLOWER)), (5, gid(BUSH)), (12, gid(FLOWER, FLIP_X)), (18, gid(REED)),
                      (24, gid(REED, FLIP_X)), (28, gid(FLOWER)), (29, gid(BUSH, FLIP_X))):
        put(decor, col, GROUND - 1, tile)
    return ground, decor, solid


# Objects in map pixels: (name, class, x, y, width, height, properties).
OBJECTS = [("Hero", "Hero", 86, 570, 20, 60, {}),
           ("", "Coin", 200, 620, 0, 0, {}), ("", "Coin", 272, 560, 0, 0, {}), ("", "Coin", 464, 450, 0, 0, {}),
           ("", "Coin", 528, 450, 0, 0, {}), ("", "Coin", 880, 360, 0, 0, {}),
           ("Buzz", "Bee", 512, 200, 0, 0, {"%left": "-300", "%right": "300"})]

TILE_PROPERTIES = {RISE: [("shape", "string", "rise"), ("tag", "int", 3)],
                   PLANK: [("cellKind", "string", "oneWay"), ("tag", "int", 2)],
                   GRASS: [("tag", "int", 1)]}
WATER_ANIMATION = [(WATER_A, 400), (WATER_B, 400)]


def packed_cells(cells):
    return struct.pack("<%dI" % len(cells), *cells)


def tileset_json():
    tiles = [{"id": t, "properties": [{"name": n, "type": k, "value": v} for n, k, v in props]}
             for t, props in sorted(TILE_PROPERTIES.items())]
    tiles.append({"id": WATER_A, "animation": [{"tileid": t, "duration": ms} for t, ms in WATER_ANIMATION]})
    width, height = image_size()
    return {"name": "meadow", "image": "../art/meadow_tiles.png", "imagewidth": width, "imageheight": height,
            "tilewidth": TILE, "tileheight": TILE, "margin": MARGIN, "spacing": SPACING,
            "tilecount": COLUMNS * ROWS_OF_TILES, "columns": COLUMNS, "tiles": tiles}


def image_size():
    return (2 * MARGIN + COLUMNS * TILE + (COLUMNS - 1) * SPACING,
            2 * MARGIN + ROWS_OF_TILES * TILE + (ROWS_OF_TILES - 1) * SPACING)


def object_json(i, name, cls, x, y, w, h, props):
    out = {"id": i + 1, "name": name, "type": cls, "x": x, "y": y, "width": w, "height": h, "rotation": 0,
           "visible": True}
    if w == 0 and h == 0:
        out["point"] = True
    if props:
        out["properties"] = [{"name": k, "type": "string", "value": v} for k, v in props.items()]
    return out


def write_tmj(ground, decor, solid):
    # As Tiled writes it: the tileset embedded, the ground as CSV, the solid cells zlib-compressed.
    tileset = dict(firstgid=1, **tileset_json())
    doc = {"type": "map", "version": "1.10", "orientation": "orthogonal", "renderorder": "right-down",
           "width": MAP_W, "height": MAP_H, "tilewidth": TILE, "tileheight": TILE, "infinite": False,
           "tilesets": [tileset],
           "layers": [
               {"id": 1, "type": "tilelayer", "name": "Ground", "width": MAP_W, "height": MAP_H, "data": ground,
                "opacity": 1, "visible": True, "x": 0, "y": 0},
               {"id": 2, "type": "tilelayer", "name": "Decor", "width": MAP_W, "height": MAP_H,
                "encoding": "base64", "data": base64.b64encode(packed_cells(decor)).decode()},
               {"id": 3, "type": "tilelayer", "name": "Solid", "width": MAP_W, "height": MAP_H,
                "encoding": "base64", "compression": "zlib",
                "data": base64.b64encode(zlib.compress(packed_cells(solid))).decode(),
                "properties": [{"name": "collision", "type": "bool", "value": True}]},
               {"id": 4, "type": "objectgroup", "name": "Things",
                "objects": [object_json(i, *o) for i, o in enumerate(OBJECTS)]}]}
    with open("maps/meadow.tmj", "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def xml_properties(props, indent):
    lines = [indent + "<properties>"]
    lines += [indent + f' <property name="{n}" type="{k}" value="{v}"/>' for n, k, v in props]
    return lines + [indent + "</properties>"]


def write_tsx():
    t = tileset_json()
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<tileset version="1.10" name="meadow" tilewidth="{TILE}" tileheight="{TILE}" spacing="{SPACING}" '
             f'margin="{MARGIN}" tilecount="{t["tilecount"]}" columns="{COLUMNS}">',
             f' <image source="../art/meadow_tiles.png" width="{t["imagewidth"]}" height="{t["imageheight"]}"/>']
    for tile, props in sorted(TILE_PROPERTIES.items()):
        lines += [f' <tile id="{tile}">'] + xml_properties(props, "  ") + [" </tile>"]
    lines += [f' <tile id="{WATER_A}">', "  <animation>"]
    lines += [f'   <frame tileid="{t}" duration="{ms}"/>' for t, ms in WATER_ANIMATION]
    lines += ["  </animation>", " </tile>", "</tileset>"]
    with open("maps/meadow.tsx", "w") as f:
        f.write("\n".join(lines) + "\n")


def write_tmx(ground, decor, solid):
    # The same map as XML: the tileset in its own file, CSV, plain base64 and gzip-compressed cells.
    def csv(cells):
        return "\n" + ",\n".join(",".join(str(c) for c in cells[r * MAP_W:(r + 1) * MAP_W]) for r in range(MAP_H)) + "\n"
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<map version="1.10" orientation="orthogonal" renderorder="right-down" width="{MAP_W}" '
             f'height="{MAP_H}" tilewidth="{TILE}" tileheight="{TILE}" infinite="0">',
             ' <tileset firstgid="1" source="meadow.tsx"/>',
             f' <layer id="1" name="Ground" width="{MAP_W}" height="{MAP_H}">',
             '  <data encoding="csv">' + csv(ground) + "</data>", " </layer>",
             f' <layer id="2" name="Decor" width="{MAP_W}" height="{MAP_H}">',
             '  <data encoding="base64">' + base64.b64encode(packed_cells(decor)).decode() + "</data>", " </layer>",
             f' <layer id="3" name="Solid" width="{MAP_W}" height="{MAP_H}">']
    lines += xml_properties([("collision", "bool", "true")], "  ")
    lines += ['  <data encoding="base64" compression="gzip">' +
              base64.b64encode(gzip.compress(packed_cells(solid), mtime=0)).decode() + "</data>", " </layer>",
              ' <objectgroup id="4" name="Things">']
    for i, (name, cls, x, y, w, h, props) in enumerate(OBJECTS):
        size = "" if w == 0 and h == 0 else f' width="{w}" height="{h}"'
        lines.append(f'  <object id="{i + 1}" name="{name}" type="{cls}" x="{x}" y="{y}"{size}>')
        if props:
            lines += xml_properties([(k, "string", v) for k, v in props.items()], "   ")
        if w == 0 and h == 0:
            lines.append("   <point/>")
        lines.append("  </object>")
    lines += [" </objectgroup>", "</map>"]
    with open("maps/meadow.tmx", "w") as f:
        f.write("\n".join(lines) + "\n")


def draw_tiles(Image, ImageDraw):
    width, height = image_size()
    picture = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    green, dark_green, earth, stone = (96, 176, 72, 255), (60, 130, 50, 255), (134, 96, 62, 255), (140, 140, 150, 255)
    for tile in range(COLUMNS * ROWS_OF_TILES):
        x = MARGIN + (tile % COLUMNS) * (TILE + SPACING)
        y = MARGIN + (tile // COLUMNS) * (TILE + SPACING)
        r = (x, y, x + TILE - 1, y + TILE - 1)
        if tile == GRASS:
            draw.rectangle(r, fill=earth)
            draw.rectangle((x, y, x + TILE - 1, y + 8), fill=green)
            for k in range(4):
                draw.line((x + 3 + 8 * k, y + 8, x + 6 + 8 * k, y + 2), fill=dark_green, width=2)
        elif tile == DIRT:
            draw.rectangle(r, fill=earth)
            for k in range(3):
                draw.ellipse((x + 4 + 10 * k, y + 6 + 7 * k, x + 8 + 10 * k, y + 9 + 7 * k), fill=(104, 72, 44, 255))
        elif tile == RISE:
            draw.polygon([(x, y + TILE - 1), (x + TILE - 1, y), (x + TILE - 1, y + TILE - 1)], fill=earth)
            draw.line((x, y + TILE - 1, x + TILE - 1, y), fill=green, width=6)
        elif tile == STONE:
            draw.rectangle(r, fill=stone, outline=(90, 90, 100, 255), width=2)
            draw.line((x + 2, y + 16, x + 29, y + 16), fill=(110, 110, 120, 255), width=2)
        elif tile == PLANK:
            draw.rectangle((x, y, x + TILE - 1, y + 9), fill=(160, 110, 60, 255), outline=(96, 64, 32, 255), width=2)
        elif tile == FLOWER:
            draw.line((x + 16, y + 31, x + 16, y + 14), fill=dark_green, width=2)
            draw.line((x + 16, y + 24, x + 24, y + 18), fill=dark_green, width=2)
            draw.ellipse((x + 10, y + 6, x + 22, y + 18), fill=(240, 90, 140, 255))
            draw.ellipse((x + 14, y + 10, x + 18, y + 14), fill=(250, 220, 60, 255))
        elif tile == MUSHROOM:
            draw.rectangle((x + 13, y + 14, x + 19, y + 31), fill=(240, 230, 210, 255))
            draw.chord((x + 4, y + 2, x + 28, y + 26), 180, 360, fill=(200, 40, 40, 255))
            draw.ellipse((x + 10, y + 6, x + 14, y + 10), fill=(255, 255, 255, 255))
        elif tile == REED:
            for k, h in enumerate((26, 18, 30)):
                draw.line((x + 10 + 6 * k, y + 31, x + 12 + 6 * k, y + 31 - h), fill=(70, 120, 60, 255), width=2)
            draw.ellipse((x + 21, y, x + 27, y + 10), fill=(110, 70, 40, 255))
        elif tile in (WATER_A, WATER_B):
            draw.rectangle(r, fill=(60, 120, 210, 255))
            shift = 0 if tile == WATER_A else 8
            for k in range(2):
                draw.arc((x + shift + 16 * k - 8, y + 4, x + shift + 16 * k + 8, y + 14), 200, 340,
                         fill=(200, 230, 255, 255), width=2)
        elif tile == BUSH:
            draw.ellipse((x + 2, y + 12, x + 22, y + 31), fill=dark_green)
            draw.ellipse((x + 12, y + 8, x + 30, y + 31), fill=green)
    picture.save("art/meadow_tiles.png", optimize=True)


def draw_bee(Image, ImageDraw):
    # Frames 0-3 flap the wings, 4-5 rest them; the bee faces left as drawn.
    picture = Image.new("RGBA", (BEE_W * BEE_FRAMES, BEE_H), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    for i in range(BEE_FRAMES):
        x0 = i * BEE_W
        wing = [2, 8, 14, 8, 12, 12][i]
        draw.ellipse((x0 + 12, 12 - wing, x0 + 22, 12), fill=(220, 240, 255, 200), outline=(120, 140, 160, 255))
        draw.ellipse((x0 + 6, 9, x0 + 28, 22), fill=(250, 200, 40, 255), outline=(40, 30, 10, 255))
        for k in range(2):
            draw.line((x0 + 14 + 6 * k, 10, x0 + 14 + 6 * k, 21), fill=(40, 30, 10, 255), width=3)
        draw.ellipse((x0 + 2, 11, x0 + 11, 20), fill=(40, 30, 10, 255))
        draw.polygon([(x0 + 28, 15), (x0 + 31, 16), (x0 + 28, 17)], fill=(40, 30, 10, 255))
    picture.save("art/bee.png", optimize=True)
    # As Aseprite exports a sheet by default: frames as a hash in frame order, tags in "meta".
    frames = {f"bee {i}.aseprite": {"frame": {"x": i * BEE_W, "y": 0, "w": BEE_W, "h": BEE_H}, "rotated": False,
                                    "trimmed": False,
                                    "spriteSourceSize": {"x": 0, "y": 0, "w": BEE_W, "h": BEE_H},
                                    "sourceSize": {"w": BEE_W, "h": BEE_H}, "duration": BEE_TIMES[i]}
              for i in range(BEE_FRAMES)}
    meta = {"app": "https://www.aseprite.org/", "version": "1.3", "image": "bee.png", "format": "RGBA8888",
            "size": {"w": BEE_W * BEE_FRAMES, "h": BEE_H}, "scale": "1",
            "frameTags": [{"name": n, "from": a, "to": b, "direction": d, "color": "#000000ff"}
                          for n, a, b, d in BEE_TAGS],
            "layers": [{"name": "Layer 1", "opacity": 255, "blendMode": "normal"}], "slices": []}
    with open("art/bee.json", "w") as f:
        json.dump({"frames": frames, "meta": meta}, f, indent=1)
        f.write("\n")


def main():
    from PIL import Image, ImageDraw
    import os
    os.makedirs("maps", exist_ok=True)
    draw_tiles(Image, ImageDraw)
    draw_bee(Image, ImageDraw)
    ground, decor, solid = layers()
    write_tmj(ground, decor, solid)
    write_tsx()
    write_tmx(ground, decor, solid)


def handler(event, actions):
    return {"event": event, "merge": "replace", "actions": actions}


def fly(x, event):
    return {"action": "FlyToPoint", "object": "t", "durationMs": 2200, "x": x, "y": "-180", "bend1": 0.3,
            "bend2": -0.3, "spanX": 1.0, "spanY": 1.0, "endEvent": event}


def add(project, menu, texts, game_handlers, button, start_actions, sky_tile):
    """The bee's image and record, the meadow level (its sky, then the map), and a menu button left of
    Quit that opens it as Start opens the forest."""
    # Named with its extension, so that its frame table has a file of its own in the development layout.
    project["images"] = [i for i in project["images"] if i["name"] not in ("Art\\Bee", "Art\\Bee.png")]
    project["images"].append({"name": "Art\\Bee.png", "source": "graphics", "aseprite": "art/bee.json"})
    # The bee flies from side to side between the places its map object gives it, facing its way.
    turn = [{"action": "Turn", "object": "t", "mode": m} for m in ("right", "left")]
    project["objects"].append({
        "boxLeft": 14, "boxRight": 14, "boxUp": 10, "boxDown": 10, "zOffset": 0, "name": "Bee", "group": -1,
        "setPoints": [], "collisionGroups": [], "aseprite": "Bee",
        "handlers": [handler("onInit", [{"action": "UpdateBehaviour", "object": "t"}, turn[0], fly("%right", "onThere")]),
                     handler("onThere", [turn[1], fly("%left", "onBack")]),
                     handler("onBack", [turn[0], fly("%right", "onThere")])]})
    # The sky: the forest's picture twice across, reaching a little past the view on every side
    # (the software renderer is very slow with pictures whose edges lie exactly on the view's).
    sky = {"kind": "tile", "name": "Sky", "handlers": [],
           "grid": {"tileWidth": 520, "tileHeight": 776, "cols": 2, "rows": 1, "cells": [sky_tile, sky_tile]}}
    project["levels"].append({"name": "Meadow", "tiled": {"map": "maps/meadow.tmj", "imagePrefix": "Art\\"},
                              "script": "", "handlers": [], "layers": [sky]})
    index = len(texts["default"])
    texts["default"].append("Meadow")
    texts["de"].append("Wiese")
    entry = button(menu["itemCount"], index, 120, [{"action": "Execute", "target": "g", "source": "g",
                                                     "call": ["onOpenMeadow"]}])
    entry["geometry"][0]["x"] = -330
    menu["itemCount"] += 1
    menu["root"]["children"].append(entry)
    game_handlers.append(handler("onOpenMeadow", start_actions("Meadow")))


if __name__ == "__main__":
    main()
