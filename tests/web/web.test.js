// The browser edition in headless Chromium: a player who reads the canvas plays it, the
// ranking survives a reload in the page's storage, full screen follows the settings, a second
// tab waits for the first, and the page logs no error.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const path = require("node:path");
const play = require("./play.js");
const { kReader, until, point, hoverThenClick, onRed, titleEntry, cellBox, launchChromium } = play;

const site = process.env.MIKIWAME_SITE || path.join(__dirname, "../../build-web/site");
let base, browser;
const servers = [];
const problems = []; // console errors and page errors of every page

// The site as players get it: our own server, with the precompressed copies.
const serve = async () => {
  const own = await play.serve(site);
  servers.push(own.child);
  return own;
};

before(async () => {
  base = (await serve()).url;
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  for (const child of servers) child.kill();
});

async function open(page, viewport = { width: 1024, height: 700 }) {
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  await play.open(page, base, viewport);
}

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

// The game stores its table only when the player changes it: music off and on again in the
// settings leaves the default table stored. Returns it (base64) on the title.
async function storeDefaultTable(page) {
  await hoverThenClick(page, 322, 371, titleEntry(360));
  const music = onRed([96, 196, 60, 34]);
  await hoverThenClick(page, 120, 211, music);
  await page.waitForFunction(() => localStorage.getItem("mikiwame:pekoto.dat") !== null, { timeout: 5000 });
  const off = await page.evaluate(() => localStorage.getItem("mikiwame:pekoto.dat"));
  await hoverThenClick(page, 120, 211, music);
  await page.waitForFunction((t) => localStorage.getItem("mikiwame:pekoto.dat") !== t, { timeout: 5000 }, off);
  await hoverThenClick(page, 120, 411, onRed([96, 396, 60, 34]));
  await until(page, () => T.count([0, 0, 640, 200], [0, 255, 255]) > 2000);
  return page.evaluate(() => localStorage.getItem("mikiwame:pekoto.dat"));
}

// The desktop's programs, from its build beside this one.
const desktop = (name) => process.env[`MIKIWAME_${name.toUpperCase().replace("-", "_")}`] ||
  path.join(__dirname, "../../build", name);

test("a player reading the canvas clears four stages, misses, is ranked after a reload; its replay passes the desktop's checker, plays from its key and exports", async () => {
  const page = await browser.newPage();
  const fs = require("node:fs");
  const os = require("node:os");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "mikiwame-page-"));
  const file = path.join(dir, "page.rpl");
  try {
    const { rank, score } = await playAndRank(page);
    const stored = await page.evaluate((n) => localStorage.getItem(n), `mikiwame:replay-1-${rank + 1}.rpl`);
    assert.ok(stored, "the ranked game left no replay in the page's storage");
    // Put back at the start (the page reloaded since): the next ranked game moves it down.
    assert.equal(await page.evaluate((n) => btoa(String.fromCharCode(...FS.readFile(n))), `/save/replay-1-${rank + 1}.rpl`),
                 stored);
    fs.writeFileSync(file, Buffer.from(stored, "base64"));
    // How the checked-in recording of a page's game is made (tests/golden/).
    if (process.env.MIKIWAME_KEEP_REPLAYS) fs.copyFileSync(file, path.join(process.env.MIKIWAME_KEEP_REPLAYS, "page-ranked.rpl"));
    // Exits non-zero (and throws here) on any replay it does not accept.
    const out = require("node:child_process").execFileSync(desktop("mikiwame-verify"), [file], { encoding: "utf8" });
    const verdict = JSON.parse(out);
    assert.equal(verdict.valid, true, out);
    assert.equal(verdict.score, score, out);
    assert.equal(verdict.name, "tester鰯");

    // The page still shows the ranking: its key for the place plays the game, a key ends it.
    await page.keyboard.press(String(rank + 1));
    await until(page, () => Mk.replay === true);
    await until(page, () => T.isGrid(), undefined, 10000);
    await page.keyboard.press("ArrowDown");
    await until(page, () => Mk.replay === false);
    // Its 再生 button plays it too, with no key.
    const watch = await page.$$eval("#replaybuttons button", (bs, t) => bs.findIndex((b) => b.textContent === t),
                                    `鬼簡 ${rank + 1}位を再生`);
    assert.ok(watch >= 0, "no 再生 button for the place");
    await page.click(`#replaybuttons button:nth-child(${watch + 1})`);
    await until(page, () => Mk.replay === true);
    await until(page, () => T.isGrid(), undefined, 10000);
    await page.keyboard.press("ArrowDown");
    await until(page, () => Mk.replay === false);

    // Exported, the place's replay downloads as stored.
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
    await page.select("#replaypick", `replay-1-${rank + 1}.rpl`);
    await page.click("#replaysave");
    const saved = path.join(dir, `mikiwame-replay-1-${rank + 1}.rpl`);
    for (let i = 0; i < 100 && !fs.existsSync(saved); ++i) await new Promise((r) => setTimeout(r, 100));
    assert.equal(fs.readFileSync(saved).toString("base64"), stored);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await page.close();
  }
});

