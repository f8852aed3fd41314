// Playing the browser edition as a person would, by reading its picture: shared by the tests
// that need a game played through the page.
"use strict";

const { spawn } = require("node:child_process");
const path = require("node:path");

// The ranking service's program; `site` serves a built site folder alone, as players get it.
const serverBin = process.env.MIKIWAME_SERVER_BIN || path.join(__dirname, "../../build/mikiwame-server");
async function serveSite(dir, port) {
  const child = spawn(serverBin, ["site", dir, "--listen", `127.0.0.1:${port}`],
                      { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    child.stdout.once("data", resolve);
    child.once("exit", () => reject(new Error(`${serverBin} site ended`)));
  });
  return child;
}

// Installed in the page as T: counts of a colour in a rectangle, the grid and its odd cell
// (the one glyph whose white shape differs from all the others').
const kReader = () => {
  const shot = () => Mk.picture();
  const at = (d, x, y) => { const i = (y * 640 + x) * 4; return [d[i], d[i + 1], d[i + 2]]; };
  const same = (a, b) => a[0] === b[0] && a[1] === b[1] && a[2] === b[2];
  const count = (d, [x0, y0, w, h], rgb) => {
    let n = 0;
    for (let y = y0; y < y0 + h; ++y) for (let x = x0; x < x0 + w; ++x) if (same(at(d, x, y), rgb)) ++n;
    return n;
  };
  const cellX = (i) => 5 + 40 * Math.floor(i / 11), cellY = (i) => 5 + 40 * (i % 11);
  const grey = [128, 128, 128];
  window.T = {
    count: (rect, rgb) => count(shot(), rect, rgb),
    isGrid: () => {
      const d = shot();
      return same(at(d, 0, 0), grey) && same(at(d, 639, 479), grey) && count(d, [0, 0, 640, 435], grey) > 640 * 435 / 2;
    },
    noHighlight: () => count(shot(), [0, 0, 640, 435], [255, 0, 0]) === 0,
    // A highlighted cell's glyph edges blend with red, so it is left out of the vote; when every
    // other cell agrees, the odd one is the highlighted one.
    oddCell: () => {
      const d = shot(), shapes = [], votes = new Map();
      let lit = -1;
      for (let i = 0; i < 176; ++i) {
        let s = "";
        for (let y = cellY(i) - 3; y < cellY(i) + 33; ++y)
          for (let x = cellX(i) - 3; x < cellX(i) + 33; ++x) {
            const p = at(d, x, y);
            s += p[0] >= 200 && p[1] >= 200 && p[2] >= 200 ? "1" : "0";
          }
        shapes.push(s);
        if (count(d, [cellX(i), cellY(i), 22, 22], [255, 0, 0]) >= 20) lit = i;
        else votes.set(s, (votes.get(s) || 0) + 1);
      }
      const common = [...votes.entries()].sort((a, b) => b[1] - a[1])[0];
      if (common[1] !== (lit >= 0 ? 174 : 175)) return common[1] === 175 && lit >= 0 ? lit : -1;
      return shapes.findIndex((s, i) => i !== lit && s !== common[0]);
    },
    stageText: () => Array.from(shot()).filter((_, i) => {
      const p = i >> 2, x = p % 640, y = (p / 640) | 0;
      return x >= 300 && x < 470 && y >= 440 && y < 472;
    }).join(","),
    region: (x0, y0, w, h) => {
      const d = shot();
      let s = "";
      for (let y = y0; y < y0 + h; ++y) for (let x = x0; x < x0 + w; ++x) s += at(d, x, y).join(".") + ",";
      return s;
    },
  };
  return true;
};

// Debian's Chromium, headless and silent.
function launchChromium() {
  return require("puppeteer-core").launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--mute-audio"],
  });
}

// The site as players get it (build-web/site unless MIKIWAME_SITE names another), served by our
// own server with the precompressed copies, on a free port of 127.0.0.1.
async function serve(site = process.env.MIKIWAME_SITE || path.join(__dirname, "../../build-web/site")) {
  const net = require("node:net");
  const port = await new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const p = probe.address().port;
      probe.close(() => resolve(p));
    });
  });
  const child = await serveSite(site, port);
  return { url: `http://127.0.0.1:${port}/`, child };
}

async function until(page, fn, arg, timeout = 8000) {
  return page.waitForFunction(fn, { timeout, polling: 30 }, arg);
}

async function open(page, url, viewport = { width: 1024, height: 700 }) {
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
  await page.evaluate(kReader);
}

// A point of the picture in page coordinates, whatever the page's scaling.
async function point(page, x, y) {
  return page.evaluate(([x, y]) => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return [r.left + ((x + 0.5) * r.width) / 640, r.top + ((y + 0.5) * r.height) / 480];
  }, [x, y]);
}

async function hoverThenClick(page, x, y, ready) {
  const [px, py] = await point(page, x, y);
  await page.mouse.move(px, py);
  await until(page, ready.fn, ready.arg);
  await page.mouse.down();
  await page.mouse.up();
}

const onRed = (rect) => ({ fn: (r) => T.count(r, [255, 0, 0]) >= 100, arg: rect });
const titleEntry = (y) => onRed([280, y - 4, 80, 34]);
const cellBox = (i) => [5 + 40 * Math.floor(i / 11), 5 + 40 * (i % 11), 22, 22];
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// From the title: 鬼簡, `stages` stages answered at a person's pace (the ranking service
// refuses answers quicker than a person's), then a miss.
async function playEasy(page, stages) {
  await page.evaluate(() => window.scrollTo(0, 0)); // the picture in view again
  await hoverThenClick(page, 322, 251, titleEntry(240));
  await playStages(page, stages);
}

// From the title: today's set from the page's own button, then as playEasy.
async function playDaily(page, stages) {
  await page.click("#daily");
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.keyboard.press("Enter");
  await playStages(page, stages);
}

async function playStages(page, stages) {
  const clear = async () => {
    const [rx, ry] = await point(page, 632, 470);
    await page.mouse.move(rx, ry);
    await until(page, () => T.isGrid() && T.noHighlight(), undefined, 10000);
  };
  await clear();
  for (let stage = 0; stage <= stages; ++stage) {
    await pause(700);
    const odd = await page.evaluate(() => T.oddCell());
    if (odd < 0) throw new Error(`no single odd cell on stage ${stage + 1}`);
    const cell = stage < stages ? odd : odd === 0 ? 1 : 0;
    const before = await page.evaluate(() => T.stageText());
    const b = cellBox(cell);
    await hoverThenClick(page, b[0] + 10, b[1] + 10, onRed(b));
    if (stage === stages) break;
    await until(page, (prev) => T.isGrid() && T.stageText() !== prev, before, 10000);
    await clear();
  }
  const [mx, my] = await point(page, 300, 300);
  await page.mouse.move(mx, my);
}

module.exports = { serve, serverBin, serveSite, kReader, until, open, point, hoverThenClick, onRed, titleEntry, cellBox, playEasy, playDaily, pause, launchChromium };
