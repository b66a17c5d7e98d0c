// The npm package as a web developer meets it: the packed tarball installed
// into a scratch project, then the same checks run under node --test in
// Node.js and from a minimal page in headless Chromium.
//
//   node web/test/package-test.mjs --tarball build-web/quendrel-2.20.0.tgz [--chromium /usr/bin/chromium]
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const { values: options } = parseArgs({
  options: {
    tarball: { type: "string" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
  },
});
const tarball = path.resolve(options.tarball);

// The checks, written once for both places: each takes a started engine.
const checks = `
const FoolsMate = "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2";
const Move = /^[a-h][1-8][a-h][1-8][qrbn]?$/;
function check(condition, message) {
  if (!condition) throw new Error(message);
}
export const checks = [
  ["the engine names itself and announces its options", async (engine) => {
    check(/^Quendrel /.test(engine.name), "name " + engine.name);
    check(engine.options.Hash && engine.options.Hash.type === "spin", "no Hash option");
  }],
  ["a search to a depth streams info lines and finds the mate in one", async (engine) => {
    const seen = [];
    const result = await engine.search({ fen: FoolsMate, limits: { depth: 4 }, onInfo: (info) => seen.push(info) });
    check(result.bestmove === "d8h4", "bestmove " + result.bestmove);
    check(seen.some((info) => info.score && info.score.mate === 1), "no mate score among " + seen.length + " info lines");
    check(result.lines[0].pv[0] === "d8h4", "line " + JSON.stringify(result.lines[0]));
  }],
  ["moves from the start position, several lines", async (engine) => {
    await engine.setOption("MultiPV", 3);
    const result = await engine.search({ moves: ["e2e4", "e7e5"], limits: { depth: 5 } });
    await engine.setOption("MultiPV", 1);
    check(Move.test(result.bestmove), "bestmove " + result.bestmove);
    check(result.lines.length === 3, result.lines.length + " lines");
  }],
  ["stop ends an infinite search with a move", async (engine) => {
    const running = engine.search({ limits: { infinite: true } });
    await new Promise((resolve) => setTimeout(resolve, 200));
    engine.stop();
    const result = await running;
    check(Move.test(result.bestmove), "bestmove " + result.bestmove);
  }],
  ["a refused FEN, an illegal move and a search without limits reject", async (engine) => {
    const refused = async (request, pattern) => {
      let error = null;
      try {
        await engine.search(request);
      } catch (caught) {
        error = caught;
      }
      check(error && pattern.test(error.message), JSON.stringify(request) + " gave " + (error ? error.message : "no rejection"));
    };
    await refused({ fen: "not a fen", limits: { depth: 3 } }, /invalid fen/);
    await refused({ moves: ["e2e4", "e7e4"], limits: { depth: 3 } }, /illegal move e7e4/);
    await refused({}, /needs a limit/);
    await refused({ limits: { winc: 100 } }, /needs a limit/);
    const after = await engine.search({ moves: ["e2e4"], limits: { depth: 2 } });
    check(Move.test(after.bestmove), "no search after the refusals: " + after.bestmove);
  }],
  ["Threads up to every processor, and a search with two", async (engine) => {
    const threads = engine.options.Threads;
    check(threads && threads.max >= 1, "no Threads option: " + JSON.stringify(engine.options));
    if (threads.max < 2) return;
    check((await engine.setOption("Threads", 2)).length === 0, "Threads 2 refused");
    const result = await engine.search({ limits: { depth: 8 } });
    check(Move.test(result.bestmove), "bestmove with two threads " + result.bestmove);
    const said = await engine.setOption("Threads", threads.max + 1);
    check(said.some((text) => /clamped/.test(text)), "Threads beyond the maximum: " + JSON.stringify(said));
    await engine.setOption("Threads", 1);
  }],
  ["a refused value and a refused position are explained", async (engine) => {
    const said = await engine.setOption("Hash", 1000000);
    check(said.some((text) => /clamped|could not/.test(text)), "setoption said " + JSON.stringify(said));
    engine.send("position fen 8/8/8/8/8/8/8/8 w - - 0 1");
    const refusal = await engine.isReady();
    check(refusal.length > 0, "an empty board accepted silently");
  }],
];
`;

// Runs a program to its end; one still running after timeoutMs is killed
// (and gives code null).
function run(command, args, cwd, timeoutMs = 600000) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { cwd, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("exit", (code) => {
      clearTimeout(timer);
      resolve({ code, output });
    });
  });
}