async function playAndRank(page) {
  await open(page);
  // The face the title is drawn with is held by the font engine alone, not also as a file.
  assert.deepEqual(await page.evaluate(() => FS.readdir("/game/fonts").filter((n) => n === "ipagp.ttf")), []);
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
  const shown = await page.evaluate(() => document.getElementById("status").textContent);
  const score = Number((shown.match(/得点 (\d+)/) || [])[1]);
  assert.ok(score > 0, `no score in the status line: ${shown}`);
  await page.keyboard.type("tester");
  await until(page, () => T.count([50, 200, 177, 25], [0, 0, 0]) >= 40);
  // A character none of the game's own texts has: drawn from the fuller face, fetched for it.
  const typed = await page.evaluate(() => T.region(50, 200, 177, 25));
  await page.keyboard.type("鰯");
  await until(page, (t) => T.region(50, 200, 177, 25) !== t, typed);
  assert.ok(await page.evaluate(() => performance.getEntriesByType("resource").some((e) => /ipag-names-/.test(e.name))),
            "the name face was not fetched");
  // The page asks for the name around the picture; its OK is the game's Return.
  assert.ok(await page.$eval("#nameprompt", (e) => !e.hidden && e.getBoundingClientRect().height > 0), "no name prompt");
  await page.click("#nameok");
  await until(page, () => T.count([50, 200, 177, 25], [0, 255, 0]) < 100);
  assert.ok(await page.$eval("#nameprompt", (e) => e.hidden), "the name prompt stayed");

  // The file is kept as the desktop would write it at close: 29 lines and a last empty one.
  await page.waitForFunction(() => {
    const t = localStorage.getItem("mikiwame:pekoto.dat");
    return t && atob(t).includes("tester");
  }, { timeout: 5000 });
  const lines = await storedLines(page);
  assert.equal(lines.length, 30);
  assert.equal(lines[29], "");
  const rank = [0, 1, 2].find((r) => lines[9 * r] === "tester鰯");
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
  return { rank, score };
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

// Screens of phones, tablets and desktops: the whole picture inside the viewport, and on a play
// grid every copy of the common glyph the same pixels in a screenshot at device resolution.
const kScreens = [
  { width: 1920, height: 1080, deviceScaleFactor: 1 },
  { width: 1366, height: 768, deviceScaleFactor: 1 },
  { width: 1280, height: 720, deviceScaleFactor: 1.25 },
  { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
  { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
];

// Cells of the grid in a device-pixel screenshot, as strings of their pixels: the ink of each
// cell's glyph box (picture x 5 + 40 c .. 37 + 40 c), which the scale puts at the same phase.
async function cellImages(page) {
  const box = await page.evaluate(() => {
    const r = document.getElementById("screen").getBoundingClientRect();
    return { x: r.left * devicePixelRatio, y: r.top * devicePixelRatio, num: Mk.scale() };
  });
  const shot = await page.screenshot({ encoding: "base64", captureBeyondViewport: false });
  return page.evaluate(async ({ shot, box }) => {
    const img = await createImageBitmap(await (await fetch("data:image/png;base64," + shot)).blob(),
                                        { colorSpaceConversion: "none", premultiplyAlpha: "none" });
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const at = (v) => Math.floor((v * box.num) / 40);
    const out = [];
    for (let i = 0; i < 176; ++i) {
      const col = Math.floor(i / 11), row = i % 11;
      const x0 = Math.round(box.x) + col * box.num, y0 = Math.round(box.y) + row * box.num;
      let s = "";
      for (let y = y0 + at(5); y < y0 + at(38); ++y)
        for (let x = x0 + at(5); x < x0 + at(38); ++x) {
          const i4 = (y * img.width + x) * 4;
          s += d[i4] + "." + d[i4 + 1] + "." + d[i4 + 2] + ",";
        }
      out.push(s);
    }
    return out;
  }, { shot, box });
}

for (const screen of kScreens) {
  const label = `${screen.width}x${screen.height} at ${screen.deviceScaleFactor}`;
  test(`${label}: the picture fits and every copy of the common glyph is the same pixels`, async () => {
    const page = await browser.newPage();
    try {
      await open(page, screen);
      const layout = await page.evaluate(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, w: r.width,
                 vw: document.documentElement.clientWidth, vh: innerHeight,
                 hint: getComputedStyle(document.getElementById("portrait")).display !== "none",
                 controls: [...document.querySelectorAll(".controls button:not([hidden]), .controls .button")]
                   .map((e) => e.getBoundingClientRect().height) };
      });
      assert.ok(layout.left >= 0 && layout.top >= 0 && layout.right <= layout.vw + 0.01 &&
                layout.bottom <= layout.vh + 0.01, `the picture leaves the viewport: ${JSON.stringify(layout)}`);
      assert.equal(layout.hint, screen.height > screen.width, "the turn-sideways hint");
      assert.ok(layout.controls.every((h) => h >= 44), `a control under 44 px: ${layout.controls}`);

      await hoverThenClick(page, 322, 251, titleEntry(240));
      await until(page, () => T.isGrid(), undefined, 10000);
      const [rx, ry] = await point(page, 632, 470);
      await page.mouse.move(rx, ry);
      await until(page, () => T.isGrid() && T.noHighlight());
      await new Promise((r) => setTimeout(r, 200));
      const cells = await cellImages(page);
      const counts = new Map();
      for (const c of cells) counts.set(c, (counts.get(c) || 0) + 1);
      const common = [...counts.entries()].sort((a, b) => b[1] - a[1])[0][0];
      const odd = cells.map((c, i) => (c === common ? "" : `${Math.floor(i / 11)},${i % 11}`)).filter((c) => c);
      assert.equal(odd.length, 1, `cells (column,row) unlike the common glyph: ${odd.join(" ")}`);
    } finally {
      await page.close();
    }
  });
}

// On a phone held upright a tap takes the menu item within a finger's reach (44 CSS pixels) of
// it, and nothing further; the tap enters the game at the item's middle. Offsets in CSS pixels
// from 鬼簡's box (picture 297..348 x 240..263).
const kMenuTaps = [
  { name: "left edge, inside the reach", x: "left", dx: -4, dy: 0, taken: true },
  { name: "left edge, past the reach", x: "left", dx: -10, dy: 0, taken: false },
  { name: "right edge, inside the reach", x: "right", dx: 4, dy: 0, taken: true },
  { name: "above, inside the reach", x: "mid", dy: -12, taken: true },
  { name: "above, past the reach", x: "mid", dy: -18, taken: false },
];
test("on a phone held upright a tap within a finger's reach of a menu item takes it, and no further", async () => {
  const page = await browser.newPage();
  try {
    await open(page, kScreens[4]);
    const box = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      const k = r.width / 640;
      return { left: r.left + 297 * k, right: r.left + 349 * k, top: r.top + 240 * k, mid: r.left + 322.5 * k, midY: r.top + 252 * k };
    });
    for (const c of kMenuTaps) {
      const x = box[c.x] + (c.dx || 0), y = (c.dy < 0 ? box.top : box.midY) + c.dy;
      await page.touchscreen.tap(x, y);
      const at = await page.evaluate(() => Mk.cursor());
      if (c.taken) {
        assert.deepEqual([at & 0xffff, at >> 16], [322, 251], c.name);
        await until(page, () => T.isGrid(), undefined, 10000);
        await page.reload();
        await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
        await page.evaluate(kReader);
      } else {
        assert.notDeepEqual([at & 0xffff, at >> 16], [322, 251], c.name);
      }
    }
  } finally {
    await page.close();
  }
});

// A tap 8 CSS pixels off a cell's middle, every way, is judged at that cell: with the page's
// two-tap option (off until chosen, then kept) the first tap lights it and a second answers.
test("grid taps off a cell's middle take that cell; with two taps the first only lights it", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await open(page, kScreens[4]);
    assert.equal(await page.$eval("#twotaps", (e) => e.checked), false);
    await page.tap("#twotaps");
    await page.reload();
    await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
    await page.evaluate(kReader);
    assert.equal(await page.$eval("#twotaps", (e) => e.checked), true, "the option was not kept");
    await page.evaluate(() => window.scrollTo(0, 0));
    const [sx, sy] = await point(page, 322, 251);
    await page.touchscreen.tap(sx, sy);
    await until(page, () => T.isGrid(), undefined, 10000);
    const centre = async (cell) => {
      const b = cellBox(cell);
      return point(page, b[0] + 10, b[1] + 10);
    };
    const before = await page.evaluate(() => T.stageText());
    for (const [cell, dx, dy] of [[0, 8, 8], [10, -8, 8], [165, 8, -8], [175, -8, -8], [60, 8, 0], [61, 0, -8]]) {
      const [x, y] = await centre(cell);
      await page.touchscreen.tap(x + dx, y + dy);
      const at = await page.evaluate(() => Mk.cursor());
      const b = cellBox(cell);
      assert.deepEqual([at & 0xffff, at >> 16], [b[0] + 10, b[1] + 10], `cell ${cell} tapped at ${dx},${dy}`);
      await until(page, (r) => T.count(r, [255, 0, 0]) >= 20, b);
    }
    assert.equal(await page.evaluate(() => T.stageText()), before, "a first tap answered");
    const odd = await page.evaluate(() => T.oddCell());
    const [ox, oy] = await centre(odd);
    await page.touchscreen.tap(ox - 8, oy + 8);
    await until(page, (r) => T.count(r, [255, 0, 0]) >= 20, cellBox(odd));
    await page.touchscreen.tap(ox + 8, oy - 8);
    await until(page, (prev) => T.isGrid() && T.stageText() !== prev, before, 10000);
  } finally {
    await context.close();
  }
});

