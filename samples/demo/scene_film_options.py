"""The intro film and the options window of the sample game.

The game starts with a short film made from the sample's own art (make_film.py), which any key or
mouse button skips; the menu comes once it has ended. Options opens a framed window over the menu:
a scroll panel dragged with the pointer holds the full-screen switch and a few notes, and a text
entry takes the player's name, which is kept in the player's file and shown again next time."""
import make_content as mc

# The player's name, as a wide variable in the per-user folder.
PLAYER_FILE = "Player.dat"
PLAYER = "player"
# Item ids of the options window.
O_WINDOW, O_SCROLL, O_FULL, O_NAME, O_SHOWN, O_CLOSE, O_TITLE, O_LABEL = range(1, 9)
O_NOTES = (9, 10, 11)

TEXTS = {
    "default": ["Any key: skip", "Options", "Name:", "Player: [%v]", "Close", "Full screen",
                "Drag this list up and down.", "Letters and digits only.", "Return keeps the name."],
    "de": ["Beliebige Taste: überspringen", "Optionen", "Name:", "Spieler: [%v]", "Schließen", "Vollbild",
           "Diese Liste auf und ab ziehen.", "Nur Buchstaben und Ziffern.", "Eingabe behält den Namen."],
}


def add_texts(project):
    """Appends this scene's texts to every language; returns their indexes by English text."""
    texts = project["localization"]["texts"]
    first = len(texts["default"])
    for language, lines in TEXTS.items():
        texts[language].extend(lines)
    return {line: first + i for i, line in enumerate(TEXTS["default"])}


def intro_gui(t):
    video = mc.item("video", 1, 0, 0, mc.SCREEN_W, mc.SCREEN_H, handlers=[
        mc.handler("onCreate", [{"action": "GuiVideo", "video": "intro", "endEvent": "onIntroEnd"}]),
        mc.handler("onIntroEnd", [mc.call_game("onIntroDone")])])
    root = mc.panel(0, [video, mc.text_item(2, t["Any key: skip"], 0, 340, 600, 40)])
    return {"name": "Intro", "handlers": [], "itemCount": 3, "root": root}


def text_row(item_id, text, y):
    return mc.item("text", item_id, 0, y, 420, 40, font=mc.FONT, hAlign="centre", vAlign="centre", wrap=False,
                   text=text)


def keep_name():
    # The entry's text replaces the wide variable, which goes to the player's file and onto the screen.
    return [{"action": "VarUnicode", "kind": "remove", "texts": [PLAYER]},
            {"action": "VarUnicode", "kind": "addFromInput", "texts": [PLAYER, str(O_NAME)]},
            {"action": "SaveData", "kind": 4, "arguments": [PLAYER_FILE]},
            {"action": "VarUnicode", "kind": "setTextParameter", "texts": [str(O_SHOWN), "0", PLAYER]}]


def options_gui(t):
    full = mc.button(O_FULL, t["Full screen"], -60, [mc.call_game("onFullScreen")])
    notes = [text_row(i, t[line], 20 + 70 * k)
             for k, (i, line) in enumerate(zip(O_NOTES, ["Drag this list up and down.", "Letters and digits only.",
                                                        "Return keeps the name."]))]
    scroll = mc.item("scrollPanel", O_SCROLL, 0, -50, 480, 170, "check", clip=True, anchor="none",
                     children=[full] + notes, dragFactor=10, deceleration=400)
    entry = mc.item("textInput", O_NAME, 60, 70, 300, 40, handlers=[mc.handler("onReturn", keep_name())],
                    font=mc.FONT, alignment="left", maxWidth=280)
    close = mc.button(O_CLOSE, t["Close"], 185, keep_name() + [mc.call_game("onOptionsClosed")])
    window = mc.item("window", O_WINDOW, 0, 0, 600, 480, "check", clip=False, anchor="none", children=[
        mc.text_item(O_TITLE, t["Options"], 0, -200, 400, 40), scroll,
        mc.item("text", O_LABEL, -160, 70, 120, 40, font=mc.FONT, hAlign="centre", vAlign="centre", wrap=False,
                text=t["Name:"]),
        entry, mc.text_item(O_SHOWN, t["Player: [%v]"], 0, 125, 400, 40), close],
        # Corners and edges from the button's dark frame, its face stretched over the middle.
        image=mc.BUTTONS, topLeft=3, top=3, topRight=3, left=3, centre=4, right=3, bottomLeft=3, bottom=3,
        bottomRight=3, leftWidth=16, rightWidth=16, topHeight=16, bottomHeight=16, sizeX=0, sizeY=0)
    create = [mc.bind_pointer(),
              {"action": "VarUnicode", "kind": "setTextParameter", "texts": [str(O_SHOWN), "0", PLAYER]}]
    return {"name": "Options", "handlers": [mc.handler("onCreate", create)], "itemCount": 12,
            "root": mc.panel(0, [window])}


def add(project, game_handlers):
    """Adds the intro and the options window: the game's "onCreate" runs after the film, and
    "onOptions" opens the window (its full-screen switch runs what "onOptions" did before)."""
    t = add_texts(project)
    project["guis"] += [intro_gui(t), options_gui(t)]
    project["videos"] = [{"name": "intro", "file": "video/intro.ogv"}]
    handlers = {h["event"]: h for h in game_handlers}
    start = handlers["onCreate"]["actions"]
    toggle = handlers["onOptions"]["actions"]
    handlers["onCreate"]["actions"] = [{"action": "LoadData", "kind": 3, "arguments": [PLAYER_FILE]},
                                       mc.process("gui", "Intro", "GIntro"), mc.loading("onIntroLoaded")]
    handlers["onOptions"]["actions"] = [mc.set_process("menu", "active", "false"),
                                        mc.process("gui", "Options", "GOptions"), mc.loading("onOptionsLoaded")]
    game_handlers += [
        mc.handler("onIntroLoaded", [mc.set_process("GIntro", "active", "true")]),
        mc.handler("onIntroDone", [mc.set_process("GIntro", "close")] + start),
        mc.handler("onOptionsLoaded", [mc.set_process("GOptions", "active", "true")]),
        mc.handler("onFullScreen", toggle),
        mc.handler("onOptionsClosed", [mc.set_process("GOptions", "close"), mc.set_process("menu", "active", "true")]),
    ]
