#!/usr/bin/env python3
"""Makes the sample's intro film, video/intro.ogv, from the sample's own art: the hero walks across
the forest backgrounds while a coin spins above him. The pictures are composed here and encoded by
the content tool (`bramble film`). Run it from this folder with the tool's path:
    /usr/bin/python3 make_film.py ../../build/dev/tools/bramble"""
import os
import subprocess
import sys
import tempfile

from PIL import Image

WIDTH, HEIGHT = 256, 192
FRAMES, FPS = 24, 12


def layer(name, scroll):
    # A slice of a 512 × 768 background, scaled to the film and moved left by `scroll` pixels.
    picture = Image.open(os.path.join("art", name + ".png")).convert("RGBA").resize((WIDTH, HEIGHT * 768 // 384))
    band = picture.crop((0, picture.height - HEIGHT - 40, WIDTH, picture.height - 40))
    out = Image.new("RGBA", (WIDTH, HEIGHT))
    shift = int(scroll) % WIDTH
    out.paste(band, (-shift, 0))
    out.paste(band, (WIDTH - shift, 0))
    return out


def frame(i):
    picture = Image.new("RGBA", (WIDTH, HEIGHT), (30, 60, 110, 255))
    for name, speed in (("sky", 0.5), ("hills", 1.5), ("trees", 3.0)):
        picture.alpha_composite(layer(name, i * speed))
    hero = Image.open("art/hero.png").convert("RGBA")
    step = hero.crop(((i % 4) * 64, 0, (i % 4) * 64 + 64, 64))
    picture.alpha_composite(step, (20 + i * 7, HEIGHT - 84))
    coin = Image.open("art/coin.png").convert("RGBA")
    turn = coin.crop(((i % 6) * 32, 0, (i % 6) * 32 + 32, 32))
    picture.alpha_composite(turn, (36 + i * 7, HEIGHT - 130))
    return picture


def main():
    tool = sys.argv[1] if len(sys.argv) > 1 else "bramble"
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for i in range(FRAMES):
            name = os.path.join(folder, "frame%02d.png" % i)
            frame(i).save(name)
            names.append(name)
        os.makedirs("video", exist_ok=True)
        subprocess.run([tool, "film", os.path.join("video", "intro.ogv"), "--fps", str(FPS)] + names, check=True)


if __name__ == "__main__":
    main()