// The page's help speaks of the input in use: no keys for a finger, the keys once one is pressed.
test("the page's help follows the input in use", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await open(page, kScreens[4]);
    const [x, y] = await point(page, 20, 20);
    await page.touchscreen.tap(x, y);
    const shown = () => page.evaluate(() => document.querySelector("main").innerText);
    await until(page, () => document.body.classList.contains("input-touch"));
    assert.doesNotMatch(await shown(), /キー/);
    assert.match(await shown(), /タップ/);
    await page.keyboard.press("ArrowDown");
    await until(page, () => document.body.classList.contains("input-keys"));
    assert.match(await shown(), /1・2・3 キー/);
  } finally {
    await context.close();
  }
});

// A pad of the Gamepad API's standard layout, held by the test: the cross and A start a stage.
test("a game controller chooses on the title and starts a stage", async () => {
  const page = await browser.newPage();
  try {
    await page.evaluateOnNewDocument(() => {
      const pad = { index: 0, id: "test pad", connected: true, mapping: "standard", axes: [0, 0, 0, 0],
                    buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
      window.testPad = pad;
      window.padReads = 0;
      navigator.getGamepads = () => (++window.padReads, [pad]);
    });
    await open(page);
    await page.evaluate(() => window.dispatchEvent(new Event("gamepadconnected")));
    // Held down, then up, each until the page has read the pad twice since: a busy page reads it
    // late, and a press it never read would be lost.
    const readTwice = () => page.evaluate(() => padReads).then((n) => until(page, (n) => padReads >= n + 2, n));
    const press = async (button) => {
      await page.evaluate((b) => { testPad.buttons[b].pressed = true; }, button);
      await readTwice();
      await page.evaluate((b) => { testPad.buttons[b].pressed = false; }, button);
      await readTwice();
    };
    await press(13); // down: an entry of the title lights
    await until(page, () => T.count([0, 200, 640, 240], [255, 0, 0]) >= 100, undefined, 5000);
    await press(0); // A
    await until(page, () => T.isGrid(), undefined, 10000);
  } finally {
    await page.close();
  }
});

test("a hidden tab stops the game's clock and suspends the sound until it is shown", async () => {
  const page = await browser.newPage();
  let other = null;
  try {
    await open(page);
    await hoverThenClick(page, 322, 251, titleEntry(240));
    await until(page, () => T.isGrid(), undefined, 10000);
    await until(page, () => Mk.audioState() === "running" && Mk.tuneState("mus01.ppr") === 1, undefined, 15000);
    const timeLeft = () => page.evaluate(() => T.region(480, 440, 160, 35));
    other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden, { timeout: 5000 });
    const hiddenAt = await timeLeft();
    assert.equal(await page.evaluate(() => Mk.audioState()), "suspended");
    await new Promise((r) => setTimeout(r, 5000));
    assert.equal(await timeLeft(), hiddenAt, "the time left changed while hidden");
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden, { timeout: 5000 });
    await until(page, () => Mk.audioState() === "running", undefined, 5000);
    await until(page, (t) => T.region(480, 440, 160, 35) !== t, hiddenAt, 5000);
  } finally {
    if (other) await other.close();
    await page.close();
  }
});

test("the live line for screen readers tells the scene, then stage, score and time left, only on change", async () => {
  const page = await browser.newPage();
  try {
    await open(page);
    assert.deepEqual(await page.evaluate(() => {
      const e = document.getElementById("status");
      return [e.getAttribute("role"), e.getAttribute("aria-live")];
    }), ["status", "polite"]);
    await until(page, () => document.getElementById("status").textContent === "タイトル画面");
    await page.evaluate(() => {
      window.said = [];
      const e = document.getElementById("status");
      new MutationObserver(() => said.push(e.textContent)).observe(e, { childList: true, characterData: true, subtree: true });
    });
    await new Promise((r) => setTimeout(r, 1000));
    assert.deepEqual(await page.evaluate(() => said), [], "the line was rewritten on the still title");

    await hoverThenClick(page, 322, 251, titleEntry(240));
    const playing = /^鬼簡 ステージ (\d+)、得点 (\d+)、残り (\d+) 秒$/;
    await until(page, () => /^鬼簡 ステージ 1、得点 0、残り \d+ 秒$/.test(document.getElementById("status").textContent),
                undefined, 10000);
    await page.evaluate(() => { said.length = 0; });
    await new Promise((r) => setTimeout(r, 2500));
    const ticks = await page.evaluate(() => said);
    // Once a second as the clock runs down, never once a frame.
    assert.ok(ticks.length >= 1 && ticks.length <= 5, ticks.join(" / "));
    ticks.forEach((t, i) => {
      assert.match(t, playing);
      if (i) assert.ok(Number(playing.exec(t)[3]) < Number(playing.exec(ticks[i - 1])[3]), ticks.join(" / "));
    });

    await until(page, () => T.isGrid(), undefined, 10000);
    const odd = await page.evaluate(() => T.oddCell());
    const b = cellBox(odd);
    await hoverThenClick(page, b[0] + 10, b[1] + 10, onRed(b));
    await until(page, () => /^鬼簡 ステージ 2、得点 [1-9]\d*、残り \d+ 秒$/.test(document.getElementById("status").textContent),
                undefined, 10000);
  } finally {
    await page.close();
  }
});

// Network emulation of Chromium's "Fast 4G" profile, on a cold cache.
test("on Fast 4G the first frame needs at most 1.5 MB", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 165, downloadThroughput: 1.01 * 1000 * 1000, uploadThroughput: 0.75 * 1000 * 1000 / 8,
    });
    let bytes = 0;
    cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
    await page.setViewport({ width: 1024, height: 700 });
    await page.goto(base);
    await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 60000, polling: 20 });
    const before = bytes;
    assert.ok(before <= 1.5 * 1024 * 1024, `${(before / 1048576).toFixed(2)} MiB before the first frame`);
  } finally {
    await context.close();
  }
});

