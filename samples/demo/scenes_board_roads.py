"""Two small scenes of the sample game, reached from the menu: a grid-match board (click a gem, then a
neighbour, to swap them; runs of three or more vanish for ten points each, the columns fall and new
gems drop in, cascading) and a little town whose people walk a road network from one named place to
the next (every named place passed counts a point). make_art.py calls draw_art for their pictures;
make_content.py calls add_scenes for their records, levels, menu buttons and game handlers."""
import heapq
import math

# --- The town's roads ---------------------------------------------------------------------------------
# Points in world units (the level is the view, 1024 x 768, centred); unnamed ones are corners.
ROAD_POINTS = [("Home", -380, -220), ("", -380, 120), ("Shop", 0, 120), ("Park", 380, 120), ("Well", 0, -220),
               ("", 380, -220), ("Pond", -150, 300)]
# Connections: (from, to, curve offsets of the two control points or None for a straight road).
ROAD_LINKS = [(0, 1, None), (1, 2, None), (2, 3, None), (0, 4, None), (4, 2, None), (4, 5, None), (5, 3, None),
              (1, 6, (40, 160, -160, 0)), (6, 2, (120, 0, -20, 120))]
# The people: image name, start point, speed.
WALKERS = [("Art\\Hero", "Home", 220), ("Art\\Beetle", "Park", 160), ("Art\\Hero", "Pond", 190)]

# --- The board --------------------------------------------------------------------------------------------
BOARD_COLS, BOARD_ROWS, BOARD_CELL = 6, 6, 64
TOWN_CELL = 64
GEM_COLOURS = [(220, 50, 60), (60, 180, 80), (60, 110, 230), (240, 200, 40), (170, 80, 200)]
GEM_SIZE = 56
MATCH_POINTS = 10


def curve_points(a, b, offsets, steps=24):
    (ax, ay), (bx, by) = a, b
    c1 = (ax + offsets[0], ay + offsets[1])
    c2 = (bx + offsets[2], by + offsets[3])
    out = []
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        out.append((u ** 3 * ax + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t ** 3 * bx,
                    u ** 3 * ay + 3 * u * u * t * c1[1] + 3 * u * t * t * c2[1] + t ** 3 * by))
    return out