let failures = 0;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quendrel-package-"));
try {
  fs.writeFileSync(path.join(scratch, "package.json"), JSON.stringify({ name: "scratch", private: true, type: "module" }));
  execFileSync("npm", ["install", "--offline", "--no-audit", "--no-fund", "--silent", tarball], { cwd: scratch, stdio: "inherit" });
  const installed = path.join(scratch, "node_modules", "quendrel");
  const manifest = JSON.parse(fs.readFileSync(path.join(installed, "package.json"), "utf8"));
  const licensed = manifest.license === "MIT" && /^MIT License/.test(fs.readFileSync(path.join(installed, "LICENSE"), "utf8"));
  console.log((licensed ? "ok   " : "FAIL ") + "the tarball is MIT-licensed and holds the licence (license " + manifest.license + ")");
  if (!licensed) failures += 1;
  fs.writeFileSync(path.join(scratch, "checks.mjs"), checks);

  // Node.js: one test per check, the engine started once.
  fs.writeFileSync(
    path.join(scratch, "engine.test.mjs"),
    `import { test, before, after } from "node:test";
import { startEngine } from "quendrel";
import { checks } from "./checks.mjs";
let engine;
before(async () => { engine = await startEngine(); });
after(async () => {
  const code = await engine.quit();
  if (code !== 0) throw new Error("quit gave exit code " + code);
});
for (const [name, body] of checks) test(name, () => body(engine));
`,
  );
  // A program that searches and never quits exits by itself once done.
  fs.writeFileSync(
    path.join(scratch, "no-quit.mjs"),
    `import { startEngine } from "quendrel";
const engine = await startEngine();
await engine.setOption("MultiPV", 3);
const { lines } = await engine.search({ limits: { depth: 6 } });
console.log(lines.length + " lines: " + lines.map((line) => line.pv[0]).join(" "));
`,
  );
  const started = Date.now();
  const noQuit = await run(process.execPath, ["no-quit.mjs"], scratch, 60000);
  if (noQuit.code !== 0 || !/^3 lines: /m.test(noQuit.output)) {
    failures += 1;
    console.log("FAIL a program without quit(): code " + noQuit.code + "\n" + noQuit.output);
  } else {
    console.log("ok   a program without quit() exits by itself (" + (Date.now() - started) + " ms): " + noQuit.output.trim());
  }

  const node = await run(process.execPath, ["--test", "engine.test.mjs"], scratch);
  console.log(node.output.split("\n").filter((line) => /^(not )?ok |^# (pass|fail)/.test(line)).join("\n"));
  if (node.code !== 0) {
    failures += 1;
    console.log("FAIL the package under node --test:\n" + node.output);
  } else {
    console.log("ok   the package under node --test in Node.js " + process.version);
  }

  // A browser: a minimal page that imports the installed package.
  fs.writeFileSync(
    path.join(scratch, "index.html"),
    `<!doctype html><meta charset="utf-8"><title>quendrel package</title>
<script type="module">
import { startEngine } from "./node_modules/quendrel/index.mjs";
import { checks } from "./checks.mjs";
const results = [];
try {
  const engine = await startEngine();
  for (const [name, body] of checks) {
    try { await body(engine); results.push({ name, ok: true }); }
    catch (error) { results.push({ name, ok: false, error: error.message }); }
  }
  results.push({ name: "quit", ok: (await engine.quit()) === 0 });
} catch (error) {
  results.push({ name: "start", ok: false, error: error.message });
}
window.results = results;
</script>`,
  );
  const serve = (extra) => {
    const server = spawn("python3", [path.join(root, "tools", "serve-web"), scratch, "--port", "0", ...extra], { stdio: ["ignore", "pipe", "inherit"] });
    return new Promise((resolve) => {
      server.stdout.setEncoding("utf8");
      server.stdout.on("data", (text) => {
        const match = /at (http:\/\/\S+)/.exec(text);
        if (match) resolve({ server, url: match[1] });
      });
    });
  };
  const isolated = await serve([]);
  const plain = await serve(["--no-isolation"]);
  const browser = await puppeteer.launch({ executablePath: options.chromium, headless: true, args: ["--no-sandbox", "--disable-dev-shm-usage"] });
  try {
    const page = await browser.newPage();
    await page.goto(isolated.url, { waitUntil: "load" });
    await page.waitForFunction(() => window.results !== undefined, { timeout: 120000 });
    const results = await page.evaluate(() => window.results);
    for (const result of results) {
      console.log((result.ok ? "ok   " : "FAIL ") + "browser: " + result.name + (result.error ? ": " + result.error : ""));
      if (!result.ok) failures += 1;
    }
    // Without the isolation headers the page has no SharedArrayBuffer:
    // startEngine says so, and what to do.
    const other = await browser.newPage();
    await other.goto(plain.url, { waitUntil: "load" });
    await other.waitForFunction(() => window.results !== undefined, { timeout: 60000 });
    const [start] = await other.evaluate(() => window.results);
    const clear = start.name === "start" && /cross-origin isolated/.test(start.error) && /Cross-Origin-Embedder-Policy/.test(start.error);
    console.log((clear ? "ok   " : "FAIL ") + "browser without isolation: " + (start.error || "started"));
    if (!clear) failures += 1;
  } finally {
    await browser.close();
    isolated.server.kill();
    plain.server.kill();
  }
} finally {
  fs.rmSync(scratch, { recursive: true, force: true });
}
console.log(failures === 0 ? "package test passed" : failures + " package test check(s) failed");
process.exit(failures === 0 ? 0 : 1);