// Files offered to the import, and what the stored ranking must be afterwards.
test("an import replaces the ranking only with a readable file and keeps the old one", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const fs = require("node:fs");
  const os = require("node:os");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "mikiwame-import-"));
  try {
    await open(page);
    const original = await storeDefaultTable(page);
    const stored = () => page.evaluate(() => localStorage.getItem("mikiwame:pekoto.dat"));
    const lines = Buffer.from(original, "base64").toString("latin1").split("\r\n");
    lines[0] = "imported";
    const valid = Buffer.from(lines.join("\r\n"), "latin1");
    const random = Buffer.alloc(4096);
    for (let i = 0; i < random.length; ++i) random[i] = (i * 2654435761) >>> 24;
    const cases = [
      { name: "empty", bytes: Buffer.alloc(0), message: "空のファイル" },
      { name: "random", bytes: random, message: "文字でないデータ" },
      { name: "ten megabytes", bytes: Buffer.alloc(10 * 1024 * 1024, 0x41), message: "大きすぎる" },
      { name: "text that is no table", bytes: Buffer.from("hello\r\nworld\r\n"), message: "読めません" },
      { name: "valid desktop file", bytes: valid, message: null },
    ];
    for (const c of cases) {
      const file = path.join(dir, "pekoto.dat");
      fs.writeFileSync(file, c.bytes);
      const input = await page.$("#upload");
      if (c.message) {
        await input.uploadFile(file);
        await page.waitForFunction((m) => document.getElementById("note").textContent.includes(m),
                                   { timeout: 5000 }, c.message).catch(() => {});
        const note = await page.evaluate(() => document.getElementById("note").textContent);
        assert.ok(note.includes(c.message) && note.includes("記録は変わっていません"), `${c.name}: ${note}`);
        assert.equal(await stored(), original, `${c.name} changed the stored ranking`);
      } else {
        await Promise.all([page.waitForNavigation(), input.uploadFile(file)]);
        await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
        await new Promise((r) => setTimeout(r, 1500)); // the playing tab's saves come and go
        assert.equal(Buffer.from(await stored(), "base64").toString("latin1"), valid.toString("latin1"));
        assert.equal(await page.evaluate(() => localStorage.getItem("mikiwame:pekoto.dat.backup")), original);
        assert.equal(await page.evaluate(() => document.getElementById("backup").hidden), false);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

// Everything the page keeps, to show that something left it alone.
const storedAll = (page) => page.evaluate(() => JSON.stringify(Object.keys(localStorage).sort()
  .filter((k) => k.startsWith("mikiwame:")).map((k) => [k, localStorage.getItem(k)])));
const onTitle = () => T.count([0, 0, 640, 200], [0, 255, 255]) > 2000;

test("a replay made on the desktop plays in the page, ends on a key or at its end, and changes nothing stored", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const fs = require("node:fs");
  const os = require("node:os");
  const file = path.join(os.tmpdir(), `mikiwame-desk-${process.pid}.rpl`);
  try {
    const made = JSON.parse(require("node:child_process").execFileSync(desktop("make_replay"), [file], { encoding: "utf8" }));
    await open(page);
    const before = await storedAll(page);
    const input = await page.$("#replayload");
    const title = await page.evaluate(() => T.region(0, 0, 640, 480));
    for (const end of ["key", "its end"]) {
      await input.uploadFile(file);
      await until(page, () => Mk.replay === true);
      assert.equal(await page.evaluate(() => document.getElementById("replaying").hidden), false);
      await until(page, () => T.isGrid(), undefined, 10000);
      assert.notEqual(await page.evaluate(() => T.region(0, 0, 640, 480)), title);
      assert.match(await page.evaluate(() => document.getElementById("status").textContent), /^リプレイ再生中: /);
      if (end === "key") {
        await page.keyboard.press("ArrowDown");
      } else {
        // Every line the page says while it plays on to the game's ranking.
        await page.evaluate(() => {
          window.said = [];
          new MutationObserver(() => said.push(document.getElementById("status").textContent))
            .observe(document.getElementById("status"), { childList: true, characterData: true, subtree: true });
        });
      }
      await until(page, () => Mk.replay === false, undefined, 30000);
      if (end !== "key") {
        const said = await page.evaluate(() => said);
        assert.ok(said.some((t) => t.startsWith("リプレイ再生中: ランキング 3 位、得点 " + made.score)), said.join("\n"));
      }
      await until(page, onTitle);
      assert.equal(await page.evaluate(() => document.getElementById("replaying").hidden), true);
    }
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await storedAll(page), before, "watching changed what the page keeps");
  } finally {
    fs.rmSync(file, { force: true });
    await context.close();
  }
});

test("a replay import refuses what it cannot play and keeps everything stored", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const fs = require("node:fs");
  const os = require("node:os");
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "mikiwame-rpl-"));
  try {
    await open(page);
    await storeDefaultTable(page);
    const random = Buffer.alloc(4096);
    for (let i = 0; i < random.length; ++i) random[i] = (i * 2654435761) >>> 24;
    // A sound replay of other stage sets: its identity (the body's first 8 bytes) changed and
    // the body's checksum made right again.
    const desk = path.join(dir, "desktop.rpl");
    require("node:child_process").execFileSync(desktop("make_replay"), [desk]);
    const foreign = fs.readFileSync(desk);
    foreign[16] ^= 1;
    foreign.writeUInt32LE(require("node:zlib").crc32(foreign.subarray(16)), 12);
    const cases = [
      { name: "of other stage sets", bytes: foreign, box: "別の版" },
      { name: "too large", bytes: Buffer.alloc(64 * 1024 + 1, 7), note: "大きすぎる" },
      { name: "random bytes", bytes: random, box: "リプレイファイルとして読めません。\n見極王のリプレイファイルではありません。" },
      { name: "empty", bytes: Buffer.alloc(0), box: "リプレイファイルとして読めません。\n空のファイルです。" },
      { name: "during a game", bytes: random, note: "ゲームの途中", inGame: true },
    ];
    const said = () => page.evaluate(() => `note "${document.getElementById("note").textContent}", ` +
                                      `box "${Mk.errorOpen() ? document.getElementById("errortext").textContent : ""}"`);
    // A file chosen while the last one's error box is still open is taken once the box closes,
    // not dropped: the second box follows.
    const boxSays = (m) => until(page, (t) => Mk.errorOpen() &&
                                 document.getElementById("errortext").textContent.includes(t), m, 30000)
      .catch(async () => assert.fail(`no box saying ${m}: ${await said()}`));
    const [first, second] = [path.join(dir, "first.rpl"), path.join(dir, "second.rpl")];
    fs.writeFileSync(first, random);
    fs.writeFileSync(second, Buffer.alloc(0));
    await (await page.$("#replayload")).uploadFile(first);
    await boxSays("見極王のリプレイファイルではありません");
    await (await page.$("#replayload")).uploadFile(second);
    // Handed to the program (its file is written just before) while the box still waits.
    await until(page, () => FS.analyzePath("/tmp/watch.rpl").exists && FS.stat("/tmp/watch.rpl").size === 0);
    await page.click("#errorok");
    await boxSays("空のファイルです");
    await page.click("#errorok");
    await until(page, () => !Mk.errorOpen());
    for (const c of cases) {
      const before = await storedAll(page);
      if (c.inGame) {
        await hoverThenClick(page, 322, 251, titleEntry(240));
        await until(page, () => T.isGrid(), undefined, 10000);
      }
      const file = path.join(dir, `${c.name}.rpl`);
      fs.writeFileSync(file, c.bytes);
      // Both cleared first, so that what is waited for is this file's answer, not the last one's.
      await page.evaluate(() => {
        document.getElementById("note").textContent = "";
        document.getElementById("errortext").textContent = "";
      });
      await (await page.$("#replayload")).uploadFile(file);
      const said = () => page.evaluate(() => `note "${document.getElementById("note").textContent}", ` +
                                        `box "${Mk.errorOpen() ? document.getElementById("errortext").textContent : ""}"`);
      if (c.note) {
        await until(page, (m) => document.getElementById("note").textContent.includes(m), c.note, 30000)
          .catch(async () => assert.fail(`${c.name}: ${await said()}`));
      } else {
        await until(page, () => Mk.errorOpen() && document.getElementById("errortext").textContent !== "",
                    undefined, 30000)
          .catch(async () => assert.fail(`${c.name}: no error box; ${await said()}`));
        const text = await page.evaluate(() => document.getElementById("errortext").textContent);
        assert.ok(text.includes(c.box), `${c.name}: ${text}`);
        await page.click("#errorok");
        await until(page, () => !Mk.errorOpen());
        await until(page, onTitle); // the game goes on
      }
      assert.equal(await page.evaluate(() => Mk.replay), false, c.name);
      assert.equal(await storedAll(page), before, `${c.name} changed what the page keeps`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

test("kept replays come back at each start; the settings' reset keeps them and the table beside it for download", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const fs = require("node:fs");
  const dir = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "mikiwame-reset-"));
  try {
    await open(page);
    // A table of its own (one name changed), so the reset has a ranking to keep.
    const table = Buffer.from(Buffer.from(await storeDefaultTable(page), "base64").toString("latin1")
      .replace("Gorbo", "Horbo"), "latin1").toString("base64");
    await page.evaluate((t) => {
      localStorage.setItem("mikiwame:pekoto.dat", t);
      localStorage.setItem("mikiwame:stamp", String(Number(localStorage.getItem("mikiwame:stamp")) + 1));
      localStorage.setItem("mikiwame:replay-2-1.rpl", btoa("one"));
      localStorage.setItem("mikiwame:replay-3-3.rpl", btoa("two"));
    }, table);
    await page.reload();
    await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
    await page.evaluate(kReader);
    const inSave = () => page.evaluate(() => FS.readdir("/save").filter((n) => /^replay-\d-\d\.rpl$/.test(n)).sort());
    assert.deepEqual(await inSave(), ["replay-2-1.rpl", "replay-3-3.rpl"]);
    assert.deepEqual(await page.evaluate(() => [...document.getElementById("replaypick").options].map((o) => o.text)),
                     ["鬼凡 1位", "鬼畜 3位"]);
    assert.deepEqual(await page.$$eval("#replaybuttons button", (bs) => bs.map((b) => b.textContent)),
                     ["鬼凡 1位を再生", "鬼畜 3位を再生"]);
    await hoverThenClick(page, 322, 371, titleEntry(360));
    await hoverThenClick(page, 200, 361, onRed([100, 346, 200, 34]));
    await page.waitForFunction(() => !Object.keys(localStorage).some((k) => /^mikiwame:replay-\d-\d\.rpl$/.test(k)), { timeout: 5000 });
    assert.deepEqual(await inSave(), []);
    assert.equal(await page.evaluate(() => document.getElementById("replaysave").hidden), true);
    assert.equal(await page.evaluate(() => document.getElementById("replaybuttons").hidden), true);
    // What the reset replaced stays in the page's storage, offered for download.
    const kept = await page.evaluate(() => ["pekoto.dat.before-reset", "replay-before-reset-2-1.rpl", "replay-before-reset-3-3.rpl"]
      .map((n) => localStorage.getItem("mikiwame:" + n)));
    assert.deepEqual(kept, [table, btoa("one"), btoa("two")]);
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir, browserContextId: context.id });
    await page.click("#beforereset");
    const want = ["mikiwame-replay-before-reset-2-1.rpl", "mikiwame-replay-before-reset-3-3.rpl", "pekoto-before-reset.dat"];
    for (let i = 0; i < 100 && want.some((n) => !fs.existsSync(path.join(dir, n))); ++i) await play.pause(100);
    assert.deepEqual(fs.readdirSync(dir).sort(), want);
    assert.equal(fs.readFileSync(path.join(dir, "pekoto-before-reset.dat")).toString("base64"), table);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
    await context.close();
  }
});

