// The world ranking in the page, against the ranking service serving the site itself (as
// scripts/server.sh runs it): a game played on an issued seed is sent, ranked with its name
// and computed score, and watched in the picture; a result the service could not take is kept
// and sent once the service is back.
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert/strict");
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");
const { serverBin, serveSite, until, open, playEasy, playDaily, pause, launchChromium } = require("./play.js");

const site = process.env.MIKIWAME_SITE || path.join(__dirname, "../../build-web/site");
let browser, folder, port, base, server = null;
let apart; // the site served from another origin, which names the service in its page
const problems = [];

async function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const p = probe.address().port;
      probe.close(() => resolve(p));
    });
  });
}

// The service on the same port and database each time, so a restart finds what it had. Every
// page here comes from one address: the per-address caps are off (the service's tests keep them).
async function startServer() {
  server = spawn(serverBin, ["serve", "--listen", `127.0.0.1:${port}`, "--site", site,
                             "--db", path.join(folder, "ranking.sqlite"), "--rate-limit", "0",
                             "--open-per-address", "0", "--issued-per-address", "0",
                             "--ranked-per-address", "0", "--cors-origin", apart.origin],
                 { stdio: ["ignore", "ignore", "inherit"] });
  const deadline = Date.now() + 15000;
  for (;;) {
    try {
      if ((await fetch(base + "v1/health")).ok) return;
    } catch (e) {}
    if (Date.now() > deadline) throw new Error("the ranking service did not start");
    await pause(100);
  }
}
async function stopServer() {
  const child = server;
  server = null;
  await new Promise((resolve) => { child.once("exit", resolve); child.kill("SIGTERM"); });
}

// A copy of the site whose page names this test's service, served apart by the service's program in site mode.
async function serveApart() {
  const copy = path.join(folder, "site");
  fs.cpSync(site, copy, { recursive: true });
  for (const packed of ["index.html.br", "index.html.gz"]) fs.rmSync(path.join(copy, packed), { force: true });
  const index = path.join(copy, "index.html");
  const text = fs.readFileSync(index, "utf8");
  const named = text.replace('<meta name="mikiwame-world" content="">', `<meta name="mikiwame-world" content="${base}">`);
  assert.notEqual(named, text, "the page has no meta naming the service");
  fs.writeFileSync(index, named);
  const sitePort = await freePort();
  const child = await serveSite(copy, sitePort);
  return { origin: `http://127.0.0.1:${sitePort}`, child };
}

before(async () => {
  folder = fs.mkdtempSync(path.join(os.tmpdir(), "mikiwame-world-"));
  port = await freePort();
  base = `http://127.0.0.1:${port}/`;
  apart = await serveApart();
  await startServer();
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
  if (server) await stopServer();
  if (apart) apart.child.kill();
  fs.rmSync(folder, { recursive: true, force: true });
});

// A page of its own (storage included), opted in, with a game of each difficulty and of the
// daily set issued.
async function optedIn(url = base) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(e.message));
  // What the page shares lands in window.shared.
  await page.evaluateOnNewDocument(() => {
    window.shared = [];
    navigator.share = (data) => { shared.push(data); return Promise.resolve(); };
  });
  await open(page, url);
  await page.click("#world summary");
  await page.click("#worldjoin");
  await page.waitForFunction(() => {
    const g = JSON.parse(localStorage.getItem("mikiwame-world:issued") || "{}");
    return g[1] && g[2] && g[3] && g.daily;
  }, { timeout: 10000 });
  return { context, page };
}

async function ranking(d, period = "all") {
  return (await (await fetch(`${base}v1/ranking/${d}?offset=0&limit=10&period=${period}`)).json()).entries;
}

// Plays two stages and a miss (too few for this browser's own top three, so the panel asks
// for the name); answers the panel's offer with `name`, after `refusedName` when given.
// Returns the issued game's id.
async function playAndOffer(page, name, refusedName = null) {
  const issued = await page.evaluate(() => JSON.parse(localStorage.getItem("mikiwame-world:issued"))[1].id);
  await page.evaluate(() => { document.getElementById("world").open = false; });
  await playEasy(page, 2);
  // Offered by itself, in view beside or under the picture.
  await page.waitForSelector("#worldoffers .offer", { visible: true, timeout: 20000 });
  const offer = await page.$eval("#worldoffers .offer", (e) => {
    const r = e.getBoundingClientRect();
    return r.top >= 0 && r.bottom <= innerHeight && r.right <= innerWidth;
  });
  assert.ok(offer, "the offer opened out of view");
  const used = await page.evaluate(() => JSON.parse(localStorage.getItem("mikiwame-world:issued"))[1]);
  assert.ok(!used || used.id !== issued, "the issued game was not taken for the game played");
  if (refusedName) {
    // Checked in the page by the game's own rule before anything is sent.
    await page.type("#worldoffers .offer input", refusedName);
    await page.click("#worldoffers .offer button");
    await until(page, () => /長すぎます/.test(document.querySelector("#worldoffers .offer .why").textContent));
    await page.$eval("#worldoffers .offer input", (i) => { i.value = ""; });
  }
  await page.type("#worldoffers .offer input", name);
  await page.click("#worldoffers .offer button");
  return issued;
}

