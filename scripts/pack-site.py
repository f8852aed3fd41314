#!/usr/bin/python3
"""Packs the browser edition's site folder for serving, in place:

- the faces cut to what the game's own texts draw (a small file needed before the first frame)
  and to code page 932 (what a name can hold, fetched only when a name needs it);
- every file renamed with a content hash, so it can be cached for ever; index.html names them;
- the icon as PNG (and maskable: on a plain ground, inside the middle a launcher keeps), two
  screenshots from the game's own pictures, the web app manifest and the service worker's
  list of files;
- brotli (.br) and gzip (.gz) copies beside each file that compresses.

    scripts/pack-site.py SITE_DIR --icon ICON_DATA_CPP --pictures NAME... --tunes NAME...
        --sources DIR... --screenshots BMP...
"""
import argparse
import gzip
import hashlib
import json
import os
import re
import struct
import sys
import zlib

import brotli
from fontTools import subset

FACES = ["ipagp.ttf", "ipag.ttf"]
# Fetched by the page before the first frame (with the title's pictures); the other pictures
# just after it; the rest (with the tunes) when first wanted.
STARTUP = ["assets.js", "page.js", "world.js", "page.css", "mikiwame.js", "mikiwame.wasm",
           "fonts/ipagp.ttf", "fonts/ipag.ttf"]
LATER = ["fonts/ipagp-names.ttf", "fonts/ipag-names.ttf"]
STILL = {".ogg", ".png", ".woff2"}  # already compressed


