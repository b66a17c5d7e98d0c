// The UCI client the page and the npm package share, without an engine:
// the parsing of option and info lines, and the queues of searches and
// isready, driven through a stand-in engine that records what it is sent and
// answers as the test tells it.
//
//   node --test web/test/session.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { EngineSession, goCommand } from "../src/session.js";
import { parseInfo, parseOption, positionRefusal } from "../src/uci-info.js";

test("option lines", () => {
  const cases = [
    ["option name Hash type spin default 16 min 1 max 33554432", { name: "Hash", type: "spin", default: 16, min: 1, max: 33554432, vars: [] }],
    ["option name Move Overhead type spin default 0 min 0 max 5000", { name: "Move Overhead", type: "spin", default: 0, min: 0, max: 5000, vars: [] }],
    ["option name UCI_Chess960 type check default false", { name: "UCI_Chess960", type: "check", default: false, vars: [] }],
    ["option name Ponder type check default true", { name: "Ponder", type: "check", default: true, vars: [] }],
    ["option name Clear Hash type button", { name: "Clear Hash", type: "button", vars: [] }],
    ["option name Style type combo default Solid Play var Solid Play var Risky var Normal",
      { name: "Style", type: "combo", default: "Solid Play", vars: ["Solid Play", "Risky", "Normal"] }],
    ["option name SyzygyPath type string default <empty>", { name: "SyzygyPath", type: "string", default: "", vars: [] }],
    ["option name Book File type string default /usr/share/books/main book.bin",
      { name: "Book File", type: "string", default: "/usr/share/books/main book.bin", vars: [] }],
    ["option name Broken", null],
    ["id name Quendrel", null],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseOption(line), expected, line);
});

test("info lines", () => {
  const cases = [
    ["info depth 12 seldepth 18 multipv 1 score cp 34 nodes 120345 nps 1500000 hashfull 12 time 80 pv e2e4 e7e5 g1f3",
      { multipv: 1, depth: 12, seldepth: 18, score: { cp: 34 }, nodes: 120345, nps: 1500000, hashfull: 12, time: 80, pv: ["e2e4", "e7e5", "g1f3"] }],
    ["info depth 9 multipv 3 score cp -20 wdl 100 800 100 nodes 12 pv e8e7",
      { multipv: 3, depth: 9, score: { cp: -20 }, wdl: [100, 800, 100], nodes: 12, pv: ["e8e7"] }],
    ["info depth 20 score cp 55 lowerbound nodes 999 pv d2d4",
      { multipv: 1, depth: 20, score: { cp: 55, bound: "lowerbound" }, nodes: 999, pv: ["d2d4"] }],
    ["info depth 20 score cp -5 upperbound wdl 20 900 80 pv d2d4",
      { multipv: 1, depth: 20, score: { cp: -5, bound: "upperbound" }, wdl: [20, 900, 80], pv: ["d2d4"] }],
    ["info depth 7 score mate 3 pv d8h4", { multipv: 1, depth: 7, score: { mate: 3 }, pv: ["d8h4"] }],
    ["info depth 7 multipv 2 score mate -2 pv e1e2 d8h4", { multipv: 2, depth: 7, score: { mate: -2 }, pv: ["e1e2", "d8h4"] }],
    ["info depth 0 score mate 0", { multipv: 1, depth: 0, score: { mate: 0 }, pv: [] }],
    ["info depth 14 currmove g1f3 currmovenumber 3", { multipv: 1, depth: 14, currmove: "g1f3", currmovenumber: 3, pv: [] }],
    ["info nodes 5000000 nps 2500000 hashfull 300 time 2000", { multipv: 1, nodes: 5000000, nps: 2500000, hashfull: 300, time: 2000, pv: [] }],
    // A damaged line keeps what can be read.
    ["info depth 5 score pv e2e4", { multipv: 1, depth: 5, pv: ["e2e4"] }],
    ["info depth 5 wdl 1 2", { multipv: 1, depth: 5, pv: [] }],
    ["info string Hash 1000000 is clamped to 33554432", null],
    ["bestmove e2e4", null],
  ];
  for (const [line, expected] of cases) assert.deepEqual(parseInfo(line), expected, line);
});

test("refused positions and moves are told from other messages", () => {
  const cases = [
    ["invalid fen (the FEN ends early); position unchanged", true],
    ["the side to move can capture the king; position unchanged", true],
    ["illegal move e2e5 refused; the moves after it are ignored", true],
    ["castling rights that only the Chess960 rules allow are dropped (UCI_Chess960 true keeps them)", false],
    ["only 2 of 4 threads could be started; searching with 2", false],
  ];
  for (const [message, refused] of cases) assert.equal(Boolean(positionRefusal(message)), refused, message);
});

