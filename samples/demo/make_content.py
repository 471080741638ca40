#!/usr/bin/env python3
"""Writes the sample game's scripts, cursor, GUIs, levels and texts into project.json (the pictures'
frame tables come from make_art.py). The game: a main menu (start, options toggling full screen,
quit) with the engine-drawn cursor and click sounds; Start opens a round in the level with its
head-up display, where the player steers the hero (scene_level.py) with the arrow keys, Space and
Control or a gamepad: it walks, jumps (once more in the air), climbs the ladder to a plank, pushes the
crates on the ground and the mound; a bird flies a curve across the sky and a beetle patrols the plank,
sending the hero back to the start when they meet; each coin touched (or clicked) is taken for ten
points, with the coin sound, the counter counts up to the score and the bar shows the time left; the
round ends after two minutes, or with Escape, back in the menu. Run it from this folder."""
import json

import scene_film_options
import scene_meadow
import scenes_board_roads
import scene_level

SCREEN_W, SCREEN_H = 1024, 768
# Image and font indexes as make_art.py lists them.
BUTTONS, CURSOR, TILES, SKY, HILLS, TREES, HERO, COIN, BONES, PROGRESS, BIRD, BEETLE = range(1, 13)
# Tile records: ground pictures, the three backgrounds, a plank and grass slopes.
T_GRASS, T_DIRT, T_SKY, T_HILLS, T_TREES, T_PLANK, T_RISE, T_FALL = range(8)
# Frames of the tiles picture.
F_GRASS, F_PLANK, F_RISE, F_FALL, F_CRATE = 0, 4, 5, 6, 7
# Collision records: solid ground, a one-way plank, and slopes rising and falling to the right.
C_SOLID, C_PLANK, C_RISE, C_FALL = range(4)
# Object groups; crates collide with crates.
GROUPS = ["enemies", "coins", "crates", "ladders"]
G_ENEMIES, G_COINS, G_CRATES, G_LADDERS = range(4)
# The ground's cells: 63 columns of 64 pixels, grass on row 10. A plank floats on row 7 over columns
# 24-26 and a grassy mound rises over columns 33-35 of row 9.
COLS, ROWS, CELL = 63, 12, 64
GROUND_ROW, PLANK_ROW, PLANK_COLS, MOUND_ROW, MOUND_COLS = 10, 7, range(24, 27), 9, (33, 34, 35)
FONT = 0
# Sounds: 0 music, 1 click, 2 coin.
CLICK, COIN_SOUND = 1, 2
# Where the bird turns back (and starts, mirrored).
BIRD_X, BIRD_Y = 420, -250
# A round's length in seconds, and the points a coin is worth.
ROUND_SECONDS, COIN_POINTS = 120, 10
# Item ids of the head-up display.
HUD_BAR, HUD_SCORE = 2, 3
TEXTS = {
    "default": ["Bramble Demo", "Start", "Options", "Quit", "Score: [%c]", "Escape: back to the menu",
                "Full screen on or off"],
    "de": ["Bramble-Demo", "Los", "Optionen", "Beenden", "Punkte: [%c]", "Escape: zurück zum Menü",
           "Vollbild an oder aus"],
}
T_TITLE, T_START, T_OPTIONS, T_QUIT, T_SCORE, T_BACK = range(6)


def geometry(x, y, w, h):
    return [{"x": x, "y": y, "pivotX": 0, "pivotY": 0, "width": w, "height": h, "scaleX": 1.0, "scaleY": 1.0}]


def view_geometry(w, h):
    return [{"width": w, "height": h, "offsetX": 0, "offsetY": 0}]


def static_view(view_id, image, frame, w, h):
    return {"kind": "static", "id": view_id, "name": "", "geometry": view_geometry(w, h), "flip": "none",
            "image": image, "frame": frame}


def text_view(view_id, text, w, h, red=1.0, green=1.0, blue=1.0):
    return {"kind": "text", "id": view_id, "name": "", "geometry": view_geometry(w, h), "flip": "none",
            "red": red, "green": green, "blue": blue, "alpha": 1.0, "font": FONT, "hAlign": "centre",
            "text": text}


