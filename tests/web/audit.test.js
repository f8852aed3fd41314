// The page as an audit sees it: nothing under the picture moves while the game loads, axe finds
// nothing to fault, and Lighthouse's mobile run (its default throttling) scores it high.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const play = require("./play.js");
const { serve } = play;

let server, browser;
const problems = [];

before(async () => {
  server = await serve();
  browser = await play.launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.child.kill();
});

async function newPage(viewport) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(e.message));
  await page.setViewport(viewport);
  return { context, page };
}

const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kDesktop = { width: 1366, height: 768, deviceScaleFactor: 1 };

// Shifts summed as the metric does for a page nobody touched, and the picture's box at the
// first frame the browser drew against the box once the game shows its title and every
// later picture is in.
for (const [label, viewport] of [["phone upright", kPhone], ["desktop", kDesktop]]) {
  test(`${label}: the picture's box is final from the first layout and nothing shifts`, async () => {
    const { context, page } = await newPage(viewport);
    try {
      await page.evaluateOnNewDocument(() => {
        window.shifts = [];
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) if (!e.hadRecentInput) shifts.push(e.value);
        }).observe({ type: "layout-shift", buffered: true });
        requestAnimationFrame(() => {
          const r = document.getElementById("screen").getBoundingClientRect();
          window.firstBox = [r.width, r.height];
        });
      });
      await page.goto(server.url);
      await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0 && window.firstBox, { timeout: 30000 });
      await page.waitForFunction(() => ["ld", "nl", "df", "over", "clr"].every((n) => Mk.fileState(n + ".lc") === 1),
                                 { timeout: 15000 });
      const seen = await page.evaluate(() => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return { first: firstBox, last: [r.width, r.height], cls: shifts.reduce((a, b) => a + b, 0) };
      });
      assert.ok(Math.abs(seen.first[0] - seen.last[0]) < 1 && Math.abs(seen.first[1] - seen.last[1]) < 1,
                `the box changed size after the first layout: ${JSON.stringify(seen)}`);
      assert.ok(seen.cls < 0.05, `layout shift ${seen.cls}`);
    } finally {
      await context.close();
    }
  });
}

// axe-core, as a browser extension would run it, on the title and with the world panel open.
test("axe finds no violation on a phone and on a desktop with the world panel open", async () => {
  const axe = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
  for (const [viewport, open] of [[kPhone, false], [kDesktop, true]]) {
    const { context, page } = await newPage(viewport);
    try {
      await page.goto(server.url);
      await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 30000 });
      if (open) await page.evaluate(() => { document.getElementById("world").open = true; });
      await page.evaluate(axe);
      const found = await page.evaluate(async () => (await axe.run(document)).violations
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`));
      assert.deepEqual(found, [], `${viewport.width}x${viewport.height}`);
    } finally {
      await context.close();
    }
  }
});

test("Lighthouse mobile (median of three): Performance and Best Practices at least 95, SEO and Accessibility 100, CLS under 0.05", async () => {
  const { default: lighthouse } = await import("lighthouse");
  // The same Chromium, a fresh profile: Lighthouse opens its own tab over the debugging port.
  const own = await require("puppeteer-core").launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--mute-audio"],
  });
  try {
    const port = Number(new URL(own.wsEndpoint()).port);
    // The median of three runs by Performance, as Lighthouse advises for a score that varies
    // with the machine's load from run to run.
    const runs = [];
    for (let i = 0; i < 3; ++i) runs.push((await lighthouse(server.url, { port, output: "json", logLevel: "error" })).lhr);
    runs.sort((a, b) => a.categories.performance.score - b.categories.performance.score);
    const lhr = runs[1];
    const score = (c) => Math.round(lhr.categories[c].score * 100);
    const cls = lhr.audits["cumulative-layout-shift"].numericValue;
    const seen = `performance ${score("performance")}, best practices ${score("best-practices")}, ` +
      `SEO ${score("seo")}, accessibility ${score("accessibility")}, CLS ${cls}`;
    console.log(`Lighthouse: ${seen}`);
    assert.ok(lhr.runtimeError === undefined, JSON.stringify(lhr.runtimeError));
    assert.ok(score("performance") >= 95, seen);
    assert.ok(score("best-practices") >= 95, seen);
    assert.equal(score("seo"), 100, seen);
    assert.equal(score("accessibility"), 100, seen);
    assert.ok(cls < 0.05, seen);
  } finally {
    await own.close();
  }
});

// What an install shows: the manifest's id, description, a maskable icon and screenshots, each
// file there as a picture of the size it claims.
test("the manifest names an id, a description, a maskable icon and screenshots that load", async () => {
  const index = await (await fetch(server.url)).text();
  const href = index.match(/<link rel="manifest" href="([^"]+)"/)[1];
  const manifest = await (await fetch(new URL(href, server.url))).json();
  assert.equal(typeof manifest.id, "string");
  assert.ok(manifest.description.length > 10);
  const files = [...manifest.icons.filter((i) => i.purpose === "maskable"), ...manifest.screenshots];
  assert.ok(manifest.icons.some((i) => i.purpose === "maskable") && manifest.screenshots.length > 0);
  for (const f of files) {
    const bytes = Buffer.from(await (await fetch(new URL(f.src, server.url))).arrayBuffer());
    assert.equal(bytes.subarray(1, 4).toString(), "PNG", f.src);
    assert.equal(`${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`, f.sizes, f.src);
  }
});

test("no audited page threw an error", () => {
  assert.deepEqual(problems, []);
});