test("a game on an issued seed is sent, ranked with its name and score, and its replay plays in the picture", async () => {
  const { context, page } = await optedIn();
  try {
    const id = await playAndOffer(page, "<b>見極</b>", "見極王見極王見極王"); // 18 bytes
    await until(page, () => document.getElementById("worldsay").textContent.startsWith("送りました"), undefined, 20000);

    // The service ranked it under its own computed score; the panel shows the same row.
    const entry = (await ranking(1)).find((e) => e.game === id);
    assert.ok(entry, "the service did not rank the game");
    assert.equal(entry.name, "<b>見極</b>");
    assert.ok(entry.score > 0);
    await until(page, (g) => [...document.querySelectorAll("#worldlist1 tbody tr.own")].length === 1, id);
    const row = await page.evaluate(() => [...document.querySelector("#worldlist1 tbody tr.own").cells].map((c) => c.textContent));
    assert.deepEqual(row.slice(0, 4), [String(entry.rank), entry.name, String(entry.score), entry.stage]);
    assert.match(await page.$eval("#worldmine", (e) => e.textContent), new RegExp(`鬼簡 ${entry.rank} 位`));
    // Text from the service stays text.
    assert.equal(await page.$$eval("#world b", (b) => b.length), 0);

    // Its watch button plays it in the canvas, then the game is back where it was.
    assert.equal(await page.evaluate(() => T.isGrid()), false);
    await page.click("#worldlist1 tbody tr.own button");
    await until(page, () => document.getElementById("world").dataset.watching === "1" &&
                  /再生中/.test(document.getElementById("worldsay").textContent));
    await until(page, () => T.isGrid() && / - リプレイ$/.test(document.title), undefined, 10000);
    const inView = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      return r.top >= -1 && r.bottom <= innerHeight + 1;
    });
    assert.ok(inView, "the replay plays in a picture scrolled out of view");
    await until(page, () => !document.getElementById("world").dataset.watching, undefined, 60000);
    assert.equal(await page.$eval("#worldsay", (e) => e.textContent), "リプレイの再生が終わりました。");
    assert.equal(await page.evaluate(() => T.isGrid()), false);
    assert.doesNotMatch(await page.title(), /リプレイ/);
  } finally {
    await context.close();
  }
});