test("limits as a go command; a search without a limit is refused", () => {
  const cases = [
    [{ depth: 12 }, "depth 12"],
    [{ movetime: 999.6 }, "movetime 1000"],
    [{ wtime: 60000, btime: 50000, winc: 1000, binc: 1000 }, "wtime 60000 btime 50000 winc 1000 binc 1000"],
    [{ infinite: true }, "infinite"],
    [{ nodes: 5000, searchmoves: ["e2e4", "d2d4"] }, "nodes 5000 searchmoves e2e4 d2d4"],
    [{}, Error],
    [undefined, Error],
    [{ winc: 1000, binc: 1000, movestogo: 10 }, Error],
    [{ depth: -1 }, Error],
    [{ depth: Number.NaN }, Error],
  ];
  for (const [limits, expected] of cases) {
    if (expected === Error) assert.throws(() => goCommand(limits), /limit/, JSON.stringify(limits));
    else assert.equal(goCommand(limits), expected, JSON.stringify(limits));
  }
});

// A session over a stand-in engine: sent lists every command, say(...)
// makes the engine write lines, held says whether it keeps Node up.
function fixture() {
  const sent = [];
  let handlers;
  const engine = {
    held: null,
    send: (line) => sent.push(line),
    hold: (busy) => (engine.held = busy),
    terminate: () => (engine.terminated = true),
  };
  const session = new EngineSession({
    connect: (given) => {
      handlers = given;
      return engine;
    },
  });
  const say = (...lines) => lines.forEach((line) => handlers.onLine(line));
  say("id name Test Engine", "option name MultiPV type spin default 1 min 1 max 8", "uciok");
  sent.length = 0;
  return { session, sent, say, engine, handlers };
}

// Lets the promise callbacks run.
const settle = () => new Promise((resolve) => setImmediate(resolve));

test("the handshake gives the name and the options", async () => {
  const { session } = fixture();
  assert.equal(await session.started, session);
  assert.equal(session.name, "Test Engine");
  assert.equal(session.option("multipv").max, 8);
});

test("one search at a time: a position is checked before go, and each go gets one bestmove", async () => {
  const { session, sent, say } = fixture();
  const first = session.search({ position: "startpos", go: "depth 5" });
  const second = session.search({ position: "startpos moves e2e4", go: "depth 5" });
  assert.deepEqual(sent, ["position startpos", "isready"], "the second waits for the first");
  say("readyok");
  await settle();
  assert.deepEqual(sent.slice(2), ["go depth 5"]);
  const infos = [];
  say("info depth 5 score cp 20 pv e2e4 e7e5", "bestmove e2e4 ponder e7e5");
  assert.deepEqual(await first, {
    bestmove: "e2e4", ponder: "e7e5", cancelled: false, messages: [],
    lines: [{ multipv: 1, depth: 5, score: { cp: 20 }, pv: ["e2e4", "e7e5"] }],
  });
  assert.deepEqual(sent.slice(3), ["position startpos moves e2e4", "isready"]);
  say("readyok");
  await settle();
  say("bestmove e7e5");
  assert.equal((await second).bestmove, "e7e5");
  // A bestmove nobody waits for (a "go" sent by hand) answers no search.
  const third = session.search({ position: "startpos", go: "depth 1", onInfo: (info) => infos.push(info) });
  say("bestmove a2a3");
  say("readyok");
  await settle();
  say("info depth 1 score cp 5 pv g1f3", "bestmove g1f3");
  assert.equal((await third).bestmove, "g1f3");
  assert.equal(infos.length, 1);
});

test("setoption while a search runs is sent after a stop", async () => {
  const { session, sent, say } = fixture();
  const running = session.search({ position: "startpos", go: "infinite" });
  say("readyok");
  await settle();
  const set = session.setOption("MultiPV", 3);
  assert.deepEqual(sent.slice(-3), ["stop", "setoption name MultiPV value 3", "isready"]);
  say("bestmove d2d4", "readyok");
  assert.equal((await running).bestmove, "d2d4", "the stopped search answers with its move");
  assert.deepEqual(await set, []);
  // With no search running nothing is stopped.
  sent.length = 0;
  session.setOption("MultiPV", 1);
  assert.deepEqual(sent, ["setoption name MultiPV value 1", "isready"]);
  // ucinewgame waits for no search either.
  session.search({ position: "startpos", go: "infinite" });
  say("readyok", "readyok");
  await settle();
  sent.length = 0;
  session.newGame();
  assert.deepEqual(sent, ["stop", "ucinewgame", "isready"]);
});

