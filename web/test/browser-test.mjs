// The browser test: serves the built site, opens it in headless Chromium and
// uses it as a person would (plays moves against the engine, analyses, stops,
// steps through the game, loads a FEN), speaks UCI to a worker engine
// directly, and checks the worker's bench against the native build's.
//
//   node web/test/browser-test.mjs --site build-web/site --native build/quendrel
//       [--chromium /usr/bin/chromium] [--bench-depth N] [--shots DIR]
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

const StepTimeoutMs = 60000;

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
// The bench's node total, as facts.txt declares it for every build.
const BenchSignature = Number(execFileSync(path.join(root, "tools", "facts"), ["bench"], { encoding: "utf8" }));
const { values: options } = parseArgs({
  options: {
    site: { type: "string", default: path.join(root, "build-web", "site") },
    native: { type: "string", default: path.join(root, "build", "quendrel") },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    "bench-depth": { type: "string" },
    shots: { type: "string", default: path.join(root, "build", "web-shots") },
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

function startServer(site, extra = []) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(root, "tools", "serve-web"), site, "--port", "0", ...extra], {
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
        threads: navigator.hardwareConcurrency,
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
  // The board redraws its squares when it turns or resizes: look again
  // until the square found is still on the page.
  for (let attempt = 0; attempt < 20; ++attempt) {
    const element = await page.$(`#board rect[data-square="${square}"]`);
    const box = element && (await element.boundingBox());
    if (box) {
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      return;
    }
    await pause(100);
  }
  throw new Error("no square " + square + " on the board");
}

async function playClicks(page, uci) {
  await clickSquare(page, uci.slice(0, 2));
  await clickSquare(page, uci.slice(2, 4));
}

// What the controller holds: the current node's FEN and path, the game's
// path in Play, and the moves from the root to the current node.
const pageState = (page) =>
  page.evaluate(() => {
    const { ctrl, T } = window.quendrelPage;
    const line = T.nodeList(ctrl.tree, ctrl.path);
    return {
      fen: line[line.length - 1].fen,
      path: ctrl.path,
      gamePath: ctrl.game.path,
      ply: line.length - 1,
      moves: line.slice(1).map((node, i) => ({ uci: node.uci, san: node.san, before: line[i].fen })),
      thinking: ctrl.thinking !== null,
      result: ctrl.game.end,
      mode: ctrl.mode,
      log: ctrl.log,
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
  // (chess.js reads no Chess960 castling field; the pieces do not need it.)
  const chess = new Chess(fen.split(" ").map((field, i) => (i === 2 ? "-" : field)).join(" "));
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

// As waitFor, while the page may reload itself (its service worker does).
async function waitThroughReloads(page, predicate, what) {
  const deadline = Date.now() + StepTimeoutMs;
  while (Date.now() < deadline) {
    try {
      if (await page.evaluate(predicate)) return;
    } catch {
      // the page went away mid-check: ask the next one
    }
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  throw new Error("timed out waiting for " + what);
}

const text = (page, selector) => page.$eval(selector, (e) => e.textContent);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The engine lines shown, each as its SAN moves; every line must start with
// a move legal in fen (a line of another position would not).
async function shownLines(page) {
  return page.$$eval("#lines li", (items) => items.map((item) => [...item.querySelectorAll(".pv-move")].map((b) => b.textContent)));
}

function linesFit(fen, lines) {
  return lines.every((sans) => {
    const chess = new Chess(fen);
    try {
      for (const san of sans) chess.move(san);
      return true;
    } catch {
      return false;
    }
  });
}

async function importOnPage(page, pgn) {
  await page.$eval("#pgn-box", (box) => { box.open = true; });
  await page.$eval("#pgn-text", (area, value) => { area.value = value; }, pgn);
  await page.click("#pgn-import");
}

async function loadFenOnPage(page, fen) {
  await page.$eval("#fen-note", (box) => { box.textContent = ""; box.dataset.kind = ""; });
  await page.$eval("#fen", (input, value) => { input.value = value; }, fen);
  await page.click("#load-fen");
}

// The page loads a FEN only once the engine has accepted it, so the box
// holding the text typed says nothing yet: wait for the position itself,
// in the controller and drawn on the board, as a person would.
async function positionLoaded(page, fen) {
  await waitFor(page, (f) => window.quendrelPage.node().fen === f, "the position " + fen, fen);
  await boardShows(page, fen);
}

async function shot(page, name) {
  fs.mkdirSync(options.shots, { recursive: true });
  await page.screenshot({ path: path.join(options.shots, name + ".png") });
}

// ---- the run ----

const { server, url } = await startServer(options.site);
const browser = await puppeteer.launch({
  executablePath: options.chromium,
  headless: true,
  args: ["--no-sandbox", "--disable-dev-shm-usage"],
});
const page = await browser.newPage();
await page.setViewport({ width: 1200, height: 860 });
const pageErrors = [];
page.on("pageerror", (error) => pageErrors.push(error.message));

const engineReady = (p) =>
  waitFor(p, () => document.body.dataset.engine === "ready" || document.body.dataset.engine === "failed", "the engine");

await step("the page loads and the engine answers uci", async () => {
  await page.goto(url, { waitUntil: "load" });
  await engineReady(page);
  const status = await text(page, "#engine-status");
  check((await page.evaluate(() => document.body.dataset.engine)) === "ready", "engine not ready: " + status);
  const times = await page.evaluate(() => window.quendrelPage.ctrl);
  report.push(`page load to first uciok: ${Math.round(times.uciokSinceNavigationMs)} ms ` +
    `(worker start to uciok ${Math.round(times.uciokMs)} ms)`);
  // Only the options the engine announced are offered. The isolated page's
  // engine searches with up to as many threads as the browser has cores.
  const announced = times.log.filter((line) => line.startsWith("option name "));
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const threads = announced.find((line) => line.startsWith("option name Threads "));
  check(threads && threads.endsWith(" max " + cores), "Threads up to the browser's " + cores + " cores: " + threads);
  check(cores === 1 || (await page.$("#threads")), "the page offers no Threads control");
  report.push(`Threads offered up to ${cores} (navigator.hardwareConcurrency)`);
  const level = announced.some((line) => line.startsWith("option name UCI_Elo "));
  check((await page.$eval("#level-label", (e) => !e.hidden)) === level, "the level selector does not follow UCI_Elo");
  if (!level) report.push("the engine announces no UCI_Elo: the level selector is hidden");
});

const MovesToPlay = 3;
await step(`a game by clicks: ${MovesToPlay} moves as White, each answer legal, then a takeback`, async () => {
  await page.click('[data-mode-tab="play"]');
  await page.click("#new-game");
  for (let n = 0; n < MovesToPlay; ++n) {
    const before = await pageState(page);
    check(!before.thinking && !before.result, "the page is not waiting for a move: " + JSON.stringify(before.result));
    const legal = new Chess(before.fen).moves({ verbose: true });
    const preferred = ["e2e4", "g1f3", "f1c4", "d2d4", "b1c3"];
    const move = legal.find((m) => preferred.includes(m.from + m.to)) ?? legal[0];
    await playClicks(page, move.from + move.to);
    await waitFor(page, (ply) => {
      const { ctrl, T } = window.quendrelPage;
      return T.nodeList(ctrl.tree, ctrl.path).length - 1 >= ply + 2 && ctrl.thinking === null;
    }, "the engine's answer", before.ply);
    const after = await pageState(page);
    check(after.moves[before.ply].uci === move.from + move.to, "the page did not play " + move.from + move.to);
    const answer = after.moves[before.ply + 1];
    const bestmoves = after.log.filter((line) => line.startsWith("bestmove"));
    check(bestmoves.at(-1)?.split(" ")[1] === answer.uci, "page move " + answer.uci + " is not the engine's " + bestmoves.at(-1));
    check(legalIn(answer.before, answer.uci), "engine answer " + answer.uci + " illegal in " + answer.before);
    await boardShows(page, after.fen);
    // The engine's line was about the position before its move: it is not
    // shown beside the position after it.
    check(linesFit(after.fen, await shownLines(page)), "a line of the previous position is shown");
  }
  const rows = await page.$$eval("#moves > .index", (cells) => cells.map((c) => c.textContent));
  check(rows.join(" ") === "1. 2. 3.", "the move list rows: " + rows);
  const before = await pageState(page);
  await page.click("#takeback");
  const after = await pageState(page);
  check(after.ply === before.ply - 2 && after.fen === before.moves[before.ply - 2].before,
    "the takeback did not go back to before the person's last move: ply " + after.ply);
  await boardShows(page, after.fen);
  check((await page.$$("#moves button.move")).length === before.ply - 2, "taken-back moves still listed");
  await shot(page, "play");
});

await step("a finished game in Play: mate is recognised and written in the move list", async () => {
  // Fool's mate: the engine plays Black, the person walks into it.
  await page.evaluate(() => {
    const { ctrl, T } = window.quendrelPage;
    ctrl.tree = T.createTree("rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2");
    ctrl.path = "";
  });
  await page.click('[data-mode-tab="analyse"]');
  await page.click('[data-mode-tab="play"]');
  await page.select("#colour", "w");
  // Black (the engine) to move and mate in one.
  await waitFor(page, () => /wins by checkmate/.test(document.getElementById("status-line").textContent), "the mate", null);
  const state = await pageState(page);
  check(state.moves.at(-1).san === "Qh4#", "the engine did not mate: " + state.moves.at(-1).san);
  check(/0-1/.test(await text(page, "#moves .result")), "no 0-1 in the move list");
  check(await page.$("#board .marker-check"), "no check highlight on the mated king");
});

// The seconds a clock shows: "White 0:58" or "White 0:08.4".
const clockSeconds = (label) => {
  const match = /(\d+):(\d\d(?:\.\d)?)$/.exec(label.trim());
  return match ? 60 * Number(match[1]) + Number(match[2]) : NaN;
};

await step("Play: the engine's thinking hidden; clocks kept across a reload; tenths; a loss on time taken back; resign", async () => {
  await page.click('[data-mode-tab="analyse"]');
  await page.click('[data-mode-tab="play"]');
  await page.select("#colour", "w");
  await page.select("#time-control", "clock-1-0");
  if (await page.$eval("#level-label", (e) => !e.hidden)) await page.select("#level", "full");
  await page.click("#new-game");
  await playClicks(page, "e2e4");
  // While the engine searches and after it answered: no line, no score.
  let sawThinking = false;
  for (let i = 0; i < 40; ++i) {
    const seen = await page.evaluate(() => ({
      thinking: window.quendrelPage.ctrl.thinking !== null,
      lines: document.querySelectorAll("#lines li").length,
      summary: document.getElementById("search-summary").textContent,
      bar: document.querySelector("#eval-bar .bar-label").textContent,
    }));
    sawThinking ||= seen.thinking;
    check(seen.lines === 0 && seen.summary === "" && seen.bar === "", "the engine's thinking is shown in a game: " + JSON.stringify(seen));
    if (!seen.thinking && sawThinking) break;
    await pause(25);
  }
  await waitFor(page, () => window.quendrelPage.ctrl.path.length === 4 && window.quendrelPage.ctrl.thinking === null, "the engine's answer");
  check((await page.$$("#lines li")).length === 0, "a line is shown after the engine's move");
  // On the switch the thinking shows: the engine's line about its own move.
  await page.evaluate(() => window.quendrelPage.jump(window.quendrelPage.ctrl.path.slice(0, 2)));
  await page.click("#show-thinking");
  await waitFor(page, () => document.querySelectorAll("#lines li").length > 0, "the thinking on the switch");
  await page.click("#show-thinking");
  await waitFor(page, () => document.querySelectorAll("#lines li").length === 0, "the thinking hidden again");
  await page.click("#last");
  // A reload mid-game: both clocks go on from the stored time.
  await pause(1500);
  const before = { at: Date.now(), w: clockSeconds(await text(page, "#clock-bottom")), b: clockSeconds(await text(page, "#clock-top")) };
  await page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
  await page.reload({ waitUntil: "load" });
  await engineReady(page);
  await waitFor(page, () => !document.getElementById("clock-bottom").hidden, "the clocks after the reload");
  const after = { at: Date.now(), w: clockSeconds(await text(page, "#clock-bottom")), b: clockSeconds(await text(page, "#clock-top")) };
  const elapsed = (after.at - before.at) / 1000;
  check(Math.abs(after.w - (before.w - elapsed)) <= 1, `White's clock: ${before.w} s, then ${after.w} s ${elapsed.toFixed(1)} s later`);
  check(Math.abs(after.b - before.b) <= 1, `Black's clock: ${before.b} s, then ${after.b} s`);
  check(before.w < 60, "White's clock did not run: " + before.w);
  check(!(await page.$eval("#takeback", (b) => b.disabled)), "Take back is disabled after the reload");
  check((await pageState(page)).path.length === 4, "the game's moves were lost in the reload");
  // Under ten seconds the clock shows tenths; at zero the game is lost on time.
  await page.evaluate(() => window.quendrelPage.ctrl.clock.set({ w: 9500, b: 60000 }));
  await waitFor(page, () => /0:0\d\.\d$/.test(document.getElementById("clock-bottom").textContent), "tenths on the clock");
  await page.evaluate(() => window.quendrelPage.ctrl.clock.set({ w: 300, b: 60000 }));
  await waitFor(page, () => /White.*on time|Black wins on time/.test(document.getElementById("status-line").textContent), "the loss on time");
  check(/0-1/.test(await text(page, "#moves .result")), "no 0-1 for the loss on time");
  await page.click("#takeback");
  const back = await pageState(page);
  check(back.mode === "playing" && !back.result, "the loss on time was not taken back: " + JSON.stringify(back.result));
  check(!/on time/.test(await text(page, "#moves")), "the loss on time stays in the move list");
  check((await page.$$("#moves button.move")).length === back.path.length / 2, "the move list does not match the game");
  check(clockSeconds(await text(page, "#clock-bottom")) > 10, "the flagged clock was not given back: " + (await text(page, "#clock-bottom")));
  // Resign: the result says so, and the thinking of the game may be seen.
  await page.click("#resign");
  await waitFor(page, () => /White resigned/.test(document.getElementById("status-line").textContent), "the resignation");
  const played = await page.evaluate(() => window.quendrelPage.currentPgn());
  check(/0-1/.test(played) && /\[Termination "normal"\]/.test(played), "the export lacks the result: " + played);
  check(/\[%clk 0:00:\d\d(\.\d)?\]/.test(played), "the export lacks the clocks: " + played);
  await page.select("#time-control", "move-1");
});

await step("Play: a level takes a natural time for its answer; a draw offer is answered", async () => {
  const levels = await page.$$eval("#level option", (options) => options.map((o) => o.value));
  if (levels.length < 2) {
    report.push("no levels: the natural time is not measured");
    return;
  }
  await page.select("#level", levels[1]);
  await page.select("#time-control", "move-1");
  await page.click("#new-game");
  const started = Date.now();
  await playClicks(page, "d2d4");
  await waitFor(page, () => window.quendrelPage.ctrl.path.length === 4 && window.quendrelPage.ctrl.thinking === null, "the level's answer");
  const took = Date.now() - started;
  check(took >= 500, "the level answered in " + took + " ms");
  report.push(`a level's answer on "1 second a move": ${took} ms`);
  await page.click("#offer-draw");
  await waitFor(page, () => /draw/.test(document.getElementById("play-note").textContent), "the answer to the draw offer");
  report.push("draw offer after 1. d4: " + (await text(page, "#play-note")));
  await page.select("#level", "full");
});

await step("analysis: lines of the position shown, sorted, cleared when the position changes; a variation kept", async () => {
  await page.click('[data-mode-tab="analyse"]');
  const game = "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O";
  await importOnPage(page, game);
  const controlsAt = () => page.$$eval("#tabs, #analyse, #stop, #moves", (es) => es.map((e) => Math.round(e.getBoundingClientRect().top)).join(" "));
  const placeBefore = await controlsAt();
  await page.click("#analyse");
  const advertisesMultiPv = (await pageState(page)).log.some((line) => /^option name MultiPV /.test(line));
  const wanted = advertisesMultiPv ? 3 : 1;
  await waitFor(page, (n) => document.querySelectorAll("#lines li").length >= n, wanted + " lines", wanted);
  check((await controlsAt()) === placeBefore, "the controls moved when the lines came: " + placeBefore + " / " + (await controlsAt()));
  // Step back while it thinks: the lines shown are always of the board's position.
  for (let i = 0; i < 4; ++i) {
    await page.keyboard.press("ArrowLeft");
    const state = await pageState(page);
    check(linesFit(state.fen, await shownLines(page)), "a stale line after stepping back to ply " + state.ply);
  }
  await waitFor(page, () => document.querySelectorAll("#lines li").length > 0, "lines for the earlier position");
  const scores = await page.$$eval("#lines li .score", (items) => items.map((item) => item.textContent));
  const side = (await pageState(page)).fen.split(" ")[1];
  const values = scores.map((s) => (s.startsWith("#") ? (s.includes("-") ? -1e5 : 1e5) : Number(s) * 100) * (side === "w" ? 1 : -1));
  check(values.every((v, i) => i === 0 || values[i - 1] >= v), "lines not sorted best first: " + scores);
  check(await page.$("#board .arrow"), "no arrow for the best move");
  const firstMoves = new Set((await shownLines(page)).map((sans) => sans[0]));
  const arrows = await page.$$("#board .arrow");
  check(arrows.length === firstMoves.size, `${arrows.length} arrows for ${firstMoves.size} different first moves`);
  check(await page.$("#board .arrow-info"), "the best line's arrow is not the strong one");
  const odds = /White (\d+)% · draw (\d+)% · Black (\d+)%/.exec(await text(page, "#search-summary"));
  if (odds) check(Number(odds[1]) + Number(odds[2]) + Number(odds[3]) === 100, "odds do not add to 100: " + odds[0]);
  // A different move at an earlier point starts a variation; the game stays.
  const before = await pageState(page);
  const legal = new Chess(before.fen).moves({ verbose: true });
  const played = before.path.length / 2;
  const next = (await page.evaluate(() => {
    const { node } = window.quendrelPage;
    return node().children[0].uci;
  }));
  const other = legal.find((m) => m.from + m.to !== next && !m.promotion);
  await playClicks(page, other.from + other.to);
  await waitFor(page, (n) => window.quendrelPage.ctrl.path.length / 2 === n + 1, "the variation move", played);
  const mainline = await page.evaluate(() => {
    const { ctrl, T } = window.quendrelPage;
    return T.mainlinePath(ctrl.tree).length / 2;
  });
  check(mainline === 16, "the game lost moves: its main line has " + mainline + " plies");
  check(await page.$("#moves .variations button.move.current"), "the variation is not in the move list");
  // A move of a line under the pointer shows its position; away, the board's own.
  await page.click("#stop");
  await waitFor(page, () => document.querySelectorAll("#lines li .pv-move").length >= 2, "a line to preview");
  const shownFen = (await pageState(page)).fen;
  const [firstSan, secondSan] = await page.$$eval("#lines li:first-child .pv-move", (buttons) => buttons.slice(0, 2).map((b) => b.textContent));
  const previewed = new Chess(shownFen);
  previewed.move(firstSan);
  previewed.move(secondSan);
  await (await page.$$("#lines li:first-child .pv-move"))[1].hover();
  await boardShows(page, previewed.fen());
  check((await pageState(page)).fen === shownFen, "a preview changed the position");
  await page.mouse.move(5, 5);
  await boardShows(page, shownFen);
  await page.click("#analyse");
  // A click on a move of an engine line plays the line to there.
  await waitFor(page, () => document.querySelectorAll("#lines li .pv-move").length >= 2, "a line of two moves");
  // (In one step inside the page: the lines are redrawn as the engine reports.)
  const target = await page.evaluate(() => {
    const button = document.querySelectorAll("#lines li:first-child .pv-move")[1];
    button.click();
    return button.textContent;
  });
  const afterClick = await pageState(page);
  check(afterClick.moves.at(-1).san === target, "clicking " + target + " in a line did not go there");
  await page.click("#stop");
  await shot(page, "analyse-variation");
  // Kept across a reload.
  const pathBefore = afterClick.path;
  await page.evaluate(() => window.dispatchEvent(new Event("pagehide")));
  await page.reload({ waitUntil: "load" });
  await engineReady(page);
  const reloaded = await pageState(page);
  check(reloaded.path === pathBefore, "the game or its variation did not survive a reload");
  check(await page.$("#moves .variations"), "no variation after the reload");
});

await step("PGN: headers, variations and comments survive an export and an import", async () => {
  const pgn = [
    '[Event "Club championship"]', '[White "Ann"]', '[Black "Bob"]', '[Result "1-0"]', "",
    "1. e4 {the king's pawn} e5 (1... c5 2. Nf3 (2. c3) d6) 2. Nf3 Nc6 3. Bb5 $1 a6 1-0",
  ].join("\n");
  await importOnPage(page, pgn);
  const exported = await page.evaluate(() => window.quendrelPage.currentPgn());
  for (const part of ['[White "Ann"]', "(1... c5 2. Nf3 (2. c3) 2... d6)", "{ the king's pawn }", "3. Bb5 $1 a6 1-0"]) {
    check(exported.replace(/\s+/g, " ").includes(part), "export lacks " + part + ":\n" + exported);
  }
  await importOnPage(page, exported);
  const again = await page.evaluate(() => window.quendrelPage.currentPgn());
  check(again === exported, "a second round trip changed the PGN:\n" + exported + "\n---\n" + again);
  // The same game from a file.
  const file = path.join(os.tmpdir(), "quendrel-test-game.pgn");
  fs.writeFileSync(file, pgn.replace('"Ann"', '"Ann from a file"'));
  await (await page.$("#pgn-file")).uploadFile(file);
  await waitFor(page, () => window.quendrelPage.ctrl.headers.White === "Ann from a file", "the game from the file");
  fs.rmSync(file);
  await importOnPage(page, "1. e4 e5 2. Ke3 Nc6");
  check(/2\. Ke3 is not a legal move/.test(await text(page, "#pgn-note")), "no message for an illegal PGN move");
  check(!/game loaded/.test(await text(page, "#pgn-note")), "the old note stays beside the new one");
});

await step("game review: the blunder of a short game is marked, with the better move and a summary", async () => {
  await importOnPage(page, "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0");
  await page.select("#review-depth", "depth 8");
  await page.click("#review");
  await waitFor(page, () => document.getElementById("review-progress").textContent === "review done", "the review");
  const marked = await page.$$eval("#moves button.move.blunder", (buttons) => buttons.map((b) => b.textContent));
  check(marked.includes("Nf6??"), "3... Nf6 not marked a blunder: " + marked);
  const review = await page.evaluate(() => {
    const { ctrl, T } = window.quendrelPage;
    return T.nodeList(ctrl.tree, T.mainlinePath(ctrl.tree))[6].review;
  });
  check(review.better && review.better !== "Nf6", "no better move for Nf6: " + JSON.stringify(review));
  const blacks = await page.$eval('#review-summary tr[data-side="b"]', (row) => [...row.cells].map((c) => c.textContent));
  check(Number(blacks[4]) >= 1, "Black's summary has no blunder: " + blacks);
  check(/^\d+(\.\d)?%$/.test(blacks[1]), "Black's summary has no accuracy: " + blacks);
  const exported = await page.evaluate(() => window.quendrelPage.currentPgn());
  check(/Nf6 \$4 \{ \[%eval #?[-\d.]+\] Blunder\./.test(exported.replace(/\s+/g, " ")), "the export lacks the review: " + exported);
  // The graph tells the value under the pointer.
  const box = await (await page.$("#graph")).boundingBox();
  await page.mouse.move(box.x + box.width - 10, box.y + box.height / 2);
  check(/4\. Qxf7#/.test(await text(page, "#graph-tip")), "no hover value on the graph: " + (await text(page, "#graph-tip")));
  await shot(page, "review");
});

await step("review: a marked move shows its better move; the export re-imported shows its marks and summary", async () => {
  // The game reviewed by the step before is on the page.
  const summaryBefore = await page.$$eval("#review-summary tbody tr", (rows) => rows.map((r) => r.textContent));
  await page.evaluate(() => {
    const button = [...document.querySelectorAll("#moves button.move")].find((b) => b.textContent === "Nf6??");
    button.click();
  });
  await waitFor(page, () => /was best/.test(document.getElementById("move-review").textContent), "the better move");
  check(await page.$("#board .arrow-success"), "no arrow for the better move");
  const exported = await page.evaluate(() => window.quendrelPage.currentPgn());
  await importOnPage(page, "1. e4 *");
  check(await page.$eval("#review-summary", (t) => t.hidden), "a summary for an unreviewed game");
  await importOnPage(page, exported);
  const marked = await page.$$eval("#moves button.move.blunder", (buttons) => buttons.map((b) => b.textContent));
  check(marked.includes("Nf6??"), "the re-imported export shows no mark: " + marked);
  check(!(await page.$eval("#review-summary", (t) => t.hidden)), "the re-imported export shows no summary");
  const summaryAfter = await page.$$eval("#review-summary tbody tr", (rows) => rows.map((r) => r.textContent));
  check(JSON.stringify(summaryAfter) === JSON.stringify(summaryBefore), "the summary differs: " + summaryBefore + " / " + summaryAfter);
  const evaluated = await page.evaluate(() => {
    const { ctrl, T } = window.quendrelPage;
    return T.nodeList(ctrl.tree, T.mainlinePath(ctrl.tree)).filter((n) => n.pgnEval).length;
  });
  check(evaluated >= 6, "the graph has " + evaluated + " evaluated positions");
  check(!/review done/.test(await text(page, "#review-progress")), "\"review done\" stays beside a new game");
});

await step("review: engines side by side, stopped half way; nothing writes after the stop, analysis goes on", async () => {
  await importOnPage(page, fs.readFileSync(path.join(root, "web", "tools", "games", "kasparov-topalov-1999.pgn"), "utf8"));
  await page.select("#review-depth", "movetime 1000");
  await page.click("#review");
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  await waitFor(page, () => /^reviewing: [1-9]\d* of 88 positions/.test(document.getElementById("review-progress").textContent),
    "a position reviewed");
  const progress = await text(page, "#review-progress");
  const engines = Math.min(8, cores);
  check(engines === 1 ? !/engines/.test(progress) : progress.endsWith(` · ${engines} engines`), "the progress: " + progress);
  await page.click("#review");
  check((await text(page, "#review-progress")) === "review stopped", "no stop message: " + (await text(page, "#review-progress")));
  check((await text(page, "#review")) === "Review game", "the button still says " + (await text(page, "#review")));
  const evaluated = () => page.evaluate(() => {
    const { ctrl, T } = window.quendrelPage;
    return JSON.stringify(T.nodeList(ctrl.tree, T.mainlinePath(ctrl.tree)).map((n) => n.eval && n.eval.nodes));
  });
  const before = await evaluated();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  check((await evaluated()) === before, "an engine went on writing after the stop");
  check((await pageState(page)).mode === "board", "the page is still reviewing");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#lines li").length > 0, "analysis after the stopped review");
  await page.click("#stop");
});

await step("PGN: comments and glyphs shown and edited; headers and result; two games offer both", async () => {
  const pgn = [
    '[Event "Casual"]', '[White "Anderssen"]', '[Black "Dufresne"]', '[Result "1-0"]', '[Termination "Normal"]', "",
    "1. e4 e5 2. Nf3 { The king's knight. } Nc6 $6 3. Bc4 $1 Bc5 !? 4. b4 $3 { The Evans gambit. } 1-0",
  ].join("\n");
  await importOnPage(page, pgn);
  const comments = await page.$$eval("#moves .comment", (cs) => cs.map((c) => c.textContent));
  check(comments.includes("The king's knight.") && comments.includes("The Evans gambit."), "comments not shown: " + comments);
  const moves = await page.$$eval("#moves button.move", (bs) => bs.map((b) => b.textContent));
  for (const glyph of ["Nc6?!", "Bc4!", "Bc5!?", "b4!!"]) check(moves.includes(glyph), "no " + glyph + ": " + moves);
  check(/Anderssen – Dufresne/.test(await text(page, "#game-info")), "no players: " + (await text(page, "#game-info")));
  check(/Black resigned/.test(await text(page, "#status-line")), "the result by resignation: " + (await text(page, "#status-line")));
  // A comment typed and a glyph chosen for 3. Bc4.
  await page.evaluate(() => [...document.querySelectorAll("#moves button.move")].find((b) => b.textContent === "Bc4!").click());
  await page.$eval("#comment", (area) => { area.value = "Aims at f7."; area.dispatchEvent(new Event("change")); });
  await page.select("#glyph", "16");
  const edited = await page.evaluate(() => window.quendrelPage.currentPgn());
  check(/Bc4 \$1 \$16 \{ Aims at f7\. \}/.test(edited.replace(/\s+/g, " ")), "the edit is not in the export: " + edited);
  check((await page.$$eval("#moves .comment", (cs) => cs.map((c) => c.textContent))).includes("Aims at f7."), "the comment typed is not shown");
  // Two games: both offered, the second loaded on request.
  await importOnPage(page, pgn + "\n\n" + '[White "Morphy"]\n[Black "Duke"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 d6 1-0\n');
  const offered = await page.$$eval("#pgn-games option", (os) => os.map((o) => o.textContent));
  check(offered.length === 2 && /Anderssen/.test(offered[0]) && /Morphy/.test(offered[1]), "the games offered: " + offered);
  check(!(await page.$eval("#pgn-games", (e) => e.hidden)), "the list of games is hidden");
  await page.select("#pgn-games", "1");
  await waitFor(page, () => window.quendrelPage.ctrl.headers.White === "Morphy", "the second game");
  check(/game 2 of 2/.test(await text(page, "#pgn-note")), "the note: " + (await text(page, "#pgn-note")));
});

await step("Chess960: castling both ways by the king onto its rook, a start position from the list, the engine told", async () => {
  const fen = "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/RK3R2 w FAgb - 0 1";
  await loadFenOnPage(page, fen);
  await waitFor(page, () => window.quendrelPage.ctrl.tree.chess960 === true, "the Chess960 position");
  await playClicks(page, "b1f1");
  await waitFor(page, () => window.quendrelPage.node().san === "O-O", "White's O-O");
  await boardShows(page, "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b gb - 1 1");
  await playClicks(page, "f8b8");
  await waitFor(page, () => window.quendrelPage.node().san === "O-O-O", "Black's O-O-O");
  await boardShows(page, "2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2");
  await page.click("#analyse");
  await waitFor(page, () => document.querySelectorAll("#lines li").length > 0, "lines in Chess960");
  const log = (await pageState(page)).log;
  check(log.includes(">> setoption name UCI_Chess960 value true"), "the engine was not told UCI_Chess960");
  check(log.some((line) => /^>> position fen .* moves b1f1 f8b8$/.test(line)), "castling not sent as the king taking its rook");
  check(linesFit("2kr2r1/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2", await shownLines(page)), "the lines do not fit");
  await page.click("#stop");
  await page.select("#start-960", "0");
  await waitFor(page, () => /^bbqnnrkr\//.test(window.quendrelPage.node().fen), "Chess960 start position 0");
  await boardShows(page, "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1");
  await shot(page, "chess960");
  await loadFenOnPage(page, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
  await waitFor(page, () => window.quendrelPage.ctrl.tree.chess960 === false, "the standard start again");
});

await step("finished positions: said on the page, never sent to the engine, no null move shown", async () => {
  const cases = [
    ["7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", /stalemate/],
    ["6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", /Black wins by checkmate/],
    ["8/8/4k3/8/8/3NK3/8/8 w - - 0 1", /neither side can mate/],
    ["4k3/8/8/8/8/8/8/R3K3 w Q - 100 80", /fifty-move/],
  ];
  await page.click("#analyse");
  for (const [fen, expected] of cases) {
    await loadFenOnPage(page, fen);
    await positionLoaded(page, fen);
    const logBefore = (await pageState(page)).log.length;
    await page.click("#analyse").catch(() => {});
    await pause(300);
    const status = await text(page, "#status-line");
    check(expected.test(status), fen + ": the page says " + status);
    const sent = (await pageState(page)).log.slice(logBefore);
    check(!sent.some((line) => line.startsWith(">> go")), fen + ": the page asked the engine: " + sent);
    const shown = await page.$$eval("#status-line, #lines, #analyse-note, #moves", (es) => es.map((e) => e.textContent).join(" "));
    check(!/a1a1|0000|\(none\)/.test(shown), fen + ": a null move is shown: " + shown);
    check((await page.$$("#lines li")).length === 0, fen + ": lines are shown");
  }
  // Threefold repetition, reached by moves.
  await importOnPage(page, "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 Ng8");
  check(/repetition/.test(await text(page, "#status-line")), "threefold repetition not recognised");
  await page.click("#stop").catch(() => {});
});

await step("FEN: completed, tidied, or refused in chess terms", async () => {
  const cases = [
    ["4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", /castling KQkq dropped/],
    ["r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", /move counters/],
    ["4k3/8/8/8/8/PPP5/PPPPPPPP/4K3 w - - 0 1", null, /White has 11 pawns/],
    ["4k3/8/8/8/8/8/8/P3K3 w - - 0 1", null, /pawn stands on the 1st rank/],
    ["4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1", null, /Black is in check with White to move/],
    ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", null, /seven ranks|7 ranks/],
  ];
  for (const [input, loaded, message] of cases) {
    const before = (await pageState(page)).fen;
    await loadFenOnPage(page, input);
    if (loaded) {
      await positionLoaded(page, loaded);
      check(message.test(await text(page, "#fen-note")), input + ": note " + (await text(page, "#fen-note")));
    } else {
      await waitFor(page, () => document.getElementById("fen-note").dataset.kind === "problem", "the refusal of " + input);
      const said = await text(page, "#fen-note");
      check(!/^Loaded/.test(said), input + ": an old note stays: " + said);
      check(message.test(said), input + ": " + said);
      check((await pageState(page)).fen === before, input + ": the position changed");
    }
  }
});

await step("promotion by clicks: the choices cover the pawn's own file; the knight chosen is played", async () => {
  const fen = "8/P6k/8/8/8/8/8/K7 w - - 0 1";
  await loadFenOnPage(page, fen);
  await positionLoaded(page, fen);
  await playClicks(page, "a7a8");
  await waitFor(page, () => document.querySelector("#board .promotion-dialog"), "the promotion dialog");
  const [dialog, square] = await page.evaluate(() =>
    [".promotion-dialog", 'rect[data-square="a8"]'].map((selector) => {
      const box = document.querySelector("#board " + selector).getBoundingClientRect();
      return { x: Math.round(box.x), y: Math.round(box.y) };
    }),
  );
  check(dialog.x === square.x && dialog.y === square.y, "the dialog at " + JSON.stringify(dialog) + ", a8 at " + JSON.stringify(square));
  const knight = await (await page.$('#board rect.promotion-dialog-button[data-piece="wn"]')).boundingBox();
  await page.mouse.click(knight.x + knight.width / 2, knight.y + knight.height / 2);
  await waitFor(page, () => window.quendrelPage.node().san === "a8=N", "a8=N played");
});

await step("phone, 390×844: big touch targets; board, bar and lines on screen; the moves just below", async () => {
  const phone = await browser.newPage();
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  await phone.goto(url, { waitUntil: "load" });
  await engineReady(phone);
  await phone.click('[data-mode-tab="analyse"]');
  // The stored game is the last one of the big page: a short game instead,
  // shown from the top of the page.
  await importOnPage(phone, "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6");
  await phone.evaluate(() => window.scrollTo(0, 0));
  await phone.click("#analyse");
  await waitFor(phone, () => document.querySelectorAll("#lines li").length > 0, "lines on the phone");
  const boxes = await phone.evaluate(() => {
    const box = (e) => e.getBoundingClientRect();
    const small = [...document.querySelectorAll("button, select")]
      .filter((e) => e.offsetParent !== null && !e.closest("details:not([open])"))
      .filter((e) => box(e).height < 44)
      .map((e) => e.id || e.className || e.textContent);
    const coordinates = Math.min(...[...document.querySelectorAll("#board .coordinate")].map((e) => parseFloat(getComputedStyle(e).fontSize)));
    return { small, coordinates, board: box(document.getElementById("board")).bottom, bar: box(document.getElementById("eval-bar")).bottom,
      lines: box(document.getElementById("lines")).bottom, moves: box(document.getElementById("moves")).top };
  });
  check(boxes.small.length === 0, "touch targets under 44 px: " + boxes.small.join(", "));
  check(boxes.coordinates >= 12, "board coordinates of " + boxes.coordinates + " px");
  check(Math.max(boxes.board, boxes.bar, boxes.lines) <= 844, "board, bar or lines below the fold: " + JSON.stringify(boxes));
  check(boxes.moves <= 844 && boxes.moves >= boxes.lines, "the move list is not just below the lines: " + JSON.stringify(boxes));
  await phone.screenshot({ path: path.join(options.shots, "phone.png") });
  await phone.click("#stop");
  await phone.close();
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
    ["setoption name Threads value 4", null],
    ["go depth 8", "^bestmove "],
    ["setoption name Threads value 4096", "^info string "],
    ["isready", "^readyok$"],
    ["quit", "^EXIT 0$"],
  ]);
  check(!error, error + " | " + (lines || []).join(" | "));
  const [uci, , readyDuringSearch, stopped, badFen, , keptPosition, hugeHash, , afterResize, , threaded, tooMany] = results;
  // The name's last word is the build's processor.
  check(uci.since.some((line) => /^id name .* wasm$/.test(line)), "no id name ending in wasm");
  check(uci.since.some((line) => line.startsWith("option name Hash ")), "no Hash option");
  check(!readyDuringSearch.since.some((line) => line.startsWith("bestmove")), "readyok came only after the search ended");
  check(legalIn(new Chess().fen(), stopped.line.split(" ")[1]), "bestmove after stop illegal: " + stopped.line);
  check(/invalid fen|unchanged/.test(badFen.line), "bad FEN not refused: " + badFen.line);
  check(legalIn(new Chess().fen(), keptPosition.line.split(" ")[1]), "position not kept after a bad FEN: " + keptPosition.line);
  check(/could not be allocated/.test(hugeHash.line), "a Hash beyond the browser's memory not refused: " + hugeHash.line);
  check(!afterResize.since.some((line) => line.startsWith("info string")), "Hash 16 refused: " + afterResize.since);
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  check(cores < 4 || !threaded.since.some((line) => line.startsWith("info string")), "4 threads refused: " + threaded.since);
  check(legalIn(new Chess().fen(), threaded.line.split(" ")[1]), "bestmove with 4 threads illegal: " + threaded.line);
  check(/clamped/.test(tooMany.line), "Threads beyond the browser's cores not clamped: " + tooMany.line);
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

// ---- hosting: a server that sends no isolation headers, then none at all ----

await step("a server without isolation headers: the service worker isolates the page; then offline", async () => {
  const plain = await startServer(options.site, ["--no-isolation"]);
  const context = await browser.createBrowserContext();
  const other = await context.newPage();
  await other.setViewport({ width: 1200, height: 860 });
  try {
    await other.goto(plain.url, { waitUntil: "load" });
    await waitThroughReloads(other, () => document.body.dataset.engine === "ready" && window.crossOriginIsolated, "the isolated engine");
    await waitFor(other, () => navigator.serviceWorker.controller !== null, "the service worker in control");
    // Every file in the cache before the server goes.
    await waitFor(other, async () => (await (await caches.open((await caches.keys())[0])).keys()).length > 20, "the cache");
    plain.server.kill();
    await new Promise((resolve) => plain.server.once("exit", resolve));
    // A reload as the person makes it (puppeteer's own reload bypasses the
    // service worker, as a forced reload does).
    await Promise.all([other.waitForNavigation({ waitUntil: "load" }), other.evaluate(() => window.location.reload())]);
    await waitFor(other, () => document.body.dataset.engine === "ready" || document.body.dataset.engine === "failed", "the engine offline");
    check((await other.evaluate(() => document.body.dataset.engine)) === "ready", "offline: " + (await text(other, "#problem")));
    // Play, analysis and review, with the server stopped.
    await other.click('[data-mode-tab="play"]');
    await other.click("#new-game");
    await playClicks(other, "e2e4");
    await waitFor(other, () => window.quendrelPage.ctrl.path.length === 4 && window.quendrelPage.ctrl.thinking === null, "an answer offline");
    await other.click('[data-mode-tab="analyse"]');
    await other.click("#analyse");
    await waitFor(other, () => document.querySelectorAll("#lines li").length > 0, "analysis offline");
    await other.click("#stop");
    await other.select("#review-depth", "depth 8");
    await other.click("#review");
    await waitFor(other, () => document.getElementById("review-progress").textContent === "review done", "a review offline");
    await other.screenshot({ path: path.join(options.shots, "offline.png") });
  } finally {
    plain.server.kill();
    await context.close();
  }
});

// ---- failures: each ends in a plain message ----

async function failureMessage(pageUrl, { noServiceWorker = false } = {}) {
  const context = await browser.createBrowserContext();
  const other = await context.newPage();
  if (noServiceWorker) await other.setBypassServiceWorker(true);
  await other.goto(pageUrl, { waitUntil: "load" });
  await waitThroughReloads(other, () => document.body.dataset.engine === "failed" && !document.getElementById("problem").hidden,
    "the failure message");
  const said = await other.$eval("#problem", (e) => e.textContent);
  await context.close();
  return said;
}

async function brokenSite(change, body) {
  const broken = fs.mkdtempSync(path.join(os.tmpdir(), "quendrel-broken-site-"));
  fs.cpSync(options.site, broken, { recursive: true });
  change(broken);
  const brokenServer = await startServer(broken);
  try {
    await body(brokenServer.url);
  } finally {
    brokenServer.server.kill();
    fs.rmSync(broken, { recursive: true, force: true });
  }
}

await step("failure messages: missing or damaged engine, no isolation anywhere, a page opened from disk", async () => {
  const cases = [
    ["quendrel.wasm missing", (dir) => fs.rmSync(path.join(dir, "quendrel.wasm")), /quendrel\.wasm was not found/],
    ["quendrel.wasm damaged", (dir) => fs.writeFileSync(path.join(dir, "quendrel.wasm"), "not WebAssembly"),
      /quendrel\.wasm is damaged/],
    ["quendrel.js missing", (dir) => fs.rmSync(path.join(dir, "quendrel.js")), /quendrel\.js was not found/],
  ];
  for (const [name, change, expected] of cases) {
    await brokenSite(change, async (siteUrl) => {
      const said = await failureMessage(siteUrl);
      check(expected.test(said), name + ": " + said);
      report.push(name + ": " + said);
    });
  }
  // No headers from the server, and no service worker to add them.
  const plain = await startServer(options.site, ["--no-isolation"]);
  try {
    const said = await failureMessage(plain.url, { noServiceWorker: true });
    check(/sends no isolation headers/.test(said) && /HTTPS or from localhost/.test(said) && /README/.test(said), "no isolation: " + said);
  } finally {
    plain.server.kill();
  }
  const said = await failureMessage("file://" + path.resolve(options.site, "index.html"));
  check(/opened from a file on disk/.test(said), "file://: " + said);
});

await browser.close();
server.kill();
for (const line of report) console.log("     " + line);
console.log(failures === 0 ? "browser test passed" : failures + " browser test step(s) failed");
process.exit(failures === 0 ? 0 : 1);