test("today's set played in the page is shared, sent, and found on the day's board in the panel", async () => {
  const { context, page } = await optedIn();
  try {
    const { number, date } = await (await fetch(base + "v1/daily")).json();
    const issued = await page.evaluate(() => JSON.parse(localStorage.getItem("mikiwame-world:issued")).daily.id);
    await page.evaluate(() => { document.getElementById("world").open = false; });
    await playDaily(page, 1);
    await page.waitForSelector("#worldoffers .offer", { visible: true, timeout: 20000 });
    assert.match(await page.$eval("#worldoffers .offer p", (p) => p.textContent), new RegExp(`^毎日 #${number} ステージ 2、`));
    await page.type("#worldoffers .offer input", "毎日の人");
    await page.click("#worldoffers .offer button");
    await until(page, () => document.getElementById("worldsay").textContent.startsWith("送りました"), undefined, 20000);

    // Ranked on the day's board under the issued game, with the score the service computed;
    // the share text carries that score and one mark per stage reached.
    const entry = (await ranking("daily", "day")).find((e) => e.game === issued);
    assert.ok(entry && entry.name === "毎日の人" && entry.stage === "2", JSON.stringify(entry));
    await page.click("#share");
    const text = (await page.evaluate(() => shared)).map((s) => s.text);
    assert.equal(text.length, 1);
    assert.match(text[0], new RegExp(`^見極王 #${number} 1/25 ${entry.score.toLocaleString("en-US")}\n[🟩🟨🟧]🟥$`, "u"));

    // The panel, open since the offer, by its own controls: the daily set's tab and today's
    // period, the row marked as the player's, and the place said under the table.
    assert.ok(await page.$eval("#world", (d) => d.open));
    await page.click("#worldtabdaily");
    await page.click('#worldperiods button[data-period="day"]');
    const ownRow = async () => {
      await until(page, () => document.querySelectorAll("#worldlistdaily tbody tr.own").length === 1, undefined, 10000);
      return page.evaluate(() => [...document.querySelector("#worldlistdaily tbody tr.own").cells].map((c) => c.textContent));
    };
    assert.deepEqual((await ownRow()).slice(0, 4), [String(entry.rank), entry.name, String(entry.score), entry.stage]);
    assert.equal(await page.$eval("#worldlistdaily caption", (c) => c.textContent), `毎日 #${number} (${date}) の上位 10 位`);
    assert.equal(await page.$eval("#worldmine", (e) => e.textContent),
                 `あなたの最高順位: 毎日 #${number} (${date}) ${entry.rank} 位 (得点 ${entry.score})`);

    // All time, from the keyboard: the same game on the daily set's board of every day.
    await page.focus('#worldperiods button[data-period="all"]');
    await page.keyboard.press("Enter");
    await until(page, () => document.querySelector("#worldlistdaily caption").textContent === "毎日 の上位 10 位");
    const pressed = await page.$$eval("#worldperiods button", (b) => b.map((x) => x.getAttribute("aria-pressed")));
    assert.deepEqual(pressed, ["false", "false", "true"]);
    assert.equal((await ownRow())[1], "毎日の人");

    // A second play of the day is played from memory of the first: shared, never offered. Its
    // end is known by its review, handed over in the same call as an offer would be.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press("Escape");
    await until(page, () => document.getElementById("status").textContent === "練習画面");
    await page.keyboard.press("Escape");
    await until(page, () => document.getElementById("status").textContent === "タイトル画面");
    await until(page, () => JSON.parse(localStorage.getItem("mikiwame-world:issued") || "{}").daily, undefined, 10000);
    await page.evaluate(() => {
      document.getElementById("reviewgame").textContent = "";
      window.offered = 0;
      const offer = MkWorld.offer;
      MkWorld.offer = (g) => { ++window.offered; return offer(g); };
    });
    await playDaily(page, 0);
    await until(page, () => /^毎日の問題 #/.test(document.getElementById("reviewgame").textContent), undefined, 20000);
    assert.equal(await page.evaluate(() => window.offered), 0);
  } finally {
    await context.close();
  }
});

// A service from before the daily set answers 404 to /v1/daily and 400 to a daily game, and
// would take a period it does not know for all time: the page asks it only what it knows.
test("against an older service the panel shows the difficulties of all time and asks nothing else", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(e.message));
  const asked = [];
  await page.setRequestInterception(true);
  page.on("request", (r) => {
    const url = new URL(r.url());
    if (url.pathname.startsWith("/v1/")) asked.push(`${r.method()} ${url.pathname}${url.search} ${r.postData() || ""}`);
    if (url.pathname === "/v1/daily") return r.respond({ status: 404, contentType: "application/json", body: '{"error":"no such path"}' });
    if (r.method() === "POST" && url.pathname === "/v1/games" && /daily/.test(r.postData() || "")) {
      return r.respond({ status: 400, contentType: "application/json", body: '{"error":"difficulty must be 1, 2 or 3"}' });
    }
    r.continue();
  });
  try {
    await page.evaluateOnNewDocument(() => localStorage.setItem("mikiwame-world:period", '"day"'));
    await open(page, base);
    await page.click("#world summary");
    await page.click("#worldjoin");
    await until(page, () => /次のゲームから/.test(document.getElementById("worldsay").textContent), undefined, 10000);
    await until(page, () => !/読み込んでいません/.test(document.querySelector("#worldlist1 tbody").textContent));
    assert.deepEqual(await page.evaluate(() => [document.getElementById("worldtabdaily").hidden,
                                                document.getElementById("worldperiods").hidden]), [true, true]);
    assert.equal(await page.$eval("#worldlist1 caption", (c) => c.textContent), "鬼簡 の上位 10 位");
    assert.deepEqual(asked.filter((a) => /period=|ranking\/daily/.test(a)), []);
    // Its daily game asked for at most once, before the page knew the service.
    assert.ok(asked.filter((a) => /^POST .*daily/.test(a)).length <= 1, asked.join("\n"));
  } finally {
    await context.close();
  }
});

