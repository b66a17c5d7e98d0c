// The browser test: serves the built site, opens it in headless Chromium and
// uses it as a person would (plays moves against the engine, analyses, stops,
// steps through the game, loads a FEN), speaks UCI to a worker engine
// directly, and checks the worker's bench against the native build's.
//
//   node web/test/browser-test.mjs --site build-web/site --native build/quendrel
//       [--chromium /usr/bin/chromium] [--bench-depth N] [--screenshot FILE]
//
// Without --bench-depth the full bench runs and must give the engine's
// signature; with it, both builds run that depth and must agree.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import { parseArgs } from "node:util";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { Chess } from "chess.js";

const BenchSignature = 10239675;
const StepTimeoutMs = 60000;
const MovesToPlay = 3;

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const { values: options } = parseArgs({
  options: {
    site: { type: "string", default: path.join(root, "build-web", "site") },
    native: { type: "string", default: path.join(root, "build", "quendrel") },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    "bench-depth": { type: "string" },
    screenshot: { type: "string", default: path.join(root, "build-web", "screenshot.png") },
  },
});

let failures = 0;
const report = [];

async function step(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    failures += 1;
    console.log(`FAIL ${name}: ${error.stack || error}`);
  }
}

function check(condition, message) {
  if (!condition) throw new Error(message);
}

function legalIn(fen, word) {
  try {
    new Chess(fen).move({ from: word.slice(0, 2), to: word.slice(2, 4), promotion: word[4] });
    return true;
  } catch {
    return false;
  }
}

// ---- the server ----

function startServer(site) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(root, "tools", "serve-web"), site, "--port", "0"], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    server.stdout.setEncoding("utf8");
    server.stdout.on("data", (text) => {
      const match = /at (http:\/\/\S+)/.exec(text);
      if (match) resolve({ server, url: match[1] });
    });
    server.on("exit", (code) => reject(new Error("serve-web exited with code " + code)));
  });
}

// ---- a UCI dialogue with a worker engine, run inside the page ----

// Runs script (a list of [command, expectation]) against a fresh worker
// engine; expectation is a regular expression source the engine's output
// must match before the next command goes out, or null to go on at once.
function dialogue(page, script) {
  return page.evaluate(
    async (script, timeoutMs) => {
      const { Engine } = await import("./engine.js");
      const lines = [];
      let waiting = null;
      const receive = (line) => {
        lines.push(line);
        if (waiting && waiting.pattern.test(line)) {
          const done = waiting.resolve;
          waiting = null;
          done(line);
        }
      };
      const engine = new Engine({
        onLine: receive,
        onFailure: (message) => lines.push("FAILURE " + message),
        onExit: (code) => receive("EXIT " + code),
      });
      const results = [];
      try {
        for (const [command, expectation] of script) {
          const found =
            expectation === null
              ? Promise.resolve(null)
              : new Promise((resolve, reject) => {
                  waiting = { pattern: new RegExp(expectation), resolve };
                  setTimeout(() => reject(new Error("no /" + expectation + "/ after " + command)), timeoutMs);
                });
          const linesBefore = lines.length;
          engine.send(command);
          const line = await found;
          results.push({ command, line, since: lines.slice(linesBefore) });
        }
      } catch (error) {
        return { error: error.message, lines };
      } finally {
        setTimeout(() => engine.terminate(), 500);
      }
      return { results, lines };
    },
    script,
    StepTimeoutMs,
  );
}

// ---- the page as a person uses it ----