def literal_text(folders):
    """Every character inside a string literal of the game's sources."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    literal = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
    for folder in folders:
        for base, _, names in os.walk(folder):
            for name in names:
                if not name.endswith((".cpp", ".h")):
                    continue
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    for m in literal.finditer(f.read()):
                        chars.update(m.group(1))
    chars.discard("\ufffd")
    return "".join(sorted(chars))


def cp932_text():
    """Every character code page 932 can hold: a name is made of these."""
    chars = set(chr(c) for c in range(0x20, 0x7F))
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                chars.update(bytes([lead, trail]).decode("cp932"))
            except UnicodeDecodeError:
                pass
    for b in range(0xA1, 0xE0):
        chars.update(bytes([b]).decode("cp932"))
    return "".join(sorted(chars))


def cut_face(source, target, text):
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    options.hinting = False  # stb_truetype does not hint
    options.drop_tables += ["DSIG"]
    font = subset.load_font(source, options)
    cutter = subset.Subsetter(options)
    cutter.populate(text=text)
    cutter.subset(font)
    subset.save_font(font, target, options)


def png(width, height, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def enlarged(rgba, w, h, k):
    big = bytearray()
    for y in range(h * k):
        row = rgba[(y // k) * w * 4:(y // k + 1) * w * 4]
        big += b"".join(row[x * 4:x * 4 + 4] * k for x in range(w))
    return bytes(big)


def icon_pngs(icon_cpp):
    text = open(icon_cpp, encoding="utf-8").read()
    w = int(re.search(r"kMainIconWidth = (\d+)", text).group(1))
    h = int(re.search(r"kMainIconHeight = (\d+)", text).group(1))
    body = text[text.index("kMainIconRgba[] = {"):]
    body = body[body.index("{") + 1:body.index("}")]
    rgba = bytes(int(v) for v in re.findall(r"\d+", body))
    if len(rgba) != w * h * 4:
        sys.exit(f"pack-site: {icon_cpp} holds {len(rgba)} bytes for a {w}x{h} icon")
    out = {}
    for size in (w, 192, 512):
        k = size // w
        out[str(size)] = png(w * k, h * k, enlarged(rgba, w, h, k))
    # Maskable: a launcher may crop to a circle of 80% of the side, so the icon, enlarged by a
    # whole factor, stays inside the middle 60% on the page's black.
    side = 512
    k = max(1, (side * 6 // 10) // max(w, h))
    big, bw, bh = enlarged(rgba, w, h, k), w * k, h * k
    canvas = bytearray(b"\0\0\0\xff" * side * side)
    x0, y0 = (side - bw) // 2, (side - bh) // 2
    for y in range(bh):
        for x in range(bw):
            r, g, b, a = big[(y * bw + x) * 4:(y * bw + x) * 4 + 4]
            at = ((y0 + y) * side + x0 + x) * 4
            canvas[at:at + 4] = bytes((r * a // 255, g * a // 255, b * a // 255, 255))
    out["maskable-512"] = png(side, side, bytes(canvas))
    return out


def bmp_png(path):
    """A 24-bit bottom-up bitmap (the picture generator's pictures) as a PNG; its size."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        sys.exit(f"pack-site: {path} is not a bitmap")
    at, w, h, bits = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<iiH", data, 18)[:2], \
        struct.unpack_from("<H", data, 28)[0]
    if bits != 24 or w <= 0 or h <= 0:
        sys.exit(f"pack-site: {path} is not a 24-bit bitmap")
    stride = (w * 3 + 3) & ~3
    rgba = bytearray()
    for y in range(h):
        row = data[at + (h - 1 - y) * stride:at + (h - 1 - y) * stride + w * 3]
        for x in range(w):
            b, g, r = row[x * 3:x * 3 + 3]
            rgba += bytes((r, g, b, 255))
    return png(w, h, bytes(rgba)), w, h


def hashed(site, name):
    path = os.path.join(site, name)
    with open(path, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:10]
    stem, ext = os.path.splitext(name)
    new = f"{stem}-{digest}{ext}"
    os.replace(path, os.path.join(site, new))
    return new


def compress(path):
    with open(path, "rb") as f:
        data = f.read()
    for ext, packed in ((".br", lambda d: brotli.compress(d, quality=11)),
                        (".gz", lambda d: gzip.compress(d, 9, mtime=0))):
        out = packed(data)
        if len(out) < len(data) * 0.95:
            with open(path + ext + ".tmp", "wb") as f:
                f.write(out)
            os.replace(path + ext + ".tmp", path + ext)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("site")
    parser.add_argument("--icon", required=True)
    parser.add_argument("--pictures", nargs="+", required=True)
    parser.add_argument("--title-pictures", nargs="+", required=True)
    parser.add_argument("--tunes", nargs="+", required=True)
    parser.add_argument("--sources", nargs="+", required=True)
    parser.add_argument("--screenshots", nargs="+", required=True)
    args = parser.parse_args()
    site = args.site
    startup_files = STARTUP + args.pictures

    # Old packed files go: the site is rebuilt from the plain names each time.
    for base, _, names in os.walk(site):
        for name in names:
            if re.search(r"-[0-9a-f]{10}\.", name) or name.endswith((".br", ".gz")):
                os.remove(os.path.join(base, name))

    text = literal_text(args.sources)
    names_text = cp932_text() + text
    for face in FACES:
        full = os.path.join(site, "fonts", face)
        stem = face[:-4]
        cut_face(full, os.path.join(site, "fonts", stem + "-names.ttf"), names_text)
        cut_face(full, full + ".tmp", text)
        os.replace(full + ".tmp", full)

    icons = icon_pngs(args.icon)
    for size, data in icons.items():
        with open(os.path.join(site, f"icon-{size}.png"), "wb") as f:
            f.write(data)
    shots = []
    for i, bmp in enumerate(args.screenshots):
        data, w, h = bmp_png(bmp)
        with open(os.path.join(site, f"screenshot-{i + 1}.png"), "wb") as f:
            f.write(data)
        shots.append((f"screenshot-{i + 1}.png", w, h))

    files = {}
    for name in (startup_files + LATER + args.tunes + [f"icon-{s}.png" for s in icons]
                 + [n for n, _, _ in shots]):
        files[name] = hashed(site, name)

    manifest = {
        "id": "./", "name": "見極王", "short_name": "見極王", "lang": "ja",
        "description": "同じ漢字がならぶ中から、ひとつだけ似た別の字を見つけるパズルゲーム。",
        "start_url": "./", "scope": "./", "display": "fullscreen", "orientation": "landscape",
        "theme_color": "#000000", "background_color": "#000000",
        "icons": [{"src": files[f"icon-{s}.png"], "sizes": f"{s}x{s}", "type": "image/png"}
                  for s in (64, 192, 512)]
                 + [{"src": files["icon-maskable-512.png"], "sizes": "512x512", "type": "image/png",
                     "purpose": "maskable"}],
        "screenshots": [{"src": files[n], "sizes": f"{w}x{h}", "type": "image/png", "form_factor": "wide",
                         "label": "見極王のゲーム画面"} for n, w, h in shots],
    }
    with open(os.path.join(site, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, ensure_ascii=False, indent=1)
    files["manifest.webmanifest"] = hashed(site, "manifest.webmanifest")

    index_path = os.path.join(site, "index.html")
    with open(index_path, encoding="utf-8") as f:
        index = f.read()
    for plain in ("assets.js", "page.js", "world.js", "page.css", "mikiwame.wasm", "manifest.webmanifest", "icon-64.png"):
        index = index.replace(f'"{plain}"', f'"{files[plain]}"')
    names = json.dumps(files, ensure_ascii=False, separators=(",", ":"))
    # The first frame's files are asked for by the page's script once its text is painted, not
    # by the head: the text a phone shows first waits for none of them.
    index = index.replace("<!--files-->", f"<script>window.MkFiles={names};</script>")
    with open(index_path, "w", encoding="utf-8") as f:
        f.write(index)

    # The worker keeps the start-up files of this version; the later ones as they are fetched.
    version = hashlib.sha256(index.encode()).hexdigest()[:10]
    sw_path = os.path.join(site, "sw.js")
    with open(sw_path, encoding="utf-8") as f:
        sw = f.read()
    startup = ["./"] + [files[n] for n in startup_files] + [files["manifest.webmanifest"], files["icon-64.png"]]
    sw = sw.replace('"@VERSION@"', json.dumps(version)).replace("[/*STARTUP*/]", json.dumps(startup))
    with open(sw_path, "w", encoding="utf-8") as f:
        f.write(sw)

    for base, _, names_ in os.walk(site):
        for name in names_:
            if os.path.splitext(name)[1] not in STILL and not name.endswith((".br", ".gz")):
                compress(os.path.join(base, name))


if __name__ == "__main__":
    main()
