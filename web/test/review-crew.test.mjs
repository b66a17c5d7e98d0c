// The review's engines side by side, without an engine: stand-in engines
// that answer by themselves, each score standing for what the engine's table
// holds (the positions it searched since its last ucinewgame), so that a run
// searched with the wrong history shows in the results.
//
// The modules are those of the built site (whose vendor folder they
// import from), given by QUENDREL_SITE or build-web/site.
//
//   QUENDREL_SITE=build-web/site node --test web/test/review-crew.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.QUENDREL_SITE || path.resolve(here, "..", "..", "build-web", "site");
const load = (name) => import(pathToFileURL(path.join(site, name)).href);
const { EngineSession } = await load("session.js");
const { Conductor } = await load("conductor.js");
const { ReviewCrew, reviewEngineCount } = await load("review-crew.js");
const { reviewRuns } = await load("review.js");
const T = await load("tree.js");

const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const Options = ["MultiPV type spin default 1 min 1 max 8", "Threads type spin default 1 min 1 max 1",
  "Hash type spin default 16 min 1 max 1024", "UCI_Chess960 type check default false",
  "UCI_LimitStrength type check default false"];

// A connect function for EngineSession: an engine that answers after
// delay() ms, and fails (as a crashed worker does) on its failAt-th go.
function standIn(log, { delay = () => 0, failAt = Infinity } = {}) {
  return (handlers) => {
    const engine = { sent: [], history: [], position: "", goes: 0, timer: null };
    const later = (ms, f) => setTimeout(f, ms);
    const answer = () => {
      // The score: a digest of the searches since the last ucinewgame.
      engine.history.push(engine.position);
      const cp = [...engine.history.join("|")].reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 997, 7);
      handlers.onLine(`info depth 1 score cp ${cp} nodes 1 pv e2e4`);
      handlers.onLine("bestmove e2e4");
      engine.timer = null;
    };
    engine.send = (line) => {
      engine.sent.push(line);
      const [word] = line.split(" ");
      if (word === "uci") later(0, () => [...Options.map((o) => "option name " + o), "uciok"].forEach(handlers.onLine));
      else if (word === "isready") later(0, () => handlers.onLine("readyok"));
      else if (word === "ucinewgame") engine.history = [];
      else if (word === "position") engine.position = line;
      else if (word === "go") {
        if (++engine.goes === failAt) later(0, () => handlers.onFailure("the engine worker failed: out of memory"));
        else engine.timer = later(delay(), answer);
      } else if (word === "stop" && engine.timer) {
        clearTimeout(engine.timer);
        answer();
      } else if (word === "quit") later(0, () => handlers.onExit(0));
    };
    engine.hold = () => {};
    engine.terminate = () => {
      clearTimeout(engine.timer);
      engine.terminated = true;
    };
    log.push(engine);
    return engine;
  };
}

// A game of 15 positions (14 plies, not finished).
function game() {
  const tree = T.createTree(Start);
  let path = "";
  for (const move of ["e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7", "f1e1", "b7b5", "a4b3", "d7d6"]) {
    path = T.addNode(tree, path, move);
  }
  return tree;
}

// Reviews tree with count engines; resolves with the score found for each
// position (by path), the stand-in engines and the crew.
function review(tree, count, { delay, failAt, helperOptions = {}, stopAfter } = {}) {
  const engines = [];
  const main = new EngineSession({ connect: standIn(engines, { delay }) });
  const conductor = new Conductor({ session: () => main });
  return new Promise((resolve, reject) => {
    const scores = {};
    let helpers = 0;
    const crew = new ReviewCrew({
      main: conductor,
      openSession: (handlers) => new EngineSession({ connect: standIn(engines, { delay, failAt: ++helpers === 1 ? failAt : Infinity }), ...handlers }),
      count,
      tree,
      runs: reviewRuns(tree, count),
      go: "depth 1",
      options: { MultiPV: 1 },
      helperOptions,
      onSearch: (path) => delete scores[path],
      onInfo: (path, info) => (scores[path] = info.score.cp),
      onProgress: (searched) => {
        if (stopAfter !== undefined && searched >= stopAfter) {
          crew.stop();
          setTimeout(() => resolve({ scores, engines, crew }), 20);
        }
      },
      onFinished: () => resolve({ scores, engines, crew }),
      onRefused: reject,
    });
    main.started.then(() => crew.start());
  });
}

const jitter = () => Math.floor(Math.random() * 4);

test("engine count: the cores offered, at most 8, at most one a position", () => {
  const cases = [[4, 87, 4], [16, 87, 8], [undefined, 87, 1], [0, 87, 1], [3.7, 87, 3], [8, 2, 2], [8, 0, 1]];
  for (const [cores, positions, expected] of cases) assert.equal(reviewEngineCount(cores, positions), expected, `${cores} ${positions}`);
});

test("every position searched once for the results, the same whichever engine finishes first", async () => {
  const tree = game();
  const reference = (await review(tree, 3)).scores;
  assert.equal(Object.keys(reference).length, 15);
  for (let i = 0; i < 3; ++i) {
    const { scores, engines } = await review(tree, 3, { delay: jitter });
    assert.deepEqual(scores, reference);
    // Each engine started each of its runs from cleared tables.
    for (const engine of engines) {
      const goes = engine.sent.filter((line) => line.startsWith("go")).length;
      assert.ok(goes === 0 || engine.sent.includes("ucinewgame"), "an engine searched without a ucinewgame");
    }
  }
  // Each run sees what the same run sees on its own: one engine alone walks
  // the whole game, and gives different knowledge to the positions.
  assert.notDeepEqual((await review(tree, 1)).scores, reference);
});

test("the helpers get the options the page's engine was given before; all end with the review", async () => {
  const { engines } = await review(game(), 3, { helperOptions: { Hash: 64 } });
  const [main, ...helpers] = engines;
  assert.equal(helpers.length, 2);
  assert.ok(!main.sent.includes("setoption name Hash value 64"));
  for (const helper of helpers) {
    assert.ok(helper.sent.includes("setoption name Hash value 64"), helper.sent.join(", "));
    assert.equal(helper.sent.at(-1), "quit");
  }
  assert.notEqual(main.sent.at(-1), "quit", "the page's engine stays");
});

test("a helper that fails hands its run back: the results are the same", async () => {
  const tree = game();
  const reference = (await review(tree, 3)).scores;
  const { scores, engines } = await review(tree, 3, { failAt: 2, delay: jitter });
  assert.equal(engines[1].terminated, true);
  assert.deepEqual(scores, reference);
});

test("stop ends every search and the helpers; nothing is reported after it", async () => {
  const { scores, engines, crew } = await review(game(), 3, { delay: () => 5, stopAfter: 2 });
  const known = Object.keys(scores).length;
  await new Promise((resolve) => setTimeout(resolve, 50));
  assert.equal(Object.keys(scores).length, known);
  assert.ok(crew.searched < 15);
  for (const helper of engines.slice(1)) assert.equal(helper.sent.at(-1), "quit");
});