async function clickSquare(page, square) {
  const element = await page.$(`#board rect[data-square="${square}"]`);
  check(element, "no square " + square + " on the board");
  const box = await element.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

const pageState = (page) =>
  page.evaluate(() => {
    const { game, page: state, fenAt } = window.quendrelPage;
    return {
      fen: fenAt(game.ply),
      ply: game.ply,
      moves: game.moves.map((move) => ({ uci: move.from + move.to + (move.promotion || ""), before: move.before })),
      thinking: state.thinking !== null,
      result: game.result,
      log: state.log,
    };
  });

async function waitFor(page, predicate, what, ...args) {
  try {
    await page.waitForFunction(predicate, { timeout: StepTimeoutMs, polling: 50 }, ...args);
  } catch {
    throw new Error("timed out waiting for " + what);
  }
}

// The board's pieces as the page draws them: square -> piece ("wq").
const drawnPieces = (page) =>
  page.$$eval("#board g[data-square][data-piece]", (groups) =>
    Object.fromEntries(groups.map((g) => [g.dataset.square, g.dataset.piece])),
  );

function piecesOfFen(fen) {
  const chess = new Chess(fen);
  const pieces = {};
  for (const row of chess.board()) {
    for (const cell of row) if (cell) pieces[cell.square] = cell.color + cell.type;
  }
  return pieces;
}

async function boardShows(page, fen) {
  await waitFor(
    page,
    (expected) => {
      const shown = {};
      for (const g of document.querySelectorAll("#board g[data-square][data-piece]")) shown[g.dataset.square] = g.dataset.piece;
      return JSON.stringify(Object.entries(shown).sort()) === expected;
    },
    "the board to show " + fen,
    JSON.stringify(Object.entries(piecesOfFen(fen)).sort()),
  ).catch(async (error) => {
    throw new Error(error.message + "; it shows " + JSON.stringify(await drawnPieces(page)));
  });
}

// ---- the run ----

const { server, url } = await startServer(options.site);
const browser = await puppeteer.launch({
  executablePath: options.chromium,
  headless: true,
  args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
const page = await browser.newPage();
await page.setViewport({ width: 1200, height: 820 });
const pageErrors = [];
page.on("pageerror", (error) => pageErrors.push(error.message));

await step("the page loads and the engine answers uci", async () => {
  await page.goto(url, { waitUntil: "load" });
  await waitFor(page, () => document.body.dataset.engine === "ready" || document.body.dataset.engine === "failed", "the engine");
  const status = await page.$eval("#engine-status", (e) => e.textContent);
  check((await page.evaluate(() => document.body.dataset.engine)) === "ready", "engine not ready: " + status);
  const times = await page.evaluate(() => window.quendrelPage.page);
  report.push(`page load to first uciok: ${Math.round(times.uciokSinceNavigationMs)} ms ` +
    `(worker start to uciok ${Math.round(times.uciokMs)} ms)`);
});

await step(`playing ${MovesToPlay} moves as White, each engine answer legal on the page's board`, async () => {
  for (let n = 0; n < MovesToPlay; ++n) {
    const before = await pageState(page);
    check(!before.thinking && !before.result, "the page is not waiting for a move: " + JSON.stringify(before.result));
    // The first legal move of a fixed preference list, else any legal move.
    const legal = new Chess(before.fen).moves({ verbose: true });
    const preferred = ["e2e4", "g1f3", "f1c4", "d2d4", "b1c3"];
    const move = legal.find((m) => preferred.includes(m.from + m.to)) ?? legal[0];
    await clickSquare(page, move.from);
    await clickSquare(page, move.to);
    await waitFor(page, (ply) => window.quendrelPage.game.ply >= ply + 2 && window.quendrelPage.page.thinking === null,
      "the engine's answer", before.ply);
    const after = await pageState(page);
    check(after.moves[before.ply].uci === move.from + move.to, "the page did not play " + move.from + move.to);
    const answer = after.moves[before.ply + 1];
    const bestmoves = after.log.filter((line) => line.startsWith("bestmove"));
    check(bestmoves.at(-1)?.split(" ")[1] === answer.uci, "page move " + answer.uci + " is not the engine's " + bestmoves.at(-1));
    check(legalIn(answer.before, answer.uci), "engine answer " + answer.uci + " illegal in " + answer.before);
    await boardShows(page, after.fen);
  }
  const lines = await page.$$eval("#lines li", (items) => items.map((item) => item.textContent));
  check(lines.length > 0 && /[+-]\d+\.\d\d|#/.test(lines[0]), "no depth, score and PV shown: " + lines);
});

let advertisesMultiPv = false;
await step("analysis shows PV lines; stop gives the bestmove", async () => {
  advertisesMultiPv = (await page.evaluate(() => window.quendrelPage.page.log)).some((line) => /^option name MultiPV /.test(line));
  await page.click('[data-mode-tab="analyse"]');
  await page.select("#multipv", "3");
  await page.click("#analyse");
  const wanted = advertisesMultiPv ? 3 : 1;
  await waitFor(page, (n) => document.querySelectorAll("#lines li").length >= n &&
      [...document.querySelectorAll("#lines li")].every((li) => /d\d+/.test(li.textContent)), wanted + " PV lines", wanted);
  await new Promise((resolve) => setTimeout(resolve, 500));
  const fen = (await pageState(page)).fen;
  await page.click("#stop");
  await waitFor(page, () => /^bestmove \S+/.test(document.getElementById("best-move").textContent), "the bestmove after stop");
  const best = (await page.$eval("#best-move", (e) => e.textContent)).split(" ")[1];
  check(legalIn(fen, best), "bestmove " + best + " is illegal in " + fen);
  if (!advertisesMultiPv) report.push("the engine offers no MultiPV option yet: one analysis line checked");
});

await step("stepping through the game and the graph", async () => {
  const state = await pageState(page);
  await page.click("#first");
  await boardShows(page, new Chess().fen());
  await page.click("#forward");
  await boardShows(page, new Chess(state.moves[0].before).fen());
  await page.keyboard.press("ArrowRight");
  await page.click("#last");
  await boardShows(page, state.fen);
  const scores = await page.evaluate(() => window.quendrelPage.game.scores.filter((s) => s !== undefined).length);
  check(scores >= MovesToPlay, "the graph has only " + scores + " scores");
});

await step("screenshot", async () => {
  await page.screenshot({ path: options.screenshot });
  report.push("screenshot: " + options.screenshot);
});

await step("playing Black on a clock: the engine opens and its clock runs down", async () => {
  await page.click('[data-mode-tab="play"]');
  await page.select("#colour", "b");
  await page.select("#time-control", "clock-1-0");
  await page.click("#new-game");
  await waitFor(page, () => window.quendrelPage.game.ply === 1 && window.quendrelPage.page.thinking === null, "White's first move");
  const state = await pageState(page);
  check(legalIn(new Chess().fen(), state.moves[0].uci), "engine opening " + state.moves[0].uci + " illegal");
  await waitFor(page, () => /^White 0:[0-5]\d$/.test(document.getElementById("clock-top").textContent) &&
      document.getElementById("clock-bottom").classList.contains("running"), "White's clock below 1:00 and Black's running");
  await page.select("#colour", "w");
  await page.select("#time-control", "move-1");
  await page.click("#new-game");
  await page.click('[data-mode-tab="analyse"]');
});

await step("a bad FEN is refused with a message; a good one is loaded", async () => {
  const before = await pageState(page);
  await page.$eval("#fen", (input) => { input.value = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1"; });
  await page.click("#load-fen");
  await waitFor(page, () => !document.getElementById("problem").hidden, "the refusal");
  check((await pageState(page)).fen === before.fen, "the position changed after a bad FEN");
  // Sound for chess.js, refused by the engine: the side to move can take the king.
  await page.$eval("#problem", (box) => { box.hidden = true; });
  await page.$eval("#fen", (input) => { input.value = "4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1"; });
  await page.click("#load-fen");
  await waitFor(page, () => /engine refuses/.test(document.getElementById("problem").textContent) &&
      !document.getElementById("problem").hidden, "the engine's refusal");
  check((await pageState(page)).fen === before.fen, "the position changed after a FEN the engine refused");
  const good = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
  await page.$eval("#fen", (input, fen) => { input.value = fen; }, good);
  await page.click("#load-fen");
  await boardShows(page, good);
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#lines li").length > 0, "analysis of the loaded position");
  await page.click("#stop");
  await waitFor(page, () => /^bestmove \S+/.test(document.getElementById("best-move").textContent), "the bestmove");
  const best = (await page.$eval("#best-move", (e) => e.textContent)).split(" ")[1];
  check(legalIn(good, best), "bestmove " + best + " is illegal in the loaded position");
});

await step("UCI over the worker: uci, isready during a search, stop, a bad FEN, Hash beyond the browser", async () => {
  const { results, lines, error } = await dialogue(page, [
    ["uci", "^uciok$"],
    ["go infinite", "^info depth 5 "],
    ["isready", "^readyok$"],
    ["stop", "^bestmove "],
    ["position fen 8/8/8/8/8/8/8/8 w - - 0 1", "^info string "],
    ["isready", "^readyok$"],
    ["go depth 3", "^bestmove "],
    ["setoption name Hash value 4096", "^info string "],
    ["setoption name Hash value 16", null],
    ["isready", "^readyok$"],
    ["quit", "^EXIT 0$"],
  ]);
  check(!error, error + " | " + (lines || []).join(" | "));
  const [uci, , readyDuringSearch, stopped, badFen, , keptPosition, hugeHash, , afterResize] = results;
  check(uci.since.some((line) => line.startsWith("id name ")), "no id name");
  check(uci.since.some((line) => line.startsWith("option name Hash ")), "no Hash option");
  check(!readyDuringSearch.since.some((line) => line.startsWith("bestmove")), "readyok came only after the search ended");
  check(legalIn(new Chess().fen(), stopped.line.split(" ")[1]), "bestmove after stop illegal: " + stopped.line);
  check(/invalid fen|unchanged/.test(badFen.line), "bad FEN not refused: " + badFen.line);
  check(legalIn(new Chess().fen(), keptPosition.line.split(" ")[1]), "position not kept after a bad FEN: " + keptPosition.line);
  check(/could not be allocated/.test(hugeHash.line), "a Hash beyond the browser's memory not refused: " + hugeHash.line);
  check(!afterResize.since.some((line) => line.startsWith("info string")), "Hash 16 refused: " + afterResize.since);
});

await step("bench in the worker, nps against the native build on the same positions", async () => {
  const depth = options["bench-depth"];
  const args = depth ? ["bench", depth] : ["bench"];
  const nativeOut = execFileSync(options.native, args, { encoding: "utf8" }).trim().split("\n").at(-1);
  const [nativeNodes, nativeNps] = /^(\d+) nodes (\d+) nps$/.exec(nativeOut).slice(1).map(Number);
  const web = await page.evaluate(async (args) => {
    const { runBench } = await import("./engine.js");
    const { nodes, nps } = await runBench(args);
    return { nodes, nps };
  }, args);
  check(web.nodes === nativeNodes, `worker bench ${web.nodes} nodes, native ${nativeNodes}`);
  if (!depth) check(web.nodes === BenchSignature, `bench signature ${web.nodes}, expected ${BenchSignature}`);
  report.push(`bench${depth ? " depth " + depth : ""}: ${web.nodes} nodes; browser ${web.nps} nps, native ${nativeNps} nps ` +
    `(browser ${(100 * web.nps / nativeNps).toFixed(0)}% of native)`);
});

await step("no script errors on the page", async () => {
  check(pageErrors.length === 0, pageErrors.join(" | "));
});

// A browser without SharedArrayBuffer (the page served without isolation
// headers) and an engine that cannot load both end in a message.
async function failureMessage(pageUrl, intercept) {
  const other = await browser.newPage();
  if (intercept) {
    await other.setRequestInterception(true);
    other.on("request", (request) => intercept(request));
  }
  await other.goto(pageUrl, { waitUntil: "load" });
  await other.waitForFunction(() => document.body.dataset.engine === "failed" && !document.getElementById("problem").hidden,
    { timeout: StepTimeoutMs });
  const text = await other.$eval("#problem", (e) => e.textContent);
  await other.close();
  return text;
}

await step("without cross-origin isolation the page says SharedArrayBuffer is missing", async () => {
  const text = await failureMessage(url, async (request) => {
    if (request.isNavigationRequest()) {
      const response = await fetch(request.url());
      request.respond({ status: 200, contentType: "text/html", body: await response.text() });
    } else {
      request.continue();
    }
  });
  check(/SharedArrayBuffer/.test(text), "message: " + text);
});

await step("an engine that cannot load gives a message, not a hang", async () => {
  // The site with its WebAssembly file damaged, as by a broken upload.
  const broken = fs.mkdtempSync(path.join(os.tmpdir(), "quendrel-broken-site-"));
  fs.cpSync(options.site, broken, { recursive: true });
  fs.writeFileSync(path.join(broken, "quendrel.wasm"), "not WebAssembly");
  const brokenServer = await startServer(broken);
  try {
    const started = Date.now();
    const text = await failureMessage(brokenServer.url);
    check(/failed|did not/.test(text), "message: " + text);
    report.push(`a damaged engine reported in ${Date.now() - started} ms: ${text}`);
  } finally {
    brokenServer.server.kill();
    fs.rmSync(broken, { recursive: true, force: true });
  }
});

await browser.close();
server.kill();
for (const line of report) console.log("     " + line);
console.log(failures === 0 ? "browser test passed" : failures + " browser test step(s) failed");
process.exit(failures === 0 ? 0 : 1);