test("a result the service cannot take is kept in the page and sent when the service is back", async () => {
  const { context, page } = await optedIn();
  try {
    await stopServer();
    const id = await playAndOffer(page, "待つ人");
    await until(page, () => /あとで送ります/.test(document.getElementById("worldsay").textContent), undefined, 20000);
    const kept = await page.evaluate(() => JSON.parse(localStorage.getItem("mikiwame-world:pending")).map((p) => p.id));
    assert.deepEqual(kept, [id]);

    await startServer();
    await page.evaluate(() => window.dispatchEvent(new Event("online")));
    await until(page, () => document.getElementById("worldsay").textContent.startsWith("送りました"), undefined, 20000);
    assert.equal(await page.evaluate(() => localStorage.getItem("mikiwame-world:pending")), "[]");
    const entry = (await ranking(1)).find((e) => e.game === id);
    assert.ok(entry && entry.name === "待つ人", "the kept result is not ranked");

    // Sent by itself from now on, under the name last sent, with no offer.
    await open(page, base);
    await page.click("#world summary");
    await page.click("#worldauto");
    await page.waitForFunction((used) => {
      const g = JSON.parse(localStorage.getItem("mikiwame-world:issued") || "{}")[1];
      return g && g.id !== used;
    }, { timeout: 10000 }, id);
    const next = await page.evaluate(() => JSON.parse(localStorage.getItem("mikiwame-world:issued"))[1].id);
    await playEasy(page, 1);
    await until(page, () => document.getElementById("worldsay").textContent.startsWith("送りました"), undefined, 20000);
    assert.equal(await page.$$eval("#worldoffers .offer", (o) => o.length), 0);
    const again = (await ranking(1)).find((e) => e.game === next);
    assert.ok(again && again.name === "待つ人", "the game was not sent by itself");
  } finally {
    await context.close();
  }
});

test("joining while the service is down says so, and joins once it answers", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on("pageerror", (e) => problems.push(e.message));
  try {
    await open(page, base);
    await stopServer();
    await page.click("#world summary");
    await page.click("#worldjoin");
    await until(page, () => /つながりません/.test(document.getElementById("worldsay").textContent), undefined, 15000);
    await startServer();
    await page.evaluate(() => window.dispatchEvent(new Event("online")));
    await until(page, () => /つながりました/.test(document.getElementById("worldsay").textContent), undefined, 15000);
    const issued = await page.evaluate(() => Object.keys(JSON.parse(localStorage.getItem("mikiwame-world:issued") || "{}")));
    assert.deepEqual(issued.sort(), ["1", "2", "3", "daily"]);
  } finally {
    if (!server) await startServer();
    await context.close();
  }
});

test("a kept result the service refuses, or past its day, is dropped and the player told why", async () => {
  const cases = [
    { until: Date.now() + 3600e3, said: /受け付けられませんでした \(.+\)/ }, // no such game: 404
    { until: Date.now() - 1, said: /発行から 1 日を過ぎたため送れませんでした/ },
  ];
  for (const c of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    try {
      page.on("pageerror", (e) => problems.push(e.message));
      await page.evaluateOnNewDocument((until) => {
        localStorage.setItem("mikiwame-world:pending", JSON.stringify([{ id: "0".repeat(32), difficulty: 2,
          score: 100, stage: 2, name: "誰か", replay: "TUtSUA==", until }]));
      }, c.until);
      await open(page, base);
      await until(page, (re) => new RegExp(re).test(document.getElementById("worldsay").textContent), c.said.source, 10000);
      assert.equal(await page.evaluate(() => localStorage.getItem("mikiwame-world:pending")), "[]");
    } finally {
      await context.close();
    }
  }
});

test("on a phone held upright the closed panel leaves the picture in view and its controls are large enough to touch", async () => {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  try {
    await open(page, base, { width: 390, height: 844, hasTouch: true, isMobile: true });
    const inView = await page.evaluate(() => {
      const r = document.getElementById("screen").getBoundingClientRect();
      const s = document.querySelector("#world summary").getBoundingClientRect();
      return r.top >= 0 && r.bottom <= innerHeight && s.bottom <= innerHeight;
    });
    assert.ok(inView, "the picture or the panel's heading is out of view");
    await page.click("#world summary");
    await page.waitForSelector("#worldlist1 tbody button", { timeout: 10000 }); // the games ranked above
    const small = await page.evaluate(() => [...document.querySelectorAll("#world summary, #world button, #world label")]
      .filter((e) => e.offsetParent !== null)
      .map((e) => [e.textContent.trim(), e.getBoundingClientRect()])
      .filter(([, r]) => r.height < 44 || r.width < 44)
      .map(([t]) => t));
    assert.deepEqual(small, []);
  } finally {
    await context.close();
  }
});

test("a site hosted apart reaches the service its page names", async () => {
  const { context, page } = await optedIn(apart.origin + "/");
  try {
    await page.waitForSelector("#worldlist1 tbody button", { timeout: 10000 }); // the games ranked above
  } finally {
    await context.close();
  }
});

test("no world-ranking page threw an error", () => {
  assert.deepEqual(problems, []);
});