// Storage that refuses: replays are the first to give way, never the ranking.
const kRefusals = [
  { name: "a replay does not fit", full: (key) => key.includes("replay-"), replaysLeft: 1, note: "リプレイを保存できませんでした" },
  { name: "the table does not fit beside the replays",
    full: (key, stored) => key.endsWith("pekoto.dat") && stored.some((k) => k.includes("replay-")), replaysLeft: 0, note: "" },
];
for (const c of kRefusals) {
  test(`refused storage, ${c.name}: the ranking is still stored`, async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    try {
      await open(page);
      const result = await page.evaluate((full) => {
        const refuse = new Function("return " + full)();
        FS.writeFile("/save/replay-1-1.rpl", new Uint8Array([1, 2, 3]));
        Mk.storeFile("/save/replay-1-1.rpl");
        const setItem = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          if (refuse(key, Object.keys(localStorage))) throw new DOMException("full", "QuotaExceededError");
          return setItem.call(this, key, value);
        };
        FS.writeFile("/save/replay-1-2.rpl", new Uint8Array([4, 5, 6]));
        Mk.storeFile("/save/replay-1-2.rpl");
        FS.writeFile("/save/pekoto.dat", new TextEncoder().encode("table"));
        Mk.storeFile("/save/pekoto.dat");
        Storage.prototype.setItem = setItem;
        return {
          table: localStorage.getItem("mikiwame:pekoto.dat"),
          replays: Object.keys(localStorage).filter((k) => k.includes("replay-")).length,
          note: document.getElementById("note").hidden ? "" : document.getElementById("note").textContent,
        };
      }, c.full.toString());
      assert.equal(result.table, btoa("table"));
      assert.equal(result.replays, c.replaysLeft);
      assert.ok(c.note ? result.note.includes(c.note) : !result.note.includes("保存できません"), result.note);
    } finally {
      await context.close();
    }
  });
}

