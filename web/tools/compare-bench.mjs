// Compares the browser build's bench with the native build's, in turns on
// the same core: each round runs the native bench, then the page's worker
// bench in headless Chromium, and prints both nps and their ratio; the end
// prints the median ratio and the ratio of the medians. Taking turns keeps a
// machine's changing load from favouring either side. The native bench runs
// on the first of the browser's cores; the browser gets more than one, as
// its own threads (the page, the compiler tiering the WebAssembly up) would
// otherwise take turns with the engine's.
//
//   node web/tools/compare-bench.mjs [--site build-web/site]
//       [--native build/quendrel] [--cpus 2-3] [--rounds 5] [--args "DEPTH THREADS HASH"]
//       [--chromium /usr/bin/chromium] [--js-flags "--no-wasm-dynamic-tiering"]
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const { values: options } = parseArgs({
  options: {
    site: { type: "string", default: path.join(root, "build-web", "site") },
    native: { type: "string", default: path.join(root, "build", "quendrel") },
    cpus: { type: "string", default: "2-3" },
    rounds: { type: "string", default: "5" },
    args: { type: "string", default: "" }, // the bench's own arguments, as "quendrel bench" takes them
    chromium: { type: "string", default: "/usr/bin/chromium" },
    "js-flags": { type: "string", default: "" }, // V8's flags, to try the compiler's tiers
  },
});
const args = ["bench", ...options.args.split(/\s+/).filter(Boolean)];
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const nativeCpu = options.cpus.split(/[-,]/)[0];
function nativeBench() {
  const out = execFileSync("taskset", ["-c", nativeCpu, options.native, ...args], { encoding: "utf8" });
  const [nodes, nps] = /(\d+) nodes (\d+) nps\s*$/.exec(out).slice(1).map(Number);
  return { nodes, nps };
}

const server = spawn("python3", [path.join(root, "tools", "serve-web"), options.site, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve) => server.stdout.on("data", (t) => resolve(/at (http:\/\/\S+)/.exec(String(t))?.[1])));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quendrel-bench-"));
const wrapper = path.join(scratch, "chromium");
fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${options.cpus} ${options.chromium} "$@"\n`, { mode: 0o755 });
const browser = await puppeteer.launch({ executablePath: wrapper, headless: true, args: ["--no-sandbox", "--disable-dev-shm-usage",
  ...(options["js-flags"] ? [`--js-flags=${options["js-flags"]}`] : [])] });
try {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => document.body.dataset.engine === "ready", { timeout: 60000 });
  const ratios = [];
  const natives = [];
  const webs = [];
  for (let round = 1; round <= Number(options.rounds); round++) {
    const native = nativeBench();
    const web = await page.evaluate(async (args) => {
      const { runBench } = await import("./engine.js");
      const { nodes, nps } = await runBench(args);
      return { nodes, nps };
    }, args);
    if (web.nodes !== native.nodes) throw new Error(`the builds disagree: browser ${web.nodes} nodes, native ${native.nodes}`);
    natives.push(native.nps);
    webs.push(web.nps);
    ratios.push(web.nps / native.nps);
    console.log(`round ${round}: native ${native.nps} nps, browser ${web.nps} nps, ${(100 * web.nps / native.nps).toFixed(1)}%`);
  }
  console.log(`median of the ratios ${(100 * median(ratios)).toFixed(1)}%; medians native ${median(natives)}, browser ${median(webs)} ` +
    `(${(100 * median(webs) / median(natives)).toFixed(1)}%) on cores ${options.cpus}, load average ${os.loadavg()[0].toFixed(0)}`);
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(scratch, { recursive: true, force: true });
}
