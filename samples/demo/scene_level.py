"""The level's platformer parts: the hero the player steers with the keyboard or a gamepad (walking,
a double jump, climbing the ladder, pushing crates), the ladder up to the plank, and the input events
they listen to. make_content.py builds the rest of the level and calls in here."""

# Keyboard codes of the content format: 0 left, 1 right, 2 up, 3 down, 4 space, 8 control.
# Gamepad: 101-104 the stick left, right, up, down; buttons by bit.
INPUTS = {
    "Left": [("keyboard", 0), ("joystick", 101)],
    "Right": [("keyboard", 1), ("joystick", 102)],
    "Up": [("keyboard", 2), ("joystick", 103)],
    "Down": [("keyboard", 3), ("joystick", 104)],
    # Up jumps too: at the foot of the ladder it jumps the hero onto it.
    "Hop": [("keyboard", 4), ("keyboard", 2), ("joystick", 1)],
    "Grab": [("keyboard", 8), ("joystick", 2)],
}
# Where the hero starts, and where an enemy sends it back to.
START_X, START_Y = 0, 220
# The ladder stands in the ground, reaching through the plank (top y 64) to y 40.
LADDER_X, LADDER_TOP, GROUND_TOP = -330, 40, 256


def add_inputs(project):
    events = project["inputEvents"]["events"]
    known = {e["name"] for e in events}
    for name, bindings in INPUTS.items():
        if name not in known:
            events.append({"name": name, "bindings": [{"device": d, "code": c} for d, c in bindings]})


def group_index(project, name):
    if name not in project["groups"]:
        project["groups"].append(name)
    return project["groups"].index(name)


def image_index(project, name):
    return [i["name"] for i in project["images"]].index("Art\\" + name)


def act(action, **fields):
    return {"action": action, **fields}


def hero_record(view, collision_groups, ladders, crates):
    # Walks at up to 320 a second, jumps at 820 and once more in the air; climbs ladders (jumping off
    # at the top onto what is there, stepping off sideways with left or right); Control grabs a crate
    # beside it to push or pull. Collides with the cells and with enemies, coins and crates.
    onInit = [
        act("SetCollision", object="t", value=1),
        act("Set", object="t", operation=8, arguments=["320", "820"]),
        act("Set", object="t", operation=3, arguments=["true"]),
        # Walking moves the hero, the collisions settle it (the cells last, so that nothing pushes it
        # into the ground), then the jump sees whether it stands.
        act("ControlMove", object="t", left="Left", right="Right"),
        act("UpdateCollideObject", object="t"),
        act("UpdateCollideWorld", object="t", eventMode="none"),
        act("ControlJump", object="t", jump="Hop", mode="double", factor=0.7),
        act("ControlLadder", object="t", ladderGroup=ladders, topMargin=30, jumpOffSpeed=420, entryDrop=8,
            up="Up", down="Down", exitLeft="Left", exitRight="Right"),
        act("ControlPush", object="t", pushGroup=crates, chainGroup=-1, blockGroup=-1, speedFactor=0.5,
            grab="Grab", left="Left", right="Right"),
    ]
    return {"boxLeft": 10, "boxRight": 10, "boxUp": 28, "boxDown": 30, "zOffset": 0, "name": "Hero",
            "group": -1, "setPoints": [], "collisionGroups": collision_groups, "views": [view],
            "handlers": [{"event": "onInit", "merge": "replace", "actions": onInit}]}


def ladder_record(project, ladders):
    height = GROUND_TOP - LADDER_TOP
    view = {"kind": "static", "name": "Ladder", "image": image_index(project, "Ladder"),
            "sizes": [{"width": 40, "height": height, "offsetX": 0, "offsetY": 0}], "flip": "none", "shape": None,
            "frame": 0}
    # Wider than its rails, so that the hero takes hold without standing exactly in front of it.
    return {"boxLeft": 24, "boxRight": 24, "boxUp": height // 2, "boxDown": height // 2, "zOffset": -1,
            "name": "Ladder", "group": ladders, "setPoints": [], "collisionGroups": [], "views": [view],
            "handlers": []}


def ladder_position():
    return LADDER_X, (GROUND_TOP + LADDER_TOP) // 2


def touch_takes():
    # A coin's handler for the hero touching it, run on the hero ("o" is the coin): the coin stops
    # colliding and is taken as a click takes it.
    return {"event": "onCollisionHero", "merge": "replace",
            "actions": [act("SetCollision", object="o", value=0),
                        act("Execute", target="o", source="o", call=["onClick"])]}


def sends_back():
    # An enemy's handler for the hero touching it, run on the hero: back to the start, at rest.
    return {"event": "onCollisionHero", "merge": "replace",
            "actions": [act("SetAction", object="t", value=0),
                        act("Set", object="t", operation=11, arguments=[str(START_X)]),
                        act("Set", object="t", operation=12, arguments=[str(START_Y)]),
                        act("Set", object="t", operation=35, arguments=["0"])]}