def item(kind, item_id, x, y, w, h, mouse="ignore", handlers=(), **fields):
    out = {"kind": kind, "id": item_id, "enabled": True, "mouseMode": mouse, "geometry": geometry(x, y, w, h),
           "red": 1.0, "green": 1.0, "blue": 1.0, "alpha": 1.0, "handlers": list(handlers)}
    out.update(fields)
    return out


def panel(item_id, children, handlers=()):
    return item("panel", item_id, 0, 0, SCREEN_W, SCREEN_H, "check", handlers, clip=False, anchor="none",
                children=children)


def text_item(item_id, text, x, y, w, h):
    return item("text", item_id, x, y, w, h, font=FONT, hAlign="centre", vAlign="centre", wrap=False, text=text)


def button(item_id, label, y, on_click):
    views = [static_view(0, BUTTONS, 0, 240, 64), static_view(1, BUTTONS, 4, 240, 64),
             static_view(2, BUTTONS, 2, 240, 64), static_view(3, BUTTONS, 3, 240, 64),
             static_view(4, BUTTONS, 3, 240, 64), text_view(5, label, 220, 30)]
    click = [{"action": "PlaySound", "sound": CLICK, "looping": False, "idVariable": ""}] + on_click
    return item("button", item_id, 0, y, 240, 64, "full", [{"event": "onClick", "merge": "replace", "actions": click}],
                views=views, current=0, normalView=0, glowView=1, downView=2, lockedView=3, disabledView=4,
                normalExtras=[5], overExtras=[5], downExtras=[5], lockedExtras=[5], disabledExtras=[5],
                overUsesNormalExtras=True, stayDown=False)


def background(name, tile, w, h, parallax, offset_y=0):
    # One picture repeated endlessly across, scrolling slower than the level the larger the parallax.
    return {"kind": "background", "name": name, "handlers": [],
            "grid": {"tileWidth": w, "tileHeight": h, "cols": 1, "rows": 1, "cells": [tile]},
            "modeX": "relative", "modeY": "fixed", "parallaxX": parallax, "parallaxY": 1.0, "speedX": 0.0,
            "speedY": 0.0, "offsetX": 0, "offsetY": offset_y, "centreX": False, "centreY": False}


def cell_grid(ground, plank, mound, wall):
    # The cells of the ground's grid with what stands on each: `mound` gives the rise, top and fall;
    # a wall at either end keeps the hero in the level.
    cells = [None] * (COLS * GROUND_ROW) + [ground] * COLS + [None] * COLS
    for row in range(GROUND_ROW):
        cells[row * COLS] = cells[row * COLS + COLS - 1] = wall
    for col in PLANK_COLS:
        cells[PLANK_ROW * COLS + col] = plank
    for col, what in zip(MOUND_COLS, mound):
        cells[MOUND_ROW * COLS + col] = what
    return cells


def ground():
    # Grass on the eleventh row, earth on the twelfth, the plank and the mound.
    cells = cell_grid(T_GRASS, T_PLANK, (T_RISE, T_GRASS, T_FALL), T_DIRT)
    cells[(GROUND_ROW + 1) * COLS:] = [T_DIRT] * COLS
    return {"kind": "tile", "name": "Ground", "handlers": [],
            "grid": {"tileWidth": CELL, "tileHeight": CELL, "cols": COLS, "rows": ROWS, "cells": cells}}


def solid_ground():
    # What objects stand on: the same shapes as the tiles show. Tags tell the ground apart (1 grass,
    # 2 the plank, 3 the mound).
    cells = cell_grid({"record": C_SOLID, "tag": 1}, {"record": C_PLANK, "tag": 2},
                      [{"record": r, "tag": 3} for r in (C_RISE, C_SOLID, C_FALL)], {"record": C_SOLID, "tag": 0})
    return {"kind": "collision", "name": "Solid", "handlers": [],
            "grid": {"cellWidth": CELL, "cellHeight": CELL, "cols": COLS, "rows": ROWS, "cells": cells}}


def collision_records():
    def record(frame, shape, kind):
        return {"image": TILES, "frame": frame, "shape": shape, "cellKind": kind, "zoneKey": 0}
    return [record(F_GRASS, "block", "solid"), record(F_PLANK, "block", "oneWay"),
            record(F_RISE, "rise", "solid"), record(F_FALL, "fall", "solid")]