test("stored data that is not base64 is kept aside and the player told once", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    // Set while the game runs, which writes only a table that changed.
    await open(page);
    await new Promise((r) => setTimeout(r, 1000));
    await page.evaluate(() => localStorage.setItem("mikiwame:pekoto.dat", "not base64 at all!"));
    for (const visit of [1, 2]) {
      await page.reload();
      await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
      await new Promise((r) => setTimeout(r, 1200));
      const state = await page.evaluate(() => ({
        aside: localStorage.getItem("mikiwame:pekoto.dat.unreadable"),
        note: document.getElementById("note").hidden ? "" : document.getElementById("note").textContent,
      }));
      assert.equal(state.aside, "not base64 at all!", `visit ${visit}`);
      assert.equal(state.note.includes("読めなかった"), visit === 1, `visit ${visit}: ${state.note}`);
    }
  } finally {
    await context.close();
  }
});

test("a waiting second tab cannot import", async () => {
  const first = await browser.newPage();
  let second = null;
  const fs = require("node:fs");
  const os = require("node:os");
  const file = path.join(os.tmpdir(), `mikiwame-wait-${process.pid}.dat`);
  try {
    await open(first);
    const original = await storeDefaultTable(first);
    const lines = Buffer.from(original, "base64").toString("latin1").split("\r\n");
    lines[0] = "waiting";
    fs.writeFileSync(file, Buffer.from(lines.join("\r\n"), "latin1"));
    second = await browser.newPage();
    await second.goto(base);
    await second.waitForFunction(() => !document.getElementById("notice").hidden, { timeout: 10000 });
    assert.ok(await second.evaluate(() => document.getElementById("upload").disabled));
    const input = await second.$("#upload");
    await input.uploadFile(file).catch(() => {});
    await new Promise((r) => setTimeout(r, 1000));
    assert.equal(await first.evaluate(() => localStorage.getItem("mikiwame:pekoto.dat")), original);
  } finally {
    fs.rmSync(file, { force: true });
    if (second) await second.close();
    await first.close();
  }
});

// Start-up failures: each shows the game's own box with a Japanese message.
const kFailures = [
  { name: "no WebAssembly", setup: (page) => page.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
    message: "WebAssembly に対応していない" },
  { name: "the program missing", block: /mikiwame-[0-9a-f]+\.wasm$/, message: "mikiwame.wasm を読み込めませんでした" },
  { name: "a face missing", block: /ipagp-[0-9a-f]+\.ttf$/, message: "fonts/ipagp.ttf を読み込めませんでした" },
  { name: "a picture missing", block: /mttlback-[0-9a-f]+\.lc$/, message: "mttlback.lc を読み込めませんでした" },
];
for (const f of kFailures) {
  test(`start-up failure, ${f.name}: a Japanese message`, async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    try {
      if (f.setup) await f.setup(page);
      if (f.block) {
        await page.setRequestInterception(true);
        page.on("request", (r) => (f.block.test(r.url()) ? r.respond({ status: 404, body: "" }) : r.continue()));
      }
      await page.goto(base);
      await page.waitForFunction(() => !document.getElementById("errorbox").hidden, { timeout: 20000 });
      const text = await page.evaluate(() => document.getElementById("errortext").textContent);
      assert.ok(text.includes(f.message), text);
    } finally {
      await context.close();
    }
  });
}

// The doors' picture is not among the first frame's files: it comes after, and a player quicker
// than it waits at the doors. Here its first two fetches fail (the second held back a while):
// the doors wait, then the Japanese box, and OK fetches it again.
test("a picture the title does not draw comes after the first frame; the doors wait for it", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    let asked = 0, release;
    const held = new Promise((r) => { release = r; });
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on("request", async (r) => {
      if (!/\/ld-[0-9a-f]+\.lc$/.test(r.url())) return r.continue();
      ++asked;
      if (asked === 2) await held;
      return asked <= 2 ? r.respond({ status: 404, body: "" }) : r.continue();
    });
    await page.setViewport({ width: 1024, height: 700 });
    await page.goto(base);
    await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
    await page.evaluate(kReader);
    const early = await page.evaluate(() => performance.getEntriesByType("resource")
      .filter((e) => /\/(ld|nl|df|over|clr)-[0-9a-f]+\.lc$/.test(e.name) && e.startTime < Mk.firstFrame).length);
    assert.equal(early, 0, "pictures the title does not draw were fetched before its first frame");
    await page.waitForFunction(() => performance.getEntriesByType("resource").some((e) => /\/clr-/.test(e.name)),
                               { timeout: 10000 });
    assert.equal(asked, 1);

    await hoverThenClick(page, 322, 251, titleEntry(240));
    for (let i = 0; i < 200 && asked < 2; ++i) await new Promise((r) => setTimeout(r, 50));
    assert.equal(asked, 2);
    // The page says why the press shows nothing yet.
    assert.equal(await page.evaluate(() => document.getElementById("progress").textContent), "読み込み中…");
    // The page still answers while the program waits.
    const frames = await page.evaluate(() => Mk.frames.length);
    await new Promise((r) => setTimeout(r, 700));
    assert.equal(await page.evaluate(() => Mk.frames.length), frames, "the doors moved without their picture");
    assert.ok(await page.evaluate(() => document.getElementById("errorbox").hidden));
    release();
    await page.waitForFunction(() => !document.getElementById("errorbox").hidden, { timeout: 10000 });
    const text = await page.evaluate(() => document.getElementById("errortext").textContent);
    assert.ok(text.includes("ld.lc を読み込めませんでした"), text);
    await page.click("#errorok");
    await until(page, () => T.isGrid(), undefined, 15000);
    assert.equal(asked, 3);
  } finally {
    await context.close();
  }
});

test("with scripts off the page says how to play", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(base);
    assert.ok((await page.evaluate(() => document.body.innerText)).includes("JavaScript を有効に"));
  } finally {
    await context.close();
  }
});

// Its own server, stopped once the page says the offline cache holds everything, so the later
// visits have no network at all: each difficulty starts with its tune, and no box or note.
test("after one visit every difficulty plays offline, each with its tune", async () => {
  const own = await serve();
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(e.message));
  try {
    await page.setViewport({ width: 1024, height: 700 });
    await page.goto(own.url);
    await page.waitForFunction(() => window.Mk && Mk.offline === "ready", { timeout: 60000 });
    own.child.kill();
    await new Promise((r) => own.child.once("exit", r));
    for (const d of [1, 2, 3]) {
      await page.reload();
      await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
      await page.evaluate(kReader);
      await hoverThenClick(page, 322, 251 + 40 * (d - 1), titleEntry(240 + 40 * (d - 1)));
      await until(page, () => T.isGrid(), undefined, 10000);
      await until(page, () => Mk.tuneNow() === 1, undefined, 10000);
      assert.deepEqual(await page.evaluate(() => [document.getElementById("errorbox").hidden, document.getElementById("note").hidden]),
                       [true, true], `difficulty ${d}`);
      if (d > 1) continue;
      const odd = await page.evaluate(() => T.oddCell());
      assert.ok(odd >= 0);
      const before = await page.evaluate(() => T.stageText());
      const b = cellBox(odd);
      await hoverThenClick(page, b[0] + 10, b[1] + 10, onRed(b));
      await until(page, (prev) => T.isGrid() && T.stageText() !== prev, before, 10000);
    }
  } finally {
    await context.close();
  }
});

