// Benchmark of the browser edition in headless Chromium: time from navigation to the first
// frame from a cold cache (local, Chromium's "Fast 4G" and "Fast 3G" profiles), the bytes
// transferred before it and in all, frame cost and spacing on the title, and the processor
// time of the page's renderer idle on the title beside a plain page that draws a 640x480
// canvas with putImageData at 30 frames a second, measured in the same run.
//   scripts/web.sh --build && node bench/web_bench.js
//   (BENCH_SECONDS=30 idle seconds per page, BENCH_SITE=folder, CHROMIUM=/usr/bin/chromium)
"use strict";
const net = require("node:net");
const path = require("node:path");
const puppeteer = require(path.join(__dirname, "../tests/web/node_modules/puppeteer-core"));

const site = process.env.BENCH_SITE || path.join(__dirname, "../build-web/site");
const seconds = Number(process.env.BENCH_SECONDS || 30);
// Chromium's own presets (DevTools), in bytes per second.
const kNetworks = {
  local: null,
  "Fast 4G": { latency: 165, downloadThroughput: 1012500, uploadThroughput: 168750 },
  "Fast 3G": { latency: 562.5, downloadThroughput: 180000, uploadThroughput: 84375 },
};
const kPlain = `<!doctype html><canvas id=c width=640 height=480></canvas><script>
  const g = c.getContext("2d", { alpha: false }), img = g.createImageData(640, 480);
  let n = 0;
  setInterval(() => { img.data.fill(++n & 255); g.putImageData(img, 0, 0); }, 33);
</script>`;

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const avg = values.reduce((a, b) => a + b, 0) / Math.max(values.length, 1);
  const pick = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `avg ${avg.toFixed(2)} ms, p99 ${pick(0.99).toFixed(2)} ms, worst ${sorted[sorted.length - 1].toFixed(2)} ms (${values.length} frames)`;
}
const mib = (n) => `${(n / 1048576).toFixed(2)} MiB`;

async function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer().listen(0, "127.0.0.1", () => {
      const p = probe.address().port;
      probe.close(() => resolve(p));
    });
  });
}

// Processor seconds of all renderer processes so far.
async function rendererCpu(browserCdp) {
  const info = await browserCdp.send("SystemInfo.getProcessInfo");
  return info.processInfo.filter((p) => p.type === "renderer").reduce((n, p) => n + p.cpuTime, 0);
}

async function firstFrame(browser, url, network) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  await cdp.send("Network.setBypassServiceWorker", { bypass: true });
  if (network) await cdp.send("Network.emulateNetworkConditions", { offline: false, ...network });
  let bytes = 0;
  cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
  await page.setViewport({ width: 1024, height: 700 });
  await page.goto(url);
  await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 300000, polling: 20 });
  const first = await page.evaluate(() => Mk.firstFrame);
  const before = bytes;
  await context.close();
  return { first, before };
}

(async () => {
  const port = await freePort();
  const server = await require(path.join(__dirname, "../tests/web/play.js")).serveSite(site, port);
  const url = `http://127.0.0.1:${port}/`;
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--mute-audio"],
  });
  const browserCdp = await browser.target().createCDPSession();
  try {
    await firstFrame(browser, url, null); // the browser's own start-up, not counted
    for (const [name, network] of Object.entries(kNetworks)) {
      const r = await firstFrame(browser, url, network);
      console.log(`first frame, ${name}, cold: ${r.first.toFixed(0)} ms, ${mib(r.before)} transferred before it`);
    }

    // The whole page: everything it fetches through a stage, tunes and the name faces included.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const cdp = await page.createCDPSession();
    await cdp.send("Network.enable");
    // Every fetch seen here, none answered by the offline worker.
    await cdp.send("Network.setBypassServiceWorker", { bypass: true });
    let bytes = 0;
    cdp.on("Network.loadingFinished", (e) => { bytes += e.encodedDataLength; });
    await page.setViewport({ width: 1024, height: 700 });
    await page.goto(url);
    await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 60000 });
    await new Promise((r) => setTimeout(r, 1000));
    const settled = Date.now() + 1000;
    const from = await page.evaluate(() => Mk.frames.length);
    const cpu0 = await rendererCpu(browserCdp);
    await new Promise((r) => setTimeout(r, Math.max(0, settled - Date.now()) + seconds * 1000));
    const cpu1 = await rendererCpu(browserCdp);
    const result = await page.evaluate((from) => {
      const f = Mk.frames.slice(from), w = Mk.work.slice(from);
      return { gaps: f.slice(1).map((t, i) => t - f[i]), work: w };
    }, from);
    // Every tune and face the page may want, as a player reaching them would fetch them.
    await page.evaluate(() => {
      for (const t of ["mus01", "mus02", "mus03", "mus04"]) Mk.tuneState(t + ".ppr");
      if (Mk.fullFaces) Mk.fullFaces();
    });
    await page.waitForNetworkIdle({ idleTime: 2000, timeout: 300000 });
    console.log(`title, ${seconds} s: frame cost ${stats(result.work)}`);
    console.log(`title, ${seconds} s: frame spacing ${stats(result.gaps)}`);
    console.log(`page in all: ${mib(bytes)} transferred`);
    await context.close();

    const plain = await browser.newPage();
    await plain.setContent(kPlain);
    await new Promise((r) => setTimeout(r, 1000));
    const p0 = await rendererCpu(browserCdp);
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const p1 = await rendererCpu(browserCdp);
    await plain.close();
    const game = (100 * (cpu1 - cpu0)) / seconds, base = (100 * (p1 - p0)) / seconds;
    console.log(`idle on the title: renderer ${game.toFixed(1)}% of a core; plain putImageData page ` +
                `${base.toFixed(1)}%; ratio ${(game / base).toFixed(2)}`);
  } finally {
    await browser.close();
    server.kill();
  }
})().catch((e) => { console.error(e); process.exit(1); });
