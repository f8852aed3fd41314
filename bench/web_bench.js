// Benchmark of the browser edition in headless Chromium: time from navigation to the first
// frame, frame cost and frame spacing over a minute of the title, and the bytes the page loads.
//   scripts/web.sh --build && node bench/web_bench.js   (BENCH_SECONDS=60, CHROMIUM=/usr/bin/chromium)
"use strict";
const http = require("node:http");
const fs = require("node:fs");
const path = require("node:path");
const puppeteer = require(path.join(__dirname, "../tests/web/node_modules/puppeteer-core"));

const site = path.join(__dirname, "../build-web/site");
const seconds = Number(process.env.BENCH_SECONDS || 60);

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const avg = values.reduce((a, b) => a + b, 0) / Math.max(values.length, 1);
  const pick = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `avg ${avg.toFixed(2)} ms, p99 ${pick(0.99).toFixed(2)} ms, worst ${sorted[sorted.length - 1].toFixed(2)} ms (${values.length} frames)`;
}

(async () => {
  const server = http.createServer((req, res) => {
    let file = path.join(site, new URL(req.url, "http://x").pathname);
    if (file.endsWith("/")) file += "index.html";
    if (!fs.existsSync(file)) { res.writeHead(404); return res.end(); }
    const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
    res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--mute-audio"],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => window.Mk && Mk.firstFrame > 0, { timeout: 60000 });
  const first = await page.evaluate(() => Mk.firstFrame);
  const from = await page.evaluate(() => Mk.frames.length);
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const result = await page.evaluate((from) => {
    const f = Mk.frames.slice(from), w = Mk.work.slice(from);
    const gaps = f.slice(1).map((t, i) => t - f[i]);
    const bytes = performance.getEntriesByType("resource").reduce((n, e) => n + e.encodedBodySize, 0) +
      performance.getEntriesByType("navigation").reduce((n, e) => n + e.encodedBodySize, 0);
    const fonts = performance.getEntriesByType("resource").filter((e) => e.name.endsWith(".ttf"))
      .reduce((n, e) => n + e.encodedBodySize, 0);
    return { gaps, work: w, bytes, fonts };
  }, from);
  console.log(`load to first frame: ${first.toFixed(0)} ms`);
  console.log(`title, ${seconds} s: frame cost ${stats(result.work)}`);
  console.log(`title, ${seconds} s: frame spacing ${stats(result.gaps)}`);
  console.log(`page loads ${(result.bytes / 1048576).toFixed(2)} MiB, fonts ${(result.fonts / 1048576).toFixed(2)} MiB of it`);
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