test("a refused position or move rejects with the engine's words, and go is never sent", async () => {
  for (const refusal of ["invalid fen (the FEN ends early); position unchanged", "illegal move e2e5 refused; the moves after it are ignored"]) {
    const { session, sent, say } = fixture();
    const search = session.search({ position: "fen not a fen", go: "depth 3" });
    const next = session.search({ position: "startpos", go: "depth 3" });
    say("info string " + refusal, "readyok");
    await assert.rejects(search, (error) => error.message.includes(refusal));
    assert.ok(!sent.includes("go depth 3") || sent.indexOf("go depth 3") > sent.lastIndexOf("position startpos"));
    say("readyok");
    await settle();
    say("bestmove e2e4");
    assert.equal((await next).bestmove, "e2e4", "the next search goes on");
  }
});

test("replace cancels the searches before; stop before go still gets an answer", async () => {
  const { session, sent, say } = fixture();
  const old = session.search({ position: "startpos", go: "infinite", onInfo: () => assert.fail("a cancelled search reports") });
  say("readyok");
  await settle();
  const queued = session.search({ position: "startpos moves d2d4", go: "infinite" });
  const latest = session.search({ position: "startpos moves e2e4", go: "depth 4", replace: true });
  assert.equal(sent.at(-1), "stop");
  say("info depth 3 score cp 1 pv a2a3", "bestmove a2a3");
  assert.equal((await old).cancelled, true);
  assert.equal((await queued).cancelled, true);
  assert.ok(!sent.includes("position startpos moves d2d4"), "a cancelled search that never started is not sent");
  assert.equal(sent.at(-2), "position startpos moves e2e4");
  // Stopped while its position is checked: go goes out, then stop at once.
  session.stop();
  say("readyok");
  await settle();
  assert.deepEqual(sent.slice(-2), ["go depth 4", "stop"]);
  say("bestmove e2e4");
  assert.equal((await latest).cancelled, false);
  // Cancelled while its position is checked: no go at all.
  const dropped = session.search({ position: "startpos", go: "infinite" });
  session.stop({ cancel: true });
  say("readyok");
  assert.equal((await dropped).cancelled, true);
  assert.ok(!sent.slice(-3).includes("go infinite"));
});

test("info strings: a search's own, and those an isready collects", async () => {
  const { session, say } = fixture();
  const said = [];
  const search = session.search({ position: "startpos", go: "depth 2", onMessage: (text) => said.push(text) });
  say("readyok");
  await settle();
  const ready = session.sync();
  say("info string only 1 of 4 threads could be started; searching with 1", "readyok", "bestmove e2e4");
  assert.deepEqual(await ready, ["only 1 of 4 threads could be started; searching with 1"]);
  assert.deepEqual((await search).messages, said);
  assert.equal(said.length, 1);
});

test("the engine keeps a Node program up only while it owes an answer", async () => {
  const { session, say, engine } = fixture();
  assert.equal(engine.held, false, "idle after uciok");
  const search = session.search({ position: "startpos", go: "depth 1" });
  assert.equal(engine.held, true);
  say("readyok");
  await settle();
  say("bestmove e2e4");
  await search;
  assert.equal(engine.held, false);
  const quit = session.quit();
  assert.equal(engine.held, true);
  engine.held = null;
});

test("a failure rejects every search and wait, and later calls", async () => {
  const { session, handlers, engine } = fixture();
  const search = session.search({ position: "startpos", go: "infinite" });
  const ready = session.sync();
  handlers.onFailure("The engine stopped: out of memory.");
  await assert.rejects(search, /out of memory/);
  await assert.rejects(ready, /out of memory/);
  await assert.rejects(session.search({ position: "startpos", go: "depth 1" }), /out of memory/);
  assert.equal(engine.terminated, true);
});

test("quit resolves with the exit code; an exit without quit is a failure", async () => {
  const { session, handlers, sent } = fixture();
  const quit = session.quit();
  assert.equal(sent.at(-1), "quit");
  handlers.onExit(0);
  assert.equal(await quit, 0);
  const other = fixture();
  let failure;
  other.session.onFailure = (message) => (failure = message);
  other.handlers.onExit(3);
  assert.match(failure, /exited \(code 3\)/);
});