def draw_art(add, image_module, draw_module):
    """Adds the gems strip, the board and the town pictures through make_art's `add`."""
    Image, ImageDraw = image_module, draw_module

    gems = Image.new("RGBA", (GEM_SIZE * len(GEM_COLOURS), GEM_SIZE), (0, 0, 0, 0))
    draw = ImageDraw.Draw(gems)
    for i, colour in enumerate(GEM_COLOURS):
        x0, c, r = i * GEM_SIZE, GEM_SIZE / 2, GEM_SIZE / 2 - 5
        corners = [3, 4, 4, 5, 6][i]
        shape = [(x0 + c + r * math.sin(2 * math.pi * k / corners + (math.pi / 4 if corners == 4 and i == 2 else 0)),
                  c - r * math.cos(2 * math.pi * k / corners + (math.pi / 4 if corners == 4 and i == 2 else 0)))
                 for k in range(corners)]
        if i == 0:
            draw.ellipse((x0 + 5, 5, x0 + GEM_SIZE - 6, GEM_SIZE - 6), fill=colour + (255,), outline=(255, 255, 255, 255), width=3)
        else:
            draw.polygon(shape, fill=colour + (255,), outline=(255, 255, 255, 255))
        draw.ellipse((x0 + c - 12, c - 14, x0 + c - 4, c - 6), fill=(255, 255, 255, 160))
    gems.save("art/gems.png", optimize=True)
    gem_frames = [{"index": i, "left": i * GEM_SIZE, "right": i * GEM_SIZE + GEM_SIZE - 1, "top": 0,
                   "bottom": GEM_SIZE - 1} for i in range(len(GEM_COLOURS))]
    add("Gems", gem_frames, "gems")

    # Pictures of the whole view would cost every pixel of every frame: the board is only the board,
    # and the town is cut into cells of 64 of which only those with a road or a house are drawn.
    side = BOARD_COLS * BOARD_CELL + 16
    board = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    draw = ImageDraw.Draw(board)
    for r in range(BOARD_ROWS):
        for c in range(BOARD_COLS):
            shade = (62, 54, 92) if (r + c) % 2 else (48, 42, 74)
            draw.rectangle((8 + c * BOARD_CELL, 8 + r * BOARD_CELL, 8 + (c + 1) * BOARD_CELL - 1,
                            8 + (r + 1) * BOARD_CELL - 1), fill=shade + (255,))
    draw.rectangle((2, 2, side - 3, side - 3), outline=(200, 190, 240, 255), width=4)
    board.save("art/board.png", optimize=True)
    add("Gameboard", [{"index": 0, "left": 0, "right": side - 1, "top": 0, "bottom": side - 1}], "board")

    town = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    draw = ImageDraw.Draw(town)
    at = [(x + 512, y + 384) for _, x, y in ROAD_POINTS]
    for a, b, curve in ROAD_LINKS:
        line = curve_points(at[a], at[b], curve) if curve else [at[a], at[b]]
        draw.line(line, fill=(214, 190, 130, 255), width=28, joint="curve")
    for (name, _, _), (x, y) in zip(ROAD_POINTS, at):
        draw.ellipse((x - 14, y - 14, x + 14, y + 14), fill=(214, 190, 130, 255))
        if name:
            draw.rectangle((x - 34, y - 70, x + 34, y - 24), fill=(180, 90, 60, 255), outline=(80, 40, 20, 255),
                           width=3)
            draw.polygon([(x - 42, y - 70), (x, y - 100), (x + 42, y - 70)], fill=(120, 50, 40, 255))
    town.save("art/town.png", optimize=True)
    cells = []
    for row in range(768 // TOWN_CELL):
        for col in range(1024 // TOWN_CELL):
            box = (col * TOWN_CELL, row * TOWN_CELL, (col + 1) * TOWN_CELL, (row + 1) * TOWN_CELL)
            if town.crop(box).getbbox():
                cells.append({"index": len(cells), "left": box[0], "right": box[2] - 1, "top": box[1],
                              "bottom": box[3] - 1})
    add("Town", cells, "town")


# --- Content --------------------------------------------------------------------------------------------


def next_hops():
    """The routing tables: shortest ways (by straight length) from every point to every named one."""
    n = len(ROAD_POINTS)
    edges = {i: [] for i in range(n)}
    for a, b, _ in ROAD_LINKS:
        d = math.dist(ROAD_POINTS[a][1:], ROAD_POINTS[b][1:])
        edges[a].append((b, d))
        edges[b].append((a, d))
    targets = [i for i, (name, _, _) in enumerate(ROAD_POINTS) if name]
    table = [[0] * len(targets) for _ in range(n)]
    for column, target in enumerate(targets):
        # Dijkstra from the target: each point's next hop is its neighbour on the way there.
        dist, hop, todo = {target: 0.0}, {target: target}, [(0.0, target)]
        while todo:
            d, at = heapq.heappop(todo)
            if d > dist[at]:
                continue
            for other, length in edges[at]:
                if d + length < dist.get(other, math.inf):
                    dist[other] = d + length
                    hop[other] = at
                    heapq.heappush(todo, (d + length, other))
        for i in range(n):
            table[i][column] = hop[i]
    return targets, table


def road_layer():
    targets, table = next_hops()
    points = [{"position": [{"x": x, "y": y}], "name": name, "extentUp": 20, "extentDown": 20, "extentLeft": 20,
               "extentRight": 20, "blocked": False,
               "links": sorted({b for a, b, _ in ROAD_LINKS if a == i} | {a for a, b, _ in ROAD_LINKS if b == i})}
              for i, (name, x, y) in enumerate(ROAD_POINTS)]
    connections = [{"from": a, "to": b, "curve": None if curve is None else
                    {"c1x": float(curve[0]), "c1y": float(curve[1]), "c2x": float(curve[2]), "c2y": float(curve[3])}}
                   for a, b, curve in ROAD_LINKS]
    return {"kind": "road", "name": "Roads", "handlers": [], "width": 1024, "height": 768,
            "network": {"points": points, "targets": targets, "nextHop": table}, "connections": connections}


def picture_layer(name, tile, side):
    return {"kind": "tile", "name": name, "handlers": [],
            "grid": {"tileWidth": side, "tileHeight": side, "cols": 1, "rows": 1, "cells": [tile]}}


def town_layer(project, first_tile):
    # One tile per drawn cell of the town picture, in the cell its frame was cut from.
    cells = [None] * ((1024 // TOWN_CELL) * (768 // TOWN_CELL))
    frames = project["images"][image_index(project, "Art\\Town")]["pictures"][0]["frames"]
    for frame in frames:
        cells[frame["top"] // TOWN_CELL * (1024 // TOWN_CELL) + frame["left"] // TOWN_CELL] = first_tile + frame["index"]
    return {"kind": "tile", "name": "Map", "handlers": [],
            "grid": {"tileWidth": TOWN_CELL, "tileHeight": TOWN_CELL, "cols": 1024 // TOWN_CELL,
                     "rows": 768 // TOWN_CELL, "cells": cells}}


def image_index(project, name):
    return [image["name"] for image in project["images"]].index(name)


def action(action_type, **fields):
    out = {"action": action_type}
    out.update(fields)
    return out


def square(operation, *arguments):
    # Operations that take no arguments still need one for the action to run.
    return action("Square", operation=operation, arguments=list(arguments) or ["-"])


def set_var(target, operation, source):
    return action("SetVar", target=target, operation=operation, source=source)


def if_var(left, comparison, right, then, otherwise=()):
    return action("IfVar", left=left, comparison=comparison, right=right, then=list(then), **{"else": list(otherwise)})


def call_level(event, *arguments):
    return action("Execute", target="l", source="l", call=[event, *arguments])


def handler(event, actions):
    return {"event": event, "merge": "replace", "actions": actions}


def static_object(name, image, frame, size, handlers):
    view = {"kind": "static", "name": "Gem", "image": image, "sizes": [{"width": size, "height": size, "offsetX": 0,
                                                                       "offsetY": 0}], "flip": "none", "shape": None,
            "frame": frame}
    half = size // 2
    return {"boxLeft": half, "boxRight": half, "boxUp": half, "boxDown": half, "zOffset": 0, "name": name,
            "group": -1, "setPoints": [], "collisionGroups": [], "views": [view], "handlers": handlers}


def score(points):
    return [set_var("$score", "add", str(points)), action("GuiExecute", target="GHud", call=["onScore"])]


def board_level(first_gem, board_tile):
    kinds = [str(first_gem + k) for k in range(len(GEM_COLOURS))]
    locals_ = ["#first", "#second", "#busy", "#matched", "#adjacent", "#r", "#c", "#x", "#y", "#t", "#key",
               "#kind", "#record"]
    create = ([action("SetLevel", kind=0, arguments=["true"]),
               action("LevelInput", binding="Click", mode="click")]
              + [action("AddVar", name=name, value="-1" if name in ("#first", "#second") else "0") for name in locals_]
              + [square("fill", *kinds)])
    # Each gem drawn for a cell is made there and recorded with its kind.
    fill_element = [square("cellPosition", "b0", "b1", "#x", "#y"),
                    action("Create", reference="n", object="b2", layer="Board", x="#x", y="#y", reload=False,
                           result="#key"),
                    square("setKey", "b0", "b1", "#key"),
                    set_var("#kind", "set", "b2"), set_var("#kind", "subtract", str(first_gem)),
                    square("setKind", "b0", "b1", "#kind")]
    # A gem flies to its cell.
    place = [square("cellOfKey", "b0", "#r", "#c"), square("cellPosition", "#r", "#c", "#x", "#y"),
             action("FlyToPoint", object="b0", durationMs=150, x="#x", y="#y", bend1=0.0, bend2=0.0, spanX=1.0,
                    spanY=1.0, endEvent="")]
    select = [set_var("#first", "set", "b0"), action("Set", object="#first", operation=38, arguments=["1.2", "1.2"])]
    swap = [set_var("#second", "set", "b0"), set_var("#busy", "set", "1"), square("swapKeys", "#first", "#second"),
            call_level("onPlace", "#first"), call_level("onPlace", "#second"), set_var("#matched", "set", "0"),
            square("findMatches", "#first", "#second"),
            action("ExecuteWait", target="l", source="l", delay="250", blocking=False, call=["onAfterSwap"])]
    pick = [if_var("#busy", "equal", "0", [
        if_var("#first", "equal", "-1", select, [
            square("areAdjacent", "#first", "b0", "#adjacent"),
            action("Set", object="#first", operation=38, arguments=["1", "1"]),
            if_var("#adjacent", "equal", "1", swap, select)])])]
    # Matched gems go at once, for points.
    matched = [set_var("#matched", "add", "1"), action("Remove", object="b0"), square("clear", "b0")] + score(MATCH_POINTS)
    after_swap = [if_var("#matched", "equal", "0",
                         [square("swapKeys", "#first", "#second"), call_level("onPlace", "#first"),
                          call_level("onPlace", "#second"), set_var("#busy", "set", "0"),
                          set_var("#first", "set", "-1")],
                         [set_var("#first", "set", "-1"), call_level("onFall")])]
    # Columns close their gaps from the bottom up; new gems drop into the empty cells from above.
    fall = [square("consolidateColumns"), square("fireEmpty"),
            action("ExecuteWait", target="l", source="l", delay="300", blocking=False, call=["onSettle"])]
    consolidate_col = [square("cellOfKey", "b0", "#r", "#c"), square("fallTarget", "#r", "#c", "#t"),
                       square("moveCell", "#r", "#c", "#t", "#c"), call_level("onPlace", "b0")]
    refill = [square("cellOfIndex", "b0", "#r", "#c"),
              action("Random", target="#kind", minimum="0", maximum=str(len(GEM_COLOURS) - 1)),
              set_var("#record", "set", "#kind"), set_var("#record", "add", str(first_gem)),
              square("cellPosition", "#r", "#c", "#x", "#y"),
              action("Create", reference="n", object="#record", layer="Board", x="#x", y="-420", reload=False,
                     result="#key"),
              square("setKey", "#r", "#c", "#key"), square("setKind", "#r", "#c", "#kind"),
              call_level("onPlace", "#key")]
    # The fall may line up new runs: they go too, and the board falls again until it is still.
    settle = ([set_var("#matched", "set", "0")] + [square("findMatches", str(k)) for k in range(len(GEM_COLOURS))]
              + [if_var("#matched", "greater", "0", [call_level("onFall")], [set_var("#busy", "set", "0")])])
    handlers = [handler("onCreate", create), handler("onFillElement", fill_element), handler("onPlace", place),
                handler("onPick", pick), handler("onMach3SameA", matched), handler("onMach3SameB", matched),
                handler("onMach3Same", matched), handler("onAfterSwap", after_swap), handler("onFall", fall),
                handler("onConsolidateCol", consolidate_col), handler("onSquareEmpty", refill),
                handler("onSettle", settle)]
    return {"name": "Board", "width": 1024, "height": 768, "script": "", "objectCount": 0, "handlers": handlers,
            "layers": [picture_layer("Backdrop", board_tile, BOARD_COLS * BOARD_CELL + 16),
                       {"kind": "square", "name": "Board", "handlers": [], "cellSize": BOARD_CELL,
                        "cols": BOARD_COLS, "rows": BOARD_ROWS}]}


def walker_record(name, image, speed):
    # Walks from named place to named place, chosen at random, counting the places it passes.
    view = {"kind": "animated", "name": "Walk", "image": image,
            "sizes": [{"width": 48, "height": 48, "offsetX": 0, "offsetY": 0}], "flip": "none", "shape": None,
            "frames": [0, 1], "duration": 180, "loop": True, "randomStart": False, "timing": "own"}
    places = [place for place, _, _ in ROAD_POINTS if place]
    go_on = [action("RandomEnum", target="%goal", options=places, different=True),
             action("SetMoveRoad", object="t", operation="goTo", arguments=["%goal"])]
    init = [action("AddVar", name="%goal", value="none"), action("UpdateBehaviour", object="t"),
            action("Set", object="t", operation=8, arguments=[str(speed)]),
            action("MoveRoad", object="t", offsetX=0, offsetY=-16, arrivalEvent="onArrive")]
    return {"boxLeft": 20, "boxRight": 20, "boxUp": 20, "boxDown": 20, "zOffset": 0, "name": name, "group": -1,
            "setPoints": [], "collisionGroups": [], "views": [view],
            "handlers": [handler("onInit", init), handler("onStart", go_on), handler("onArrive", go_on),
                         handler("onRoad", score(1))]}


def town_level(first_walker, map_layer):
    # Each stands on its starting place as it is made (the road layer is read before them).
    placed = [{"record": first_walker + i, "levelIndex": i, "position": [{"x": 0, "y": 0}], "box": None,
               "handlers": [{"event": "onInit", "merge": "append", "actions": [
                   action("SetMoveRoad", object="t", operation="place", arguments=[start])]}]}
              for i, (_, start, _) in enumerate(WALKERS)]
    # Everyone sets off once the level is up.
    create = [action("Execute", target=str(i), source=str(i), call=["onStart"]) for i in range(len(WALKERS))]
    return {"name": "Town", "width": 1024, "height": 768, "script": "", "objectCount": len(WALKERS),
            "handlers": [handler("onCreate", create)],
            "layers": [map_layer, road_layer(),
                       {"kind": "item", "name": "People", "handlers": [], "width": 1024, "height": 768,
                        "objects": placed}]}


def add_scenes(project, menu, texts, game_handlers, button, start_actions):
    """Adds both scenes: records, tiles, levels, two menu buttons (left and right of Options) and the
    game handlers that open them. `start_actions(level)` gives the actions that open a level with the
    head-up display, as Start does."""
    first_gem = len(project["objects"])
    gems = image_index(project, "Art\\Gems")
    gem_handlers = [handler("onInit", [action("Set", object="t", operation=39, arguments=["2"]),
                                       action("AddVar", name="%me", value="0"),
                                       action("Get", object="t", property="index", output="%me"),
                                       action("UpdateBehaviour", object="t")]),
                    handler("onClick", [call_level("onPick", "%me")])]
    project["objects"] += [static_object(f"Gem{k}", gems, k, GEM_SIZE, gem_handlers) for k in range(len(GEM_COLOURS))]
    first_walker = len(project["objects"])
    project["objects"] += [walker_record(f"Walker{i}", image_index(project, image), speed)
                           for i, (image, _, speed) in enumerate(WALKERS)]
    board_tile = len(project["tiles"])
    project["tiles"].append({"view": {"kind": "static", "image": image_index(project, "Art\\Gameboard"), "frame": 0}})
    town = image_index(project, "Art\\Town")
    first_town_tile = len(project["tiles"])
    project["tiles"] += [{"view": {"kind": "static", "image": town, "frame": frame["index"]}}
                         for frame in project["images"][town]["pictures"][0]["frames"]]
    project["levels"] += [board_level(first_gem, board_tile),
                          town_level(first_walker, town_layer(project, first_town_tile))]

    for scene, label, x in (("Board", ("Match", "Paare"), -330), ("Town", ("Roads", "Wege"), 330)):
        index = len(texts["default"])
        texts["default"].append(label[0])
        texts["de"].append(label[1])
        event = "onOpen" + scene
        entry = button(menu["itemCount"], index, 30, [action("Execute", target="g", source="g", call=[event])])
        entry["geometry"][0]["x"] = x
        menu["itemCount"] += 1
        menu["root"]["children"].append(entry)
        game_handlers.append(handler(event, start_actions(scene)))
