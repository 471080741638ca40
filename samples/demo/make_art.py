#!/usr/bin/python3
"""Draws the sample game's pictures and writes their frame tables into project.json's "images" and
"fonts" lists. Needs Pillow (Debian: python3-pil) and the DejaVu fonts (fonts-dejavu-core); the
pictures are kept in the repository, so packing the sample needs neither. Run it from this folder."""
import json
import math

from PIL import Image, ImageDraw, ImageFont

import scenes_board_roads

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FIRST_CODE, LAST_CODE = 32, 255  # Windows-1252 is Latin-1 here for every character the texts use


def frames_of(rects):
    return [{"index": i, "left": l, "right": r, "top": t, "bottom": b} for i, (l, t, r, b) in rects]


def strip(name, count, width, height, draw_frame, mode="RGBA"):
    """A picture of `count` frames side by side, each drawn by draw_frame(draw, index, x0)."""
    picture = Image.new(mode, (width * count, height), (0, 0, 0, 0))
    draw = ImageDraw.Draw(picture)
    for i in range(count):
        draw_frame(draw, i, i * width)
    picture.save(f"art/{name}.png", optimize=True)
    return frames_of([(i, (i * width, 0, i * width + width - 1, height - 1)) for i in range(count)])


def font_atlas(size):
    font = ImageFont.truetype(FONT_FILE, size)
    ascent, descent = font.getmetrics()
    cell_h = ascent + descent
    columns = 16
    widths = {}
    for code in range(FIRST_CODE, LAST_CODE + 1):
        ch = bytes([code]).decode("latin-1")
        widths[code] = max(1, int(math.ceil(font.getlength(ch))))
    cell_w = max(widths.values()) + 2
    rows = (LAST_CODE - FIRST_CODE + columns) // columns
    picture = Image.new("RGBA", (cell_w * columns, cell_h * rows), (255, 255, 255, 0))
    draw = ImageDraw.Draw(picture)
    rects = []
    for code in range(FIRST_CODE, LAST_CODE + 1):
        k = code - FIRST_CODE
        x, y = (k % columns) * cell_w, (k // columns) * cell_h
        draw.text((x + 1, y), bytes([code]).decode("latin-1"), font=font, fill=(255, 255, 255, 255))
        rects.append((code, (x + 1, y, x + widths[code], y + cell_h - 1)))
    picture.save("art/font.png", optimize=True)
    return frames_of(rects)


def button(draw, i, x0):
    # normal, hover, pressed, disabled, glow
    fills = [(58, 96, 160), (84, 130, 204), (40, 66, 120), (90, 90, 90), (250, 220, 120)]
    top = 4 if i == 2 else 0
    if i == 4:
        draw.rounded_rectangle((x0 + 2, 2, x0 + 237, 61), radius=18, outline=fills[i] + (200,), width=5)
        return
    draw.rounded_rectangle((x0 + 8, 8 + top, x0 + 231, 55), radius=12, fill=fills[i] + (255,),
                           outline=(230, 236, 255, 255), width=3)


def cursor(draw, i, x0):
    points = [(x0 + 2, 2), (x0 + 2, 26), (x0 + 9, 20), (x0 + 14, 30), (x0 + 18, 28), (x0 + 13, 18), (x0 + 22, 18)]
    draw.polygon(points, fill=(255, 255, 255, 255) if i == 0 else (255, 220, 90, 255), outline=(0, 0, 0, 255))


def tile(draw, i, x0):
    if i >= 4:
        return ledge(draw, i, x0)
    colours = [(86, 160, 70), (128, 92, 60), (120, 120, 130), (170, 80, 60)]
    draw.rectangle((x0, 0, x0 + 63, 63), fill=colours[i] + (255,))
    if i == 0:
        draw.rectangle((x0, 16, x0 + 63, 63), fill=(128, 92, 60, 255))
        for k in range(8):
            draw.line((x0 + 4 + 8 * k, 16, x0 + 8 + 8 * k, 6), fill=(60, 130, 50, 255), width=3)
    elif i == 3:
        for row in range(4):
            y = row * 16
            draw.line((x0, y, x0 + 63, y), fill=(220, 200, 190, 255), width=2)
            off = 16 if row % 2 else 0
            for col in range(3):
                draw.line((x0 + off + col * 32, y, x0 + off + col * 32, y + 15), fill=(220, 200, 190, 255), width=2)
    else:
        for k in range(6):
            cx, cy = x0 + (k * 23) % 56 + 4, (k * 37) % 56 + 4
            draw.ellipse((cx, cy, cx + 5, cy + 4), fill=tuple(max(0, c - 30) for c in colours[i]) + (255,))


def ledge(draw, i, x0):
    # 4: a wooden plank (a one-way platform); 5 and 6: earth under grass rising and falling to the
    # right across the cell (the collision slopes of the same shape); 7: a crate. The brick frame
    # before them draws past its right edge, so the cell is cleared first.
    draw.rectangle((x0, 0, x0 + 63, 63), fill=(0, 0, 0, 0))
    if i == 4:
        draw.rectangle((x0, 0, x0 + 63, 13), fill=(150, 104, 58, 255), outline=(90, 60, 30, 255), width=2)
        for k in range(4):
            draw.line((x0 + 8 + 16 * k, 2, x0 + 8 + 16 * k, 11), fill=(110, 74, 40, 255), width=2)
        return
    if i == 7:
        draw.rectangle((x0 + 1, 1, x0 + 62, 62), fill=(176, 124, 66, 255), outline=(96, 62, 28, 255), width=4)
        draw.line((x0 + 4, 4, x0 + 59, 59), fill=(120, 80, 40, 255), width=5)
        draw.line((x0 + 59, 4, x0 + 4, 59), fill=(120, 80, 40, 255), width=5)
        return
    rising = i == 5
    surface = [(x0, 63), (x0 + 63, 0)] if rising else [(x0, 0), (x0 + 63, 63)]
    draw.polygon(surface + [(x0 + 63, 63) if rising else (x0, 63)], fill=(128, 92, 60, 255))
    draw.line(surface, fill=(86, 160, 70, 255), width=8)


def background(name, width, height, draw_scene):
    picture = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    draw_scene(ImageDraw.Draw(picture), width, height)
    picture.save(f"art/{name}.png", optimize=True)
    return frames_of([(0, (0, 0, width - 1, height - 1))])


def sky(draw, w, h):
    for y in range(h):
        t = y / h
        draw.line((0, y, w, y), fill=(int(90 + 100 * t), int(150 + 70 * t), int(230 + 20 * t), 255))
    for cx, cy, r in [(80, 60, 30), (300, 100, 40), (420, 50, 25)]:
        draw.ellipse((cx - r, cy - r // 2, cx + r, cy + r // 2), fill=(255, 255, 255, 220))


def hills(draw, w, h):
    points = [(0, h)]
    for x in range(0, w + 1, 8):
        points.append((x, h * 0.6 + 40 * math.sin(2 * math.pi * x / w) + 20 * math.sin(6 * math.pi * x / w)))
    points.append((w, h))
    draw.polygon(points, fill=(70, 130, 90, 255))


def trees(draw, w, h):
    # Standing on the ground line of the level's tiles, 128 pixels above the bottom.
    ground = h - 128
    for k in range(6):
        x = k * w // 6 + 20
        draw.rectangle((x + 18, ground - 60, x + 26, ground + 8), fill=(90, 60, 40, 255))
        draw.ellipse((x, ground - 130, x + 44, ground - 50), fill=(40, 110, 60, 255))


def hero(draw, i, x0):
    swing = [-8, 0, 8, 0][i]
    draw.ellipse((x0 + 22, 4, x0 + 42, 24), fill=(250, 210, 170, 255), outline=(0, 0, 0, 255))
    draw.rectangle((x0 + 24, 24, x0 + 40, 46), fill=(200, 60, 60, 255), outline=(0, 0, 0, 255))
    draw.line((x0 + 28, 46, x0 + 28 + swing, 62), fill=(40, 40, 120, 255), width=5)
    draw.line((x0 + 36, 46, x0 + 36 - swing, 62), fill=(40, 40, 120, 255), width=5)


def bird(draw, i, x0):
    # Wings up, then down; the bird faces left as drawn.
    wing = [(x0 + 18, 16), (x0 + 34, 2 if i == 0 else 30), (x0 + 30, 16)]
    draw.ellipse((x0 + 8, 10, x0 + 40, 24), fill=(60, 60, 70, 255))
    draw.ellipse((x0 + 4, 8, x0 + 16, 18), fill=(60, 60, 70, 255))
    draw.polygon([(x0 + 4, 13), (x0, 15), (x0 + 4, 16)], fill=(240, 180, 40, 255))
    draw.polygon(wing, fill=(90, 90, 100, 255))
    draw.polygon([(x0 + 38, 16), (x0 + 47, 10), (x0 + 47, 22)], fill=(60, 60, 70, 255))


def beetle(draw, i, x0):
    # A red shell on six legs that step in turn; it faces left as drawn.
    for k in range(3):
        lx = x0 + 14 + 10 * k
        step = 3 if (k + i) % 2 else -3
        draw.line((lx, 22, lx + step, 31), fill=(30, 20, 20, 255), width=3)
    draw.ellipse((x0 + 8, 6, x0 + 44, 26), fill=(190, 40, 40, 255), outline=(60, 10, 10, 255), width=2)
    draw.line((x0 + 26, 7, x0 + 26, 25), fill=(60, 10, 10, 255), width=2)
    draw.ellipse((x0 + 2, 12, x0 + 14, 24), fill=(40, 30, 30, 255))


def coin(draw, i, x0):
    half = max(2, int(14 * abs(math.cos(i * math.pi / 6))))
    draw.ellipse((x0 + 16 - half, 2, x0 + 16 + half, 29), fill=(250, 200, 40, 255), outline=(160, 110, 0, 255))


def bones(draw, i, x0):
    # body, head, upper limb, lower limb
    shapes = [
        lambda: draw.rounded_rectangle((x0 + 4, 2, x0 + 27, 45), radius=8, fill=(120, 80, 170, 255)),
        lambda: draw.ellipse((x0 + 2, 2, x0 + 29, 29), fill=(240, 200, 160, 255), outline=(0, 0, 0, 255)),
        lambda: draw.rounded_rectangle((x0 + 10, 2, x0 + 21, 29), radius=5, fill=(100, 60, 150, 255)),
        lambda: draw.rounded_rectangle((x0 + 10, 2, x0 + 21, 29), radius=5, fill=(60, 40, 100, 255)),
    ]
    shapes[i]()


def progress(draw, i, x0):
    if i == 0:
        draw.rounded_rectangle((x0, 0, x0 + 199, 23), radius=8, fill=(30, 30, 40, 200), outline=(255, 255, 255, 255))
    else:
        draw.rounded_rectangle((x0 + 3, 3, x0 + 196, 20), radius=6, fill=(90, 210, 90, 255))


def ladder(draw, i, x0):
    # Two rails and rungs every 24 pixels, 224 tall; the level scales it to the ladder's height.
    for x in (x0 + 4, x0 + 32):
        draw.rectangle((x, 0, x + 4, 223), fill=(150, 100, 50, 255), outline=(90, 60, 30, 255))
    for y in range(10, 224, 24):
        draw.rectangle((x0 + 6, y, x0 + 34, y + 4), fill=(170, 120, 64, 255), outline=(90, 60, 30, 255))


def main():
    images = []

    def add(name, frames, file):
        images.append({"name": f"Art\\{name}", "source": "graphics", "pictures": [{"png": f"art/{file}.png", "frames": frames}]})
        return len(images) - 1

    font = add("Font", font_atlas(22), "font")
    add("Buttons", strip("buttons", 5, 240, 64, button), "buttons")
    add("Cursor", strip("cursor", 2, 32, 32, cursor), "cursor")
    add("Tiles", strip("tiles", 8, 64, 64, tile), "tiles")
    # Backgrounds are as tall as the view, so they repeat only across.
    add("Sky", background("sky", 512, 768, sky), "sky")
    add("Hills", background("hills", 512, 768, hills), "hills")
    add("Trees", background("trees", 512, 768, trees), "trees")
    add("Hero", strip("hero", 4, 64, 64, hero), "hero")
    add("Coin", strip("coin", 6, 32, 32, coin), "coin")
    add("Bones", strip("bones", 4, 32, 48, bones), "bones")
    add("Progress", strip("progress", 2, 200, 24, progress), "progress")
    add("Bird", strip("bird", 2, 48, 32, bird), "bird")
    add("Beetle", strip("beetle", 2, 48, 32, beetle), "beetle")
    scenes_board_roads.draw_art(add, Image, ImageDraw)
    add("Ladder", strip("ladder", 1, 40, 224, ladder), "ladder")

    with open("project.json") as f:
        project = json.load(f)
    project["images"] = images
    project["fonts"] = [{"image": font, "metrics": [{"spacing": 1, "lineHeight": 28}]}]
    with open("project.json", "w") as f:
        json.dump(project, f, indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