def object_view(kind, name, image, w, h, **fields):
    out = {"kind": kind, "name": name, "image": image,
           "sizes": [{"width": w, "height": h, "offsetX": 0, "offsetY": 0}], "flip": "none", "shape": None}
    out.update(fields)
    return out


def animated_view(name, image, frames, duration, w, h):
    return object_view("animated", name, image, w, h, frames=frames, duration=duration, loop=True,
                       randomStart=False, timing="own")


def node(node_id, name, frame, x, y, keys, children=()):
    return {"id": node_id, "name": name, "frame": frame, "visible": True, "pivotX": 0, "pivotY": 0, "x": x, "y": y,
            "rotation": 0.0, "scaleX": 1.0, "scaleY": 1.0, "keyLists": [{"keys": keys}], "children": list(children)}


def swing(x, y, angle):
    # Rotation keys there and back over one second.
    return [{"time": t, "x": x, "y": y, "rotation": a, "scaleX": 1.0, "scaleY": 1.0}
            for t, a in [(0, -angle), (500, angle), (1000, -angle)]]


def dancer_view():
    # A body swaying, its head nodding and its arms swinging: Bones frames 0 body, 1 head, 2 arm.
    root = node(0, "Body", 0, 0, 0, swing(0, 0, 8), [
        node(1, "Head", 1, 0, -36, swing(0, -36, 15)),
        node(2, "LeftArm", 2, -18, -10, swing(-18, -10, 40)),
        node(3, "RightArm", 2, 18, -10, swing(18, -10, -40)),
    ])
    return object_view("skeletal", "Dance", BONES, 32, 48,
                       animations=[{"name": "Dance", "reserved": 0, "lengthFactorA": 1000, "lengthFactorB": 1,
                                    "randomStart": False, "loop": True}],
                       root=root, drawList=[2, 3, 0, 1])


def object_record(name, half, view):
    return {"boxLeft": half, "boxRight": half, "boxUp": half, "boxDown": half, "zOffset": 0, "name": name,
            "group": -1, "setPoints": [], "collisionGroups": [], "views": [view], "handlers": []}


def handler(event, actions):
    return {"event": event, "merge": "replace", "actions": actions}


def process(kind, resource, name):
    return {"action": "Process", "kind": kind, "resource": resource, "name": name}


# The options the player chose, in the per-user folder.
OPTIONS_FILE = "Options.dat"


def set_process(name, kind, value=""):
    return {"action": "SetProcess", "name": name, "kind": kind, "value": value}


def call_game(event):
    # Handlers that open screens run on the game, which outlives the menu and hears the loading.
    return {"action": "Execute", "target": "g", "source": "g", "call": [event]}


def loading(done_event):
    return {"action": "LoadingData", "itemEvent": "", "doneEvent": done_event}


def bind_pointer():
    return {"action": "GuiPressInput", "mode": "bind", "input": "Click"}


def gui_set(item_id, kind, arguments):
    return {"action": "GuiSet", "item": str(item_id), "kind": kind, "arguments": arguments}


def set_var(target, operation, source):
    return {"action": "SetVar", "target": target, "operation": operation, "source": source}


def if_var(left, comparison, right, then, otherwise=()):
    return {"action": "IfVar", "left": left, "comparison": comparison, "right": right, "then": then,
            "else": list(otherwise)}


