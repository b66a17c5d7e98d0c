// Times the page's game review in headless Chromium: imports a PGN, reviews
// it at a depth and prints the wall time, the CPU time of the browser's
// processes and of its busiest threads, the nodes (those of the results
// kept), and the moves marked. Each of the review's engines searches on a
// thread of its own, so on a loaded machine the busiest thread's CPU time is
// the fairer figure: what the review would take on idle cores.
// Needs a test build of the site (QUENDREL_TEST_HOOK=1 tools/build-web).
//
//   node web/tools/time-review.mjs [--site build-web/site] [--cpus 0-3]
//       [--pgn web/tools/games/kasparov-topalov-1999.pgn] [--go "depth 12"]
//       [--chromium /usr/bin/chromium] [--scores FROM-TO] [--hash MB]
//
// --scores prints the score and line the review found after each of those
// plies (46-48: around 24. Rxd4 of the default game).
//
// --cpus pins the browser to those cores (taskset), so that
// navigator.hardwareConcurrency, and with it the number of engines, is theirs.
import { spawn } from "node:child_process";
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
    pgn: { type: "string", default: path.join(root, "web", "tools", "games", "kasparov-topalov-1999.pgn") },
    go: { type: "string", default: "depth 12" },
    cpus: { type: "string", default: "0-3" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    scores: { type: "string", default: "" }, // plies FROM-TO whose scores are printed
    hash: { type: "string" }, // the page's Hash select, in MB, before the review
  },
});

// CPU seconds (user and system) of each thread of a process and all its
// descendants, by "pid/tid".
function threadSeconds(rootPid) {
  const stat = (file) => {
    const text = fs.readFileSync(file, "utf8");
    return text.slice(text.lastIndexOf(")") + 2).split(" ");
  };
  const parents = new Map();
  for (const name of fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n))) {
    try {
      parents.set(Number(name), Number(stat(`/proc/${name}/stat`)[1]));
    } catch {
      // the process ended meanwhile
    }
  }
  const tree = new Set([rootPid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, ppid] of parents) {
      if (tree.has(pid) || !tree.has(ppid)) continue;
      tree.add(pid);
      grew = true;
    }
  }
  const seconds = new Map();
  for (const pid of tree) {
    try {
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        const fields = stat(`/proc/${pid}/task/${tid}/stat`);
        seconds.set(`${pid}/${tid}`, (Number(fields[11]) + Number(fields[12])) / 100);
      }
    } catch {
      // the process ended meanwhile
    }
  }
  return seconds;
}

// The CPU seconds each thread spent between two readings, busiest first.
function threadsBetween(before, after) {
  return [...after].map(([id, s]) => s - (before.get(id) || 0)).sort((a, b) => b - a);
}

const server = spawn("python3", [path.join(root, "tools", "serve-web"), options.site, "--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve) => server.stdout.on("data", (t) => resolve(/at (http:\/\/\S+)/.exec(String(t))?.[1])));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quendrel-review-"));
const wrapper = path.join(scratch, "chromium");
fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${options.cpus} ${options.chromium} "$@"\n`, { mode: 0o755 });
const browser = await puppeteer.launch({ executablePath: wrapper, headless: true, args: ["--no-sandbox", "--disable-dev-shm-usage"] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => document.body.dataset.engine === "ready", { timeout: 60000 });
  await page.$eval("#pgn-box", (box) => { box.open = true; });
  await page.$eval("#pgn-text", (area, value) => { area.value = value; }, fs.readFileSync(options.pgn, "utf8"));
  await page.click("#pgn-import");
  await page.waitForFunction(() => window.quendrelPage.ctrl.tree.children.length > 0, { timeout: 10000 });
  await page.select("#review-depth", options.go);
  if (options.hash) {
    await page.select("#hash", options.hash);
    await page.waitForFunction(() => document.body.dataset.engine === "ready", { timeout: 60000 });
  }
  const cpuBefore = threadSeconds(browser.process().pid);
  // The review's own engines end with it, and their threads with them: the
  // last reading of each thread is kept.
  const cpuSeen = new Map(cpuBefore);
  const sample = () => {
    for (const [id, s] of threadSeconds(browser.process().pid)) cpuSeen.set(id, s);
  };
  const sampler = setInterval(sample, 250);
  const started = Date.now();
  await page.click("#review");
  await page.waitForFunction(() => document.getElementById("review-progress").textContent === "review done", { timeout: 0, polling: 100 });
  const seconds = (Date.now() - started) / 1000;
  clearInterval(sampler);
  sample();
  const threads = threadsBetween(cpuBefore, cpuSeen);
  const cpu = threads.reduce((sum, t) => sum + t, 0);
  const result = await page.evaluate(async () => {
    const { ctrl, T } = window.quendrelPage;
    const { reviewPositions } = await import("./review.js");
    const { reviewEngineCount } = await import("./review-crew.js");
    const moves = T.nodeList(ctrl.tree, T.mainlinePath(ctrl.tree)).slice(1);
    return {
      cores: navigator.hardwareConcurrency,
      engines: reviewEngineCount(navigator.hardwareConcurrency, reviewPositions(ctrl.tree).length),
      nodes: moves.reduce((sum, n) => sum + (n.eval?.nodes || 0), 0) + (ctrl.tree.eval?.nodes || 0),
      plies: moves.length,
      scores: moves.map((n, i) => `ply ${i + 1} ${n.san}: ${n.review?.eval ?? "?"} d${n.eval?.depth ?? 0} ${(n.eval?.lines[0]?.pv || []).slice(0, 5).join(" ")}`),
      marked: moves.map((n, i) => n.review?.kind && `${Math.floor(i / 2) + 1}.${i % 2 ? ".." : ""}${n.san} ${n.review.kind} (${n.review.better} was best)`).filter(Boolean),
    };
  });
  // Each engine searches on a thread of its own: the busiest threads' CPU
  // time is what the review would take on idle cores.
  const busiest = threads.slice(0, result.engines);
  const others = threads.slice(result.engines, result.engines + 2);
  console.log(`review "${options.go}" of ${result.plies} plies on cores ${options.cpus} (${result.cores} offered, ${result.engines} engines): ` +
    `${seconds.toFixed(1)} s, ${cpu.toFixed(0)} CPU s (${(cpu / result.cores).toFixed(1)} s a core), ${(result.nodes / 1e6).toFixed(0)} M nodes, ` +
    `load average ${os.loadavg()[0].toFixed(0)}`);
  console.log(`  the engines' threads: ${busiest.map((t) => t.toFixed(1)).join(", ")} CPU s (on idle cores about ${busiest[0].toFixed(0)} s); ` +
    `the next busiest (the page's own): ${others.map((t) => t.toFixed(1)).join(", ")} CPU s`);
  for (const mark of result.marked) console.log("  " + mark);
  const [from, to] = options.scores.split("-").map(Number);
  if (from) for (const line of result.scores.slice(from - 1, to)) console.log("  " + line);
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(scratch, { recursive: true, force: true });
}