// The network gone before the game's tune was ever fetched: the game plays silent with one
// Japanese note and no box; the note goes at the next key; the tune comes once the network is
// back, in the same game.
test("a tune that cannot be had plays the game silent with one note, and comes when the network returns", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(e.message));
  try {
    await page.setBypassServiceWorker(true);
    await play.open(page, base);
    await page.setOfflineMode(true);
    await hoverThenClick(page, 322, 251, titleEntry(240));
    await until(page, () => T.isGrid(), undefined, 10000);
    await until(page, () => Mk.tuneNow() === -1 && !document.getElementById("note").hidden);
    assert.match(await page.evaluate(() => document.getElementById("note").textContent), /^音楽を読み込めないため、音楽なしで遊びます。/);
    assert.ok(await page.evaluate(() => document.getElementById("errorbox").hidden), "a box for the missing tune");
    await page.keyboard.press("ArrowDown");
    assert.ok(await page.evaluate(() => document.getElementById("note").hidden), "the note stayed after a key");
    await page.setOfflineMode(false);
    await until(page, () => Mk.tuneNow() === 1, undefined, 15000);
    assert.ok(await page.evaluate(() => document.getElementById("note").hidden && document.getElementById("errorbox").hidden));
  } finally {
    await context.close();
  }
});

// A page whose browser can share: what it shares lands in window.shared.
async function sharingPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.shared = [];
    navigator.share = (data) => { shared.push(data); return Promise.resolve(); };
  });
  await play.open(page, base);
  return { context, page };
}

// Where the browser can share, a finished game offers its difficulty, stage and score as text.
test("a finished game is offered for sharing as text", async () => {
  const { context, page } = await sharingPage();
  try {
    assert.ok(await page.evaluate(() => document.getElementById("share").hidden));
    await play.playEasy(page, 0);
    await page.waitForFunction(() => !document.getElementById("share").hidden, { timeout: 15000 });
    await page.click("#share");
    const sent = await page.evaluate(() => shared);
    assert.deepEqual(sent, [{ title: "見極王", text: "見極王 鬼簡 ステージ 1、得点 0" }]);
  } finally {
    await context.close();
  }
});

// The day's set from the page's own button: one stage found, then a miss; the share text names
// the day and the stages, with a mark per stage and no grid or pair.
test("the day's set is played from the page and its result shared", async () => {
  const { context, page } = await sharingPage();
  try {
    await play.playDaily(page, 1);
    await page.waitForFunction(() => !document.getElementById("share").hidden, { timeout: 15000 });
    await page.click("#share");
    const sent = await page.evaluate(() => shared);
    assert.equal(sent.length, 1);
    // Japan's day from the page's clock: day #1 is 2027-01-01 there.
    const day = await page.evaluate(() => Math.max(1, Math.floor((Date.now() / 1000 - 1798729200) / 86400) + 1));
    assert.match(sent[0].text, new RegExp(`^見極王 #${day} 1/25 [0-9,]+\n[🟩🟨🟧]🟥$`, "u"));
    // Its review is in the panel too, named by its day.
    assert.match(await page.evaluate(() => document.getElementById("reviewgame").textContent),
                 new RegExp(`^毎日の問題 #${day} ステージ 2、得点 [0-9]+$`));
  } finally {
    await context.close();
  }
});