def head_up_display():
    # The bar starts full and loses a second's worth each second; the counter counts up to the score.
    # A process whose name begins with "G" is a GUI that other scripts address by that name.
    create = [bind_pointer(),
              gui_set(HUD_BAR, "progress", ["m", str(ROUND_SECONDS)]),
              gui_set(HUD_BAR, "progress", ["v", "$timeLeft"]),
              gui_set(HUD_SCORE, "counter", ["b", "$score"]),
              {"action": "Timer", "identifier": 1, "enabled": True, "interval": "1", "event": "onSecond"}]
    second = [set_var("$timeLeft", "subtract", "1"),
              gui_set(HUD_BAR, "progress", ["e", "$timeLeft"]),
              if_var("$timeLeft", "lessOrEqual", "0", [call_game("onBack")])]
    score = [gui_set(HUD_SCORE, "counter", ["v", "$score"])]
    root = panel(0, [
        text_item(1, T_BACK, 0, 340, 700, 40),
        item("image", 4, -350, -350, 200, 24, views=[static_view(0, PROGRESS, 0, 200, 24)], current=0),
        item("progress", HUD_BAR, -350, -350, 200, 24, views=[static_view(0, PROGRESS, 1, 200, 24)],
             current=0, mode="bar", reverse=0, segments=1, max=ROUND_SECONDS, fullAlpha=1.0, emptyAlpha=0.0,
             invert=False, speedUp=float(ROUND_SECONDS), speedDown=float(ROUND_SECONDS)),
        item("counter", HUD_SCORE, 330, -350, 300, 40, font=FONT, hAlign="centre", vAlign="centre", wrap=False,
             text=T_SCORE, intervalMs=30, fast=False),
    ])
    return {"name": "Hud", "handlers": [handler("onCreate", create), handler("onSecond", second),
                                        handler("onScore", score)],
            "itemCount": 5, "root": root}


def set_object(operation, arguments):
    return {"action": "Set", "object": "t", "operation": operation, "arguments": arguments}


def crate_record():
    # A crate falls, lands on the ground (or a slope, or the plank) and on other crates: it is solid
    # to them and collides with their group.
    record = object_record("Crate", 20, object_view("static", "Box", TILES, 40, 40, frame=F_CRATE))
    record["group"] = G_CRATES
    record["collisionGroups"] = [G_CRATES]
    record["handlers"] = [handler("onInit", [
        {"action": "SetCollision", "object": "t", "value": 3},
        {"action": "UpdateMove", "object": "t"},
        {"action": "UpdateCollideWorld", "object": "t", "eventMode": "ground"},
        {"action": "UpdateCollideObject", "object": "t"}])]
    return record


def fly_to_point(duration_ms, x, y, bend, event):
    return {"action": "FlyToPoint", "object": "t", "durationMs": duration_ms, "x": x, "y": y, "bend1": bend,
            "bend2": -bend, "spanX": 1.0, "spanY": 1.0, "endEvent": event}


def turn(mode):
    return {"action": "Turn", "object": "t", "mode": mode}


def coin_record():
    # A coin is picked by its box; clicked, it can no longer be picked, scores with the coin sound,
    # tells the head-up display to count up to the new score and flies up towards the score, where it
    # goes (switched off).
    take = [set_object(39, ["0"]), {"action": "SetCollision", "object": "t", "value": 0},
            set_var("$score", "add", str(COIN_POINTS)),
            {"action": "PlaySound", "sound": COIN_SOUND, "looping": False, "idVariable": ""},
            {"action": "GuiExecute", "target": "GHud", "call": ["onScore"]},
            {"action": "Get", "object": "t", "property": "x", "output": "%flyX"},
            set_var("%flyX", "add", "400"),
            fly_to_point(500, "%flyX", "-420", 0.3, "onCollected")]
    record = object_record("Coin", 14, animated_view("Spin", COIN, [0, 1, 2, 3, 4, 5], 90, 32, 32))
    # The hero touching it takes it too.
    record["group"] = G_COINS
    record["handlers"] = [handler("onInit", [set_object(39, ["2"]), {"action": "AddVar", "name": "%flyX", "value": "0"},
                                             {"action": "SetCollision", "object": "t", "value": 1},
                                             {"action": "UpdateBehaviour", "object": "t"}]),
                          handler("onClick", take), handler("onCollected", [set_object(0, ["false"])]),
                          scene_level.touch_takes()]
    return record


def bird_record():
    # A bird flies a curve across the sky and back for ever, facing the way it flies.
    record = object_record("Bird", 16, animated_view("Flap", BIRD, [0, 1], 160, 48, 32))
    record["handlers"] = [
        handler("onInit", [{"action": "UpdateBehaviour", "object": "t"}, turn("right"),
                           fly_to_point(2500, str(BIRD_X), str(BIRD_Y), 0.5, "onThere")]),
        handler("onThere", [turn("left"), fly_to_point(2500, str(-BIRD_X), str(BIRD_Y), 0.5, "onBack")]),
        handler("onBack", [turn("right"), fly_to_point(2500, str(BIRD_X), str(BIRD_Y), 0.5, "onThere")])]
    return record


