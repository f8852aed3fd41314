// The browser edition in headless Chromium: a player who reads the canvas plays it, the
// ranking survives a reload in the page's storage, full screen follows the settings, a second
// tab waits for the first, and the page logs no error.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");
const puppeteer = require("puppeteer-core");

const site = process.env.MIKIWAME_SITE || path.join(__dirname, "../../build-web/site");
let server, base, browser;
const problems = []; // console errors and page errors of every page

const kTypes = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                 ".wasm": "application/wasm", ".ogg": "audio/ogg" };

before(async () => {
  server = http.createServer((req, res) => {
    const file = path.join(site, decodeURIComponent(new URL(req.url, "http://x").pathname));
    const target = file.endsWith("/") ? file + "index.html" : file;
    if (!target.startsWith(site) || !fs.existsSync(target) || fs.statSync(target).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": kTypes[path.extname(target)] || "application/octet-stream" });
    fs.createReadStream(target).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--mute-audio"],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// Reads the canvas inside the page: counts of a colour in a rectangle, the grid and its odd
// cell (the one glyph whose white shape differs from all the others').
const kReader = () => {
  const c = document.getElementById("screen");
  const g = c.getContext("2d");
  const shot = () => g.getImageData(0, 0, c.width, c.height).data;
  const at = (d, x, y) => { const i = (y * c.width + x) * 4; return [d[i], d[i + 1], d[i + 2]]; };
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
    stageText: () => Array.from(shot().slice(0)).filter((_, i) => {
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

async function open(page, viewport = { width: 1024, height: 700 }) {
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  await page.setViewport(viewport);
  await page.goto(base);
  await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
  await page.evaluate(kReader);
}

async function until(page, fn, arg, timeout = 8000) {
  return page.waitForFunction(fn, { timeout, polling: 30 }, arg);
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

async function nextStage(page, previous) {
  await until(page, (prev) => T.isGrid() && T.stageText() !== prev, previous);
  const [rx, ry] = await point(page, 632, 470);
  await page.mouse.move(rx, ry);
  await until(page, () => T.isGrid() && T.noHighlight());
}

async function storedLines(page) {
  return page.evaluate(() => {
    const text = localStorage.getItem("mikiwame:pekoto.dat");
    if (text === null) return null;
    const bytes = Uint8Array.from(atob(text), (ch) => ch.charCodeAt(0));
    return new TextDecoder("shift_jis").decode(bytes).split("\r\n");
  });
}

test("a player reading the canvas clears four stages, misses, and is ranked after a reload", async () => {
  const page = await browser.newPage();
  try {
    await playAndRank(page);
  } finally {
    await page.close();
  }
});

async function playAndRank(page) {
  await open(page);
  // The title in aqua.
  assert.ok(await page.evaluate(() => T.count([0, 0, 640, 200], [0, 255, 255]) > 2000), "no title");

  // The ranking of the first difficulty as it starts.
  await hoverThenClick(page, 322, 371, titleEntry(360));
  await hoverThenClick(page, 200, 311, onRed([100, 296, 200, 34]));
  await until(page, () => T.count([0, 0, 640, 80], [0, 255, 255]) > 500 && !T.isGrid());
  await new Promise((r) => setTimeout(r, 300));
  const rankingBefore = await page.evaluate(() => T.region(150, 266, 190, 160));

  await page.reload();
  await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
  await page.evaluate(kReader);
  await hoverThenClick(page, 322, 251, titleEntry(240));
  await until(page, () => T.isGrid() && T.noHighlight(), undefined, 10000).catch(async () => {
    const [rx, ry] = await point(page, 632, 470);
    await page.mouse.move(rx, ry);
    await until(page, () => T.isGrid() && T.noHighlight());
  });
  for (let stage = 0; stage < 4; ++stage) {
    const odd = await page.evaluate(() => T.oddCell());
    assert.ok(odd >= 0, `no single odd cell on stage ${stage + 1}`);
    const before = await page.evaluate(() => T.stageText());
    const b = cellBox(odd);
    await hoverThenClick(page, b[0] + 10, b[1] + 10, onRed(b));
    await nextStage(page, before);
  }
  // A miss ends the game; four stages beat the default third place.
  const odd = await page.evaluate(() => T.oddCell());
  const wrong = odd === 0 ? 1 : 0;
  const w = cellBox(wrong);
  await hoverThenClick(page, w[0] + 10, w[1] + 10, onRed(w));
  const [mx, my] = await point(page, 300, 300);
  await page.mouse.move(mx, my);
  await until(page, () => T.count([50, 200, 177, 25], [0, 255, 0]) >= 177 * 25 * 3 / 4, undefined, 15000)
    .catch(async (e) => { await page.screenshot({ path: "/tmp/namefield.png" }); throw e; });
  assert.ok(await page.evaluate(() => document.activeElement.id === "name"), "the name field has no focus");
  await page.keyboard.type("tester");
  await until(page, () => T.count([50, 200, 177, 25], [0, 0, 0]) >= 40);
  await page.keyboard.press("Enter");
  await until(page, () => T.count([50, 200, 177, 25], [0, 255, 0]) < 100);

  // The file is kept as the desktop would write it at close: 29 lines and a last empty one.
  await page.waitForFunction(() => {
    const t = localStorage.getItem("mikiwame:pekoto.dat");
    return t && atob(t).includes("tester");
  }, { timeout: 5000 });
  const lines = await storedLines(page);
  assert.equal(lines.length, 30);
  assert.equal(lines[29], "");
  const rank = [0, 1, 2].find((r) => lines[9 * r] === "tester");
  assert.ok(rank !== undefined, "tester is not among the names of the first difficulty");
  assert.equal(lines[9 * rank + 2], "5");

  // After a reload the ranking shows the new name.
  await page.reload();
  await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
  await page.evaluate(kReader);
  await hoverThenClick(page, 322, 371, titleEntry(360));
  await hoverThenClick(page, 200, 311, onRed([100, 296, 200, 34]));
  await until(page, () => T.count([0, 0, 640, 80], [0, 255, 255]) > 500 && !T.isGrid());
  await new Promise((r) => setTimeout(r, 300));
  const rankingAfter = await page.evaluate(() => T.region(150, 266, 190, 160));
  assert.notEqual(rankingAfter, rankingBefore, "the ranking looks as it did before the game");
}

test("the settings' screen toggle enters and leaves full screen, and follows a way out it did not ask for", async () => {
  const page = await browser.newPage();
  const screenEntry = onRed([96, 246, 60, 34]);
  const toggle = async (full) => {
    await page.evaluate(kReader);
    await hoverThenClick(page, 120, 261, screenEntry);
    await page.waitForFunction((f) => (document.fullscreenElement !== null) === f, { timeout: 5000 }, full);
    await new Promise((r) => setTimeout(r, 300));
  };
  try {
    await open(page);
    await hoverThenClick(page, 322, 371, titleEntry(360));
    await toggle(true);
    // Leaving by the browser's way (as Esc does) sets the toggle back: the next click enters again.
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    await new Promise((r) => setTimeout(r, 300));
    await toggle(true);
    await toggle(false);
  } finally {
    await page.close();
  }
});

test("a second tab shows a notice and takes over when the first closes", async () => {
  const first = await browser.newPage();
  let second = null;
  try {
    await open(first);
    second = await browser.newPage();
    second.on("pageerror", (e) => problems.push(e.message));
    await second.goto(base);
    await second.waitForFunction(() => !document.getElementById("notice").hidden, { timeout: 10000 });
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await second.evaluate(() => Mk.firstFrame), 0, "the second tab runs a game");
    await first.close();
    await second.bringToFront();
    await second.waitForFunction(() => Mk.firstFrame > 0, { timeout: 30000 });
  } finally {
    if (!first.isClosed()) await first.close();
    if (second) await second.close();
  }
});

test("終了 ends the game and the page offers to play again", async () => {
  const page = await browser.newPage();
  try {
    await open(page);
    await hoverThenClick(page, 322, 411, titleEntry(400));
    await page.waitForFunction(() => !document.getElementById("ended").hidden, { timeout: 10000 });
    assert.ok(await page.evaluate(() => document.getElementById("stage").hidden));
    await Promise.all([page.waitForNavigation(), page.click("#again")]);
    await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
  } finally {
    await page.close();
  }
});

test("on a tablet held sideways the picture fits and a tap answers the cell it touches", async () => {
  const page = await browser.newPage();
  try {
    await open(page, { width: 1024, height: 768, hasTouch: true, isMobile: true, isLandscape: true });
    const fits = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight && r.width >= 640;
    });
    assert.ok(fits, "the picture does not fit the screen");
    // The tap on "鬼簡" leaves the finger's place highlighted on the grid; each later tap must
    // answer the cell under the finger, not the one the last tap left highlighted.
    const [tx, ty] = await point(page, 322, 251);
    await page.touchscreen.tap(tx, ty);
    await until(page, () => T.isGrid(), undefined, 10000);
    for (let stage = 0; stage < 2; ++stage) {
      const odd = await page.evaluate(() => T.oddCell());
      assert.ok(odd >= 0, `no single odd cell on stage ${stage + 1}`);
      const before = await page.evaluate(() => T.stageText());
      const b = cellBox(odd);
      const [x, y] = await point(page, b[0] + 10, b[1] + 10);
      await page.touchscreen.tap(x, y);
      await until(page, (prev) => T.isGrid() && T.stageText() !== prev, before, 10000);
    }
  } finally {
    await page.close();
  }
});

test("no page logged an error", () => {
  assert.deepEqual(problems, []);
});