// The review panel after a game of 鬼簡 (two stages found, a miss on 三 / 二), read as a screen
// reader gets it: the page's accessibility tree, not its pixels.
test("after a game the review panel beside the picture reads each stage and the chosen pair's facts, in the language chosen, with the attribution", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const fs = require("node:fs");
  const downloads = fs.mkdtempSync(path.join(require("node:os").tmpdir(), "mikiwame-panel-"));
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  const texts = async () => {
    const out = [];
    const walk = (n) => {
      if (n.name) out.push(`${n.role}: ${n.name}`);
      for (const c of n.children || []) walk(c);
    };
    // Every node, so that the table's rows and cells are there with their names.
    walk(await page.accessibility.snapshot({ root: await page.$("#review"), interestingOnly: false }));
    return out;
  };
  // The game's drawing of the chosen pair, as the canvas holds it: its red (marked) pixels,
  // the grey of its field, and a digest to tell two pairs' drawings apart.
  const picture = () => page.$eval("#reviewpicture", (c) => {
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    let red = 0, grey = 0, digest = 0;
    for (let i = 0; i < d.length; i += 4) {
      if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) ++red;
      if (d[i] === 128 && d[i + 1] === 128 && d[i + 2] === 128) ++grey;
      digest = (digest * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) >>> 0;
    }
    return { red, grey, digest, size: [c.width, c.height] };
  });
  try {
    await play.open(page, base, { width: 1600, height: 800 });
    assert.ok(await page.evaluate(() => document.getElementById("review").hidden));
    await play.playEasy(page, 2);
    // A place in the ranking asks a name first; the game is over once it is given.
    await until(page, () => !document.getElementById("review").hidden ||
                            !document.getElementById("nameprompt").hidden, undefined, 15000);
    if (await page.evaluate(() => document.getElementById("review").hidden)) {
      await page.keyboard.press("Enter");
      await until(page, () => !document.getElementById("review").hidden, undefined, 15000);
    }
    // Filled without taking the focus, and beside the picture, not over it.
    assert.ok(await page.evaluate(() => !document.getElementById("review").contains(document.activeElement)));
    const [panelBox, pictureBox] = await page.evaluate(() => ["review", "screen"].map((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return [r.left, r.right];
    }));
    assert.ok(panelBox[1] <= pictureBox[0], `panel ${panelBox} overlaps the picture ${pictureBox}`);

    let seen = await texts();
    for (const line of [/^heading: 振り返り$/, /^StaticText: 鬼簡 ステージ 3、得点 \d+$/, /^columnheader: 結果$/,
                        /^rowheader: 3$/, /^button: Σ \/ Ｍ$/, /^button: メ \/ ノ$/, /^button: 三 \/ 二$/,
                        /^cell: 見つけた$/, /^cell: まちがえた$/, /^cell: \d+\.\d 秒$/, /^heading: ステージ 3: 三 \/ 二$/,
                        /^StaticText: サン、/, /^StaticText: three$/, /^StaticText: 1年$/, /^StaticText: two;/,
                        /^combobox: 意味の言語$/, /^image: 三 と 二、違うところを赤で示した図$/,
                        /^StaticText: Readings and meanings: KANJIDIC2, EDRDG \(www\.edrdg\.org\), CC BY-SA 4\.0$/]) {
      assert.ok(seen.some((l) => line.test(l)), `${line} not read in ${JSON.stringify(seen)}`);
    }
    assert.deepEqual(await page.$$eval("#reviewglyphs .meaning", (ds) => ds.map((d) => d.lang)), ["en", "en"]);
    // The pair drawn by the game, where they differ in red; 三's third stroke is there.
    const three = await picture();
    assert.ok(three.red > 100 && three.grey > 10000, JSON.stringify(three));
    const box = () => page.$eval("#reviewpicture", (c) => JSON.stringify(c.getBoundingClientRect()));
    const threeBox = await box();

    // Another stage's pair: its own drawing in the same place; kana and letters said as such.
    await page.click("#reviewstages tr:nth-child(1) button");
    const letters = await picture();
    assert.ok(letters.red > 100 && letters.digest !== three.digest, JSON.stringify([three, letters]));
    assert.equal(await box(), threeBox);
    seen = await texts();
    assert.ok(seen.includes("image: Σ と Ｍ、違うところを赤で示した図"), JSON.stringify(seen));
    assert.ok(seen.includes("StaticText: ギリシャ文字（漢字ではありません）"), JSON.stringify(seen));
    assert.ok(seen.includes("StaticText: ラテン文字（漢字ではありません）"), JSON.stringify(seen));
    await page.click("#reviewstages tr:nth-child(3) button");

    // French by the keyboard, from the game's own data, kept in the practice file; the focus
    // stays put and the key is the panel's, not the game's.
    await page.focus("#reviewlanguage");
    await page.keyboard.press("ArrowDown");
    await until(page, () => [...document.querySelectorAll("#reviewglyphs .meaning")].every((d) => d.lang === "fr"));
    assert.ok((await texts()).includes("StaticText: trois"));
    assert.equal(await page.evaluate(() => document.activeElement.id), "reviewlanguage");
    await until(page, () => /^language=fr$/m.test(atob(localStorage.getItem("mikiwame:practice.conf") || "")));

    // This game's flash cards, written by the game and downloaded by the page.
    const cdp = await browser.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, browserContextId: context.id });
    await page.click("#reviewcards");
    const cards = path.join(downloads, "review-cards.tsv");
    for (let i = 0; i < 100 && !fs.existsSync(cards); ++i) await play.pause(100);
    const rows = fs.readFileSync(cards, "utf8").split("\n").filter((l) => l && !l.startsWith("#"));
    assert.equal(rows.length, 3, "one card a stage played");

    const axe = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
    await page.evaluate(axe);
    const found = await page.evaluate(async () => (await axe.run("#review")).violations
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`));
    assert.deepEqual(found, []);
  } finally {
    fs.rmSync(downloads, { recursive: true, force: true });
    await context.close();
  }
});

// The learners' data comes after the pictures: a game over before it did goes on to its ranking
// at once, and its review fills the panel when the data is there.
test("a game over before the learners' data came is not held up; its review follows the data", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    let release;
    const held = new Promise((r) => { release = r; });
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    page.on("request", async (r) => {
      if (/\/kanji-[0-9a-f]+\.tsv$/.test(r.url())) await held;
      return r.continue();
    });
    await play.open(page, base);
    await play.playEasy(page, 0);
    await until(page, () => /ランキング 鬼簡$/.test(document.getElementById("status").textContent), undefined, 15000);
    assert.ok(await page.evaluate(() => document.getElementById("errorbox").hidden));
    assert.ok(await page.evaluate(() => document.getElementById("review").hidden));
    release();
    await until(page, () => !document.getElementById("review").hidden, undefined, 15000);
    assert.equal(await page.$eval("#reviewpairtitle", (h) => h.textContent), "ステージ 1: Σ / Ｍ");
  } finally {
    await context.close();
  }
});

test("no page logged an error", () => {
  assert.deepEqual(problems, []);
});

test("practice from its button: a level's game on the page's own grid, its best score kept in the page's storage across a reload", async () => {
  const page = await browser.newPage();
  const status = () => page.evaluate(() => document.getElementById("status").textContent);
  try {
    await open(page);
    await page.evaluate(() => localStorage.removeItem("mikiwame:practice.conf"));
    await until(page, () => document.getElementById("status").textContent === "タイトル画面");
    await page.click("#practice");
    await until(page, () => document.getElementById("status").textContent === "練習画面");
    await page.keyboard.press("Enter");
    await until(page, () => /^練習 ステージ 1、得点 0、残り \d+ 秒$/.test(document.getElementById("status").textContent),
                undefined, 10000);
    await until(page, () => T.isGrid(), undefined, 10000);
    let b = cellBox(await page.evaluate(() => T.oddCell()));
    await hoverThenClick(page, b[0] + 10, b[1] + 10, onRed(b));
    await until(page, () => /^練習 ステージ 2、得点 [1-9]/.test(document.getElementById("status").textContent),
                undefined, 10000);
    await until(page, () => T.isGrid(), undefined, 10000);
    const odd = await page.evaluate(() => T.oddCell());
    b = cellBox(odd === 0 ? 1 : 0);
    await hoverThenClick(page, b[0] + 10, b[1] + 10, onRed(b));
    await until(page, () => /^練習終了、得点 [1-9]/.test(document.getElementById("status").textContent),
                undefined, 15000);
    const score = /得点 (\d+)/.exec(await status())[1];
    await until(page, (sc) => document.getElementById("reviewgame").textContent === `練習 1年 ステージ 2、得点 ${sc}`, score);

    // The review from its key, and this game's flash cards from E, as a download.
    const downloads = path.join(require("node:os").tmpdir(), `mikiwame-cards-${process.pid}`);
    require("node:fs").rmSync(downloads, { recursive: true, force: true });
    const cdp = await page.createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
    await page.keyboard.press("r");
    await until(page, () => document.getElementById("status").textContent === "振り返り画面");
    await page.keyboard.press("e");
    const cards = path.join(downloads, "review-cards.tsv");
    const fs = require("node:fs");
    for (let i = 0; i < 100 && !fs.existsSync(cards); ++i) await new Promise((r) => setTimeout(r, 100));
    const rows = fs.readFileSync(cards, "utf8").split("\n").filter((l) => l && !l.startsWith("#"));
    assert.equal(rows.length, 2, "one card a stage played");
    assert.match(fs.readFileSync(cards, "utf8"), /^# Readings and meanings: KANJIDIC2/m);
    assert.equal(await page.evaluate(() => localStorage.getItem("mikiwame:review-cards.tsv")), null);
    await page.keyboard.press("Escape");
    await until(page, () => /^練習終了/.test(document.getElementById("status").textContent));
    const stored = await page.evaluate(() => localStorage.getItem("mikiwame:practice.conf"));
    assert.ok(stored, "no practice file in the page's storage");
    assert.match(Buffer.from(stored, "base64").toString("utf8"), new RegExp(`^best\\.1=${score}$`, "m"));

    await page.reload();
    await until(page, () => document.getElementById("status").textContent === "タイトル画面");
    const back = await page.evaluate(() => new TextDecoder().decode(FS.readFile("/save/practice.conf")));
    assert.match(back, new RegExp(`^best\\.1=${score}$`, "m"));
  } finally {
    await page.close();
  }
});

