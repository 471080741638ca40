#!/usr/bin/python3
"""Plays a round of the sample's level in a real window while `bramble run --record` writes the
session down, so that the recording can be replayed headless with `--input`. Run the game under
Xvfb (DISPLAY set), then this script: it finds the window by its title, gives it the keyboard and
the pointer, clicks Start and steers the hero with timed key presses (X events sent to the window).

    xvfb-run -s "-screen 0 1280x1024x24" sh -c \\
        'bramble run GAME --record run.txt & ./play_level.py; kill $!'

A release build of `bramble` keeps the frame rate near the display's, so the recorded frames are as
short as a player's; tests/data/sample_level_round.txt was made this way.
"""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                             ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
failed = []


@ERROR_HANDLER
def note_error(_display, _event):
    # Focusing a window that is not shown yet fails; the caller tries again.
    failed.append(1)
    return 0


x11.XSetErrorHandler(note_error)

KEY_PRESS, KEY_RELEASE, BUTTON_PRESS, BUTTON_RELEASE = 2, 3, 4, 5
KEYS = {"left": 0xFF51, "up": 0xFF52, "right": 0xFF53, "down": 0xFF54, "space": 0x20, "ctrl": 0xFFE3,
        "escape": 0xFF1B}


class XKeyEvent(ctypes.Structure):
    # XButtonEvent has the same layout, with `button` where `keycode` is.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("root", ctypes.c_ulong),
                ("subwindow", ctypes.c_ulong), ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int), ("pad", ctypes.c_long * 16)]


def find_window(display, window, title):
    name = ctypes.c_char_p()
    if x11.XFetchName(display, window, ctypes.byref(name)) and name.value and title in name.value:
        return window
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    for i in range(count.value):
        found = find_window(display, children[i], title)
        if found:
            return found
    return None


class Player:
    def __init__(self, title=b"Bramble"):
        self.display = x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")
        self.root = x11.XDefaultRootWindow(self.display)
        for _ in range(100):
            self.window = find_window(self.display, self.root, title)
            if self.window:
                break
            time.sleep(0.1)
        else:
            sys.exit("the game's window did not appear")
        self.held = 0

    def send(self, kind, code, x=0, y=0):
        event = XKeyEvent(type=kind, send_event=1, display=self.display, window=self.window, root=self.root,
                          x=x, y=y, x_root=x, y_root=y, state=self.held, keycode=code, same_screen=1)
        mask = {KEY_PRESS: 1, KEY_RELEASE: 2, BUTTON_PRESS: 4, BUTTON_RELEASE: 8}[kind]
        x11.XSendEvent(self.display, self.window, 1, mask, ctypes.byref(event))
        x11.XFlush(self.display)

    def focus(self):
        for _ in range(100):
            failed.clear()
            x11.XSetInputFocus(self.display, self.window, 1, 0)
            x11.XSync(self.display, 0)
            if not failed:
                return
            time.sleep(0.1)
        sys.exit("the game's window cannot take the keyboard")

    def click(self, x, y):
        x11.XWarpPointer(self.display, 0, self.window, 0, 0, 0, 0, x, y)
        x11.XFlush(self.display)
        time.sleep(0.3)
        self.send(BUTTON_PRESS, 1, x, y)
        time.sleep(0.1)
        self.send(BUTTON_RELEASE, 1, x, y)

    def key(self, name, down):
        self.send(KEY_PRESS if down else KEY_RELEASE, x11.XKeysymToKeycode(self.display, KEYS[name]))

    def hold(self, names, seconds):
        for n in names:
            self.key(n, True)
        time.sleep(seconds)
        for n in names:
            self.key(n, False)
        time.sleep(0.05)


# What the player does once the level is up: (keys held together, seconds held, pause after).
ROUND = [
    (["right"], 0.3, 0.0),             # up to the crates beside the start
    (["ctrl"], 0.1, 0.0),              # grab the lower one
    (["right"], 0.5, 0.0),             # push it along
    (["ctrl"], 0.1, 0.0),              # let go
    (["left"], 0.6, 0.0),              # back past the start
    (["left", "space"], 0.2, 0.0),     # a jump for a coin
    (["left"], 0.45, 0.0),
    (["up"], 0.1, 0.1),                # a jump onto the ladder
    (["up"], 1.5, 0.1),                # climb to the plank and off the top
    (["left"], 0.4, 0.6),              # the coins on the plank, then the beetle sends the hero back
]


def main():
    player = Player()
    player.focus()
    time.sleep(0.6)                    # the menu comes up
    player.click(512, 325)             # Start
    time.sleep(1.2)                    # the level comes up
    player.focus()
    for keys, seconds, pause in ROUND:
        player.hold(keys, seconds)
        time.sleep(pause)
    player.hold(["escape"], 0.1)       # back to the menu
    time.sleep(0.3)


if __name__ == "__main__":
    main()
