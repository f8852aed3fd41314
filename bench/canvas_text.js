// How close the browser's own canvas text comes to the desktop's, on the renders that
// bench/web/compare_text leaves in a folder; prints the same figures as that tool does for
// stb_truetype, so the two engines can be set side by side. The canvas gets its best placement
// (within a few pixels) for free, since its baseline rounding differs.
//   /tmp/compare_text DIR && node bench/canvas_text.js DIR   (CHROMIUM=/usr/bin/chromium)
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const puppeteer = require(path.join(__dirname, "../tests/web/node_modules/puppeteer-core"));

const dir = process.argv[2];
const faces = "/usr/share/fonts/opentype/ipafont-gothic/";
const samples = fs.readFileSync(path.join(dir, "samples.tsv"), "utf8").trim().split("\n").map((l) => {
  const [index, pixels, fixed, width, text] = l.split("\t");
  const pgm = fs.readFileSync(path.join(dir, `${index}.pgm`));
  const head = pgm.toString("latin1", 0, 32).split(/\s+/);
  const w = Number(head[1]), h = Number(head[2]);
  const start = pgm.length - w * h;
  return { pixels: Number(pixels), fixed: fixed === "1", width: Number(width), text, w, h,
           gray: Array.from(pgm.subarray(start)) };
});

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args: ["--no-sandbox"],
  });
  const page = await browser.newPage();
  const fonts = { P: fs.readFileSync(faces + "ipagp.ttf").toString("base64"),
                  F: fs.readFileSync(faces + "ipag.ttf").toString("base64") };
  const results = await page.evaluate(async (fonts, samples) => {
    for (const [name, b64] of Object.entries(fonts)) {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const face = new FontFace("Face" + name, bytes.buffer);
      await face.load();
      document.fonts.add(face);
    }
    const out = [];
    for (const s of samples) {
      const c = new OffscreenCanvas(s.w, s.h), g = c.getContext("2d");
      const font = `${s.pixels}px Face${s.fixed ? "F" : "P"}`;
      g.font = font;
      const m = g.measureText(s.text);
      let best = null;
      for (let dy = -3; dy <= 3; ++dy) for (let dx = -2; dx <= 2; ++dx) {
        g.fillStyle = "#000"; g.fillRect(0, 0, s.w, s.h);
        g.fillStyle = "#fff"; g.font = font; g.textBaseline = "alphabetic";
        g.fillText(s.text, 4 + dx, 4 + Math.round(m.fontBoundingBoxAscent) + dy);
        const d = g.getImageData(0, 0, s.w, s.h).data;
        let diff = 0, ink = 0, bad = 0;
        for (let i = 0; i < s.w * s.h; ++i) {
          const a = s.gray[i], b = d[i * 4], e = Math.abs(a - b);
          diff += e;
          if (a > 0 || b > 0) { ++ink; if (e > 64) ++bad; }
        }
        if (!best || diff / ink < best.diff / best.ink) best = { diff, ink, bad };
      }
      out.push({ text: s.text, pixels: s.pixels, width: s.width, canvasWidth: Math.round(m.width), ...best });
    }
    return out;
  }, fonts, samples);
  let diff = 0, ink = 0, bad = 0, widthOff = 0;
  for (const r of results) {
    diff += r.diff; ink += r.ink; bad += r.bad; widthOff += Math.abs(r.width - r.canvasWidth);
    console.log(`${String(r.pixels).padStart(3)}px ${r.text.padEnd(28)} width ${r.width}/${r.canvasWidth} mean diff on ink ${(r.diff / r.ink).toFixed(1)}`);
  }
  console.log(`all: widths off by ${widthOff} px in total; mean |diff| on ink ${(diff / ink).toFixed(1)} of 255; ` +
              `${(100 * bad / ink).toFixed(1)}% of ink pixels differ by more than 64`);
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