def beetle_record():
    # A beetle patrols the plank, turning at either end; it walks a unit a frame. Touching it sends
    # the hero back to the start.
    record = object_record("Beetle", 20, animated_view("Walk", BEETLE, [0, 1], 200, 48, 32))
    record["boxUp"] = record["boxDown"] = 16
    record["group"] = G_ENEMIES
    record["handlers"] = [scene_level.sends_back(), handler("onInit", [
        {"action": "SetCollision", "object": "t", "value": 1},
        {"action": "AddVar", "name": "%walk", "value": "n"},
        set_object(4, ["0"]), set_object(8, ["60"]),
        {"action": "UpdateBehaviour", "object": "t"},
        {"action": "UpdateCollideWorld", "object": "t", "eventMode": "none"},
        {"action": "Patrol", "object": "t", "stateVariable": "%walk", "edgeEvent": "", "turnAtGap": True,
         "turnAtUntaggedGround": False, "turnAtObjectEdge": False}])]
    return record


def main():
    with open("project.json") as f:
        project = json.load(f)

    # What a screen shows is loaded one picture or sound per frame; it is switched on once all is in.
    def round_start(level):
        return [set_var("$score", "set", "0"), set_var("$timeLeft", "set", str(ROUND_SECONDS)),
                process("level", level, "level"), process("gui", "Hud", "GHud"), loading("onLevelLoaded")]
    start = round_start("Forest")
    level_loaded = [set_process("level", "active", "true"), set_process("GHud", "active", "true"),
                    set_process("menu", "active", "false"),
                    {"action": "SetVar", "target": "$inLevel", "operation": "set", "source": "1"}]
    toggle = [{"action": "IfVar", "left": "$fullScreen", "comparison": "equal", "right": "1",
               "then": [{"action": "SetVar", "target": "$fullScreen", "operation": "set", "source": "0"}],
               "else": [{"action": "SetVar", "target": "$fullScreen", "operation": "set", "source": "1"}]},
              {"action": "SetWindow", "kind": 1, "arguments": ["$fullScreen"]},
              {"action": "SetWindow", "kind": 3, "arguments": []},
              # The choice is kept in the player's folder and comes back at the next start.
              {"action": "SaveData", "kind": 3, "arguments": ["$fullScreen", OPTIONS_FILE]}]
    quit_game = [{"action": "SetGame", "kind": 1, "arguments": []}]
    menu_root = panel(0, [
        text_item(1, T_TITLE, 0, -220, 600, 60),
        button(2, T_START, -60, [call_game("onStart")]),
        button(3, T_OPTIONS, 30, [call_game("onOptions")]),
        button(4, T_QUIT, 120, quit_game),
    ])
    menu = {"name": "Menu", "handlers": [handler("onCreate", [bind_pointer()])], "itemCount": 5, "root": menu_root}

    project["guis"] = [menu, head_up_display()]

    hero = scene_level.hero_record(animated_view("Walk", HERO, [0, 1, 2, 3], 150, 64, 64),
                                   [G_ENEMIES, G_COINS, G_CRATES], G_LADDERS, G_CRATES)
    project["objects"] = [hero, coin_record(), object_record("Dancer", 30, dancer_view()),
                          crate_record(), bird_record(), beetle_record(), scene_level.ladder_record(project, G_LADDERS)]
    # Crates on the mound's top, two stacked beside the start and one far to the right; the hero can
    # push them. The beetle starts on the plank, which the ladder leads up to; coins wait there and
    # along the ground on both sides.
    crates = [(3, 192, 172), (3, 64, 236), (3, 64, 196), (3, 1100, 236)]
    coins = [(1, x, y) for x, y in [(-450, 20), (-400, 20), (-700, 180), (-900, 120), (-1100, 180), (600, 150),
                                     (800, 100), (1000, 150), (1100, 60)]]
    placed = ([(0, scene_level.START_X, scene_level.START_Y), (1, -300, 150), (1, -150, 100), (1, 150, 100),
               (1, 300, 150), (2, -260, 226)] + crates + [(4, -BIRD_X, BIRD_Y), (5, -384, 48)]
              + [(6,) + scene_level.ladder_position()] + coins)
    objects = [{"record": record, "levelIndex": i, "position": [{"x": x, "y": y}], "box": None, "handlers": []}
               for i, (record, x, y) in enumerate(placed)]
    project["levels"] = [{"name": "Forest", "width": 4000, "height": 768, "script": "",
                          "objectCount": len(objects),
                          # The camera follows the hero (level index 0), snapped onto it from the start;
                          # clicks reach the objects under the pointer.
                          "handlers": [handler("onCreate", [
                              {"action": "SetCamera", "operation": "target", "arguments": ["0"]},
                              {"action": "SetCamera", "operation": "hardLock", "arguments": []},
                              {"action": "SetLevel", "kind": 0, "arguments": ["true"]},
                              {"action": "LevelInput", "binding": "Click", "mode": "click"}])],
                          "layers": [background("Sky", T_SKY, 512, 768, 4.0),
                                     background("Hills", T_HILLS, 512, 768, 2.0),
                                     background("Trees", T_TREES, 512, 768, 1.3),
                                     ground(),
                                     solid_ground(),
                                     {"kind": "item", "name": "Things", "handlers": [], "width": 4000,
                                      "height": 768, "objects": objects}]}]
    project["tiles"] = [{"view": {"kind": "static", "image": image, "frame": frame}}
                        for image, frame in [(TILES, 0), (TILES, 1), (SKY, 0), (HILLS, 0), (TREES, 0),
                                             (TILES, F_PLANK), (TILES, F_RISE), (TILES, F_FALL)]]
    project["collisions"] = collision_records()
    project["groups"] = GROUPS

    project["cursors"] = [{"views": [static_view(0, CURSOR, 0, 32, 32), static_view(1, CURSOR, 1, 32, 32)],
                           "pressedView": 1}]

    back = [{"action": "IfVar", "left": "$inLevel", "comparison": "equal", "right": "1",
             "then": [set_process("level", "close"), set_process("GHud", "close"),
                      set_process("menu", "active", "true"),
                      {"action": "SetVar", "target": "$inLevel", "operation": "set", "source": "0"}],
             "else": []}]
    init = [{"action": "AddVar", "name": "$score", "value": "0"},
            {"action": "AddVar", "name": "$timeLeft", "value": str(ROUND_SECONDS)},
            {"action": "AddVar", "name": "$frames", "value": "0"},
            {"action": "AddVar", "name": "$fullScreen", "value": "0"},
            {"action": "AddVar", "name": "$inLevel", "value": "0"},
            {"action": "LoadData", "kind": 2, "arguments": ["$fullScreen", OPTIONS_FILE]},
            {"action": "SetWindow", "kind": 4, "arguments": ["0"]},
            {"action": "SetWindow", "kind": 0, "arguments": ["1024", "768"]},
            {"action": "SetWindow", "kind": 1, "arguments": ["$fullScreen"]},
            {"action": "SetCursor", "kind": "definition", "arguments": ["0"]},
            {"action": "SetCursor", "kind": "enable", "arguments": ["true"]}]
    create = [{"action": "PlayMusic", "tracks": ["0"]},
              process("gui", "Menu", "menu"), loading("onMenuLoaded"),
              {"action": "Input", "input": "Back", "event": "onBack"}]
    game_handlers = [handler("onInit", init), handler("onCreate", create),
                     handler("onMenuLoaded", [set_process("menu", "active", "true")]),
                     handler("onStart", start), handler("onOptions", toggle),
                     handler("onLevelLoaded", level_loaded), handler("onBack", back)]
    project["gameScript"] = {"handlers": game_handlers}
    scenes_board_roads.add_scenes(project, menu, TEXTS, game_handlers, button, round_start)
    project["localization"] = {"form": "languages", "languages": ["default", "de"], "texts": TEXTS}
    scene_film_options.add(project, game_handlers)
    scene_level.add_inputs(project)
    scene_meadow.add(project, menu, TEXTS, game_handlers, button, round_start, T_SKY)

    with open("project.json", "w") as f:
        json.dump(project, f, indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
