// The page's controller. It owns the game tree, the current path and the
// mode; every change goes through it, and redraw() then draws each view from
// the tree and that path. Engine output is stored on the node whose position
// was sent (through the tree's setEval), so a view can only ever show the
// lines of the position on the board. What is sent to the engine, and when,
// is conductor.js's; the views are page-views.js (over views.js and
// eval-graph.js), the controls controls.js.
import { Chessboard, COLOR } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Markers } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { Arrows } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js";
import { PromotionDialog } from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { missingFeature } from "./engine.js";
import { EngineSession } from "./session.js";
import { Conductor } from "./conductor.js";
import { EvalGraph } from "./eval-graph.js";
import { GameClock, clockTag } from "./clock.js";
import * as T from "./tree.js";
import * as R from "./rules.js";
import { withInfo, bestMoveKind, winningChances, lineMoves, scoreText } from "./evaluation.js";
import { checkFen } from "./fen.js";
import { exportPgn, importPgn, listGames } from "./pgn.js";
import { reviewMarks, reviewPositions, reviewRuns, summarise } from "./review.js";
import { ReviewCrew, reviewEngineCount } from "./review-crew.js";
import { acceptsDraw, naturalDelayMs, clocksAt } from "./game.js";
import { saveState, loadState } from "./storage.js";
import { createViews } from "./page-views.js";
import { createControls } from "./controls.js";

window.quendrelPageStarted = true;

const ClockTickMs = 100;
const LogLines = 300;
const SaveDelayMs = 500;
// Time controls offered in Play: a fixed time per move, or a clock with an
// increment (minutes + seconds).
const TimeControls = {
  "move-1": { label: "1 second a move", moveMs: 1000 },
  "move-3": { label: "3 seconds a move", moveMs: 3000 },
  "move-10": { label: "10 seconds a move", moveMs: 10000 },
  "clock-1-0": { label: "clock 1 min", baseMs: 60000, incMs: 0 },
  "clock-3-2": { label: "clock 3 min + 2 s", baseMs: 180000, incMs: 2000 },
  "clock-10-5": { label: "clock 10 min + 5 s", baseMs: 600000, incMs: 5000 },
};

// The board package draws its promotion choices from the centre of the
// promotion square, half a square off its file; this one covers the file
// itself, from the promotion square towards the middle of the board.
class AlignedPromotionDialog extends PromotionDialog {
  redrawDialog() {
    const view = this.chessboard.view;
    const squareToPoint = view.squareToPoint;
    view.squareToPoint = (square) => {
      const point = squareToPoint.call(view, square);
      const rank = Number(square[1]);
      const fromBottom = this.chessboard.getOrientation() === COLOR.white ? rank < 5 : rank >= 5;
      return { x: point.x - view.squareWidth / 2, y: point.y - view.squareHeight / 2 + (fromBottom ? view.squareHeight : 0) };
    };
    try {
      super.redrawDialog();
    } finally {
      view.squareToPoint = squareToPoint;
    }
  }
}

const $ = (id) => document.getElementById(id);

// ---- the state the controller owns ----

// The mode, one at a time:
//   board      Analyse without the engine
//   analysing  Analyse, the engine following the position shown
//   playing    a game against the engine, not finished
//   over       a game against the engine that has ended (Play tab)
//   reviewing  the engines judging every position of the main line
const Modes = ["board", "analysing", "playing", "over", "reviewing"];
const tabOf = (mode) => (mode === "playing" || mode === "over" ? "play" : "analyse");

const ctrl = {
  tree: T.createTree(R.StartFen),
  path: "",
  headers: {},
  mode: "board",
  settings: { colour: "w", control: "move-1", multiPv: 3, level: "full", reviewGo: "depth 12", orientation: "w", showThinking: false },
  // Play: the game's last position, where it was started, the moves made in
  // it (a takeback removes only these), its result when it ended other than
  // on the board ({ result, termination }), and while the engine searches,
  // the path it searches and when it started.
  game: { path: "", start: "", made: [], end: null },
  thinking: null,
  clock: new GameClock(),
  review: null, // { returnTo, crew } while reviewing (review-crew.js)
  lastBench: null,
  uciokMs: null,
  uciokSinceNavigationMs: null,
  log: [],
};

let session = null;
let board = null;
let graph = null;
let views = null;
let controls = null;
let saveTimer = null;
const conductor = new Conductor({ session: () => session, onMessage: (text) => say("engine", "The engine says: " + text, "problem") });

const node = () => T.nodeAtPath(ctrl.tree, ctrl.path);
const sideToMove = (n = node()) => n.fen.split(" ")[1];
const gameNode = () => T.nodeAtPath(ctrl.tree, ctrl.game.path);
const inGame = () => ctrl.mode === "playing" || ctrl.mode === "over";

function setMode(mode) {
  if (!Modes.includes(mode)) throw new Error("no mode " + mode);
  ctrl.mode = mode;
}

// ---- messages: one status area per panel; a new message replaces the old ----

const StatusAreas = { engine: "problem", play: "play-note", analyse: "analyse-note", review: "review-progress", pgn: "pgn-note",
  fen: "fen-note" };

function say(area, text, kind = "note") {
  const box = $(StatusAreas[area]);
  box.textContent = text || "";
  box.dataset.kind = kind;
  if (area === "engine") box.hidden = !text;
}

function setStatus(text, kind) {
  $("engine-status").textContent = text;
  document.body.dataset.engine = kind;
}

function logTraffic(line) {
  ctrl.log.push(line);
  if (ctrl.log.length > LogLines) ctrl.log.splice(0, ctrl.log.length - LogLines);
  if ($("engine-box").open) $("engine-log").textContent = ctrl.log.join("\n");
}

// ---- changes: each ends in redraw() and think() ----

function jump(path) {
  const valid = T.validPath(ctrl.tree, path);
  if (valid === ctrl.path) return;
  ctrl.path = valid;
  changed();
}

function changed() {
  redraw();
  think();
  scheduleSave();
}

// The person plays move in the position shown.
function personMoves(move) {
  if (ctrl.mode === "playing" && !ctrl.clock.charge(ctrl.settings.colour)) {
    lostOnTime(ctrl.settings.colour);
    return;
  }
  const path = T.addNode(ctrl.tree, ctrl.path, move);
  if (path === null) return;
  if (ctrl.mode === "playing") {
    gameMoveMade(path, ctrl.settings.colour);
  }
  ctrl.path = path;
  changed();
}

// A move of the game was added at path by side: its clock is noted on it.
function gameMoveMade(path, side) {
  if (ctrl.clock.enabled) T.setClock(ctrl.tree, path, clockTag(ctrl.clock.left[side]));
  if (!ctrl.game.made.includes(path)) ctrl.game.made.push(path);
  ctrl.game.path = path;
  ctrl.clock.startTurn();
  if (T.gameEnd(ctrl.tree, path)) setMode("over");
}

// Plays the first moves of an engine line into the tree (a variation when
// the tree goes on otherwise) and shows the position after them.
function playLine(pv) {
  let path = ctrl.path;
  for (const word of pv) {
    const next = T.addNode(ctrl.tree, path, word);
    if (next === null) break;
    path = next;
  }
  jump(path);
}

// ---- the engine ----

// Asks the engine for what the mode needs, and stops what it no longer
// needs. Finished positions are never sent.
function think() {
  if (!conductor.ready || ctrl.mode === "reviewing") return;
  if (ctrl.mode === "analysing") {
    if (T.gameEnd(ctrl.tree, ctrl.path)) {
      conductor.stop();
      return;
    }
    if (conductor.running("analyse", ctrl.path)) return;
    startAnalysis();
  } else if (ctrl.mode === "playing") {
    if (ctrl.thinking || T.gameEnd(ctrl.tree, ctrl.game.path)) return;
    if (sideToMove(gameNode()) !== ctrl.settings.colour) engineMoves();
  } else if (conductor.running("analyse")) {
    conductor.stop();
  }
}

function startAnalysis() {
  const path = ctrl.path;
  const multiPv = analysisLines();
  say("analyse", "");
  conductor.start("analyse", ctrl.tree, path, "infinite", { MultiPV: multiPv, UCI_LimitStrength: "false", Threads: ctrl.settings.threads }, {
    onInfo: (info) => engineInfo(path, info, multiPv),
    onRefused: (error) => say("analyse", "The engine refused the search: " + error.message, "problem"),
    onBestMove: (word) => {
      const n = T.nodeAtPath(ctrl.tree, path);
      if (!n || path !== ctrl.path) return;
      const kind = bestMoveKind(word, n.fen);
      if (kind === "move") say("analyse", "best: " + lineMoves(n.fen, [word])[0].san);
      else if (kind === "illegal") say("analyse", "The engine answered " + word + ", which is not a legal move here.", "problem");
    },
  });
  renderButtons();
}

function engineInfo(path, info, multiPv) {
  const n = T.nodeAtPath(ctrl.tree, path);
  if (!n || !T.setEval(ctrl.tree, path, withInfo(n, info, multiPv))) return;
  if (path === ctrl.path) redrawEngine();
  if (info.pv.length > 0) redrawGraphSoon();
}

// Engine lines come by the dozen a second, several engines' at once in a
// review; the graph is redrawn at most every GraphRedrawMs for them, so that
// drawing it takes no noticeable share of the cores the engines search on.
const GraphRedrawMs = 100;
let graphRedrawPending = false;
function redrawGraphSoon() {
  if (graphRedrawPending) return;
  graphRedrawPending = true;
  setTimeout(() => {
    graphRedrawPending = false;
    redrawGraph();
  }, GraphRedrawMs);
}

function analysisLines() {
  const option = session && session.option("MultiPV");
  return option ? Math.min(ctrl.settings.multiPv, option.max) : 1;
}

function strength() {
  const limited = ctrl.settings.level !== "full" && session.option("UCI_Elo");
  return limited ? { UCI_LimitStrength: "true", UCI_Elo: ctrl.settings.level } : { UCI_LimitStrength: "false" };
}

function engineMoves() {
  const path = ctrl.game.path;
  const n = T.nodeAtPath(ctrl.tree, path);
  const side = sideToMove(n);
  const control = TimeControls[ctrl.settings.control];
  const go =
    control.moveMs !== undefined
      ? "movetime " + control.moveMs
      : "wtime " + Math.max(1, Math.round(remainingMs("w"))) + " btime " + Math.max(1, Math.round(remainingMs("b"))) +
        " winc " + control.incMs + " binc " + control.incMs;
  // A level answers no sooner than a person would on this clock; the search
  // itself is the same.
  const delay = ctrl.settings.level === "full" ? 0 : naturalDelayMs(control, control.moveMs ?? remainingMs(side));
  const thinking = { path, startedAt: performance.now(), delay };
  ctrl.thinking = thinking;
  conductor.start("play", ctrl.tree, path, go, { MultiPV: 1, ...strength(), Threads: ctrl.settings.threads }, {
    onInfo: (info) => engineInfo(path, info, 1),
    onRefused: (error) => {
      if (ctrl.thinking === thinking) ctrl.thinking = null;
      say("play", "The engine refused the search: " + error.message, "problem");
      redraw();
    },
    onBestMove: (word) => {
      const wait = thinking.startedAt + thinking.delay - performance.now();
      if (wait > 0) setTimeout(() => engineAnswers(thinking, word), wait);
      else engineAnswers(thinking, word);
    },
  });
  redraw();
}

function engineAnswers(thinking, word) {
  if (ctrl.thinking !== thinking) return;
  ctrl.thinking = null;
  const path = thinking.path;
  if (ctrl.mode !== "playing" || ctrl.game.path !== path) return;
  const n = T.nodeAtPath(ctrl.tree, path);
  const side = sideToMove(n);
  if (!ctrl.clock.charge(side)) {
    lostOnTime(side);
    return;
  }
  const kind = bestMoveKind(word, n.fen);
  if (kind !== "move") {
    say("play", kind === "none" ? "The engine found no move to play." : "The engine answered " + word + ", which is not a legal move here.", "problem");
    endGame({ result: "*", termination: "unterminated", text: "Game stopped: the engine gave no legal move" });
    return;
  }
  const next = T.addNode(ctrl.tree, path, word);
  gameMoveMade(next, side);
  // The person may be looking at an earlier position: the board follows the
  // game only when it showed the position the engine answered.
  if (ctrl.path === path) ctrl.path = next;
  changed();
}

function stopEngine() {
  conductor.stop();
  ctrl.thinking = null;
}

// ---- Play ----

function clockRunning() {
  return ctrl.mode === "playing" && ctrl.clock.enabled && !T.gameEnd(ctrl.tree, ctrl.game.path);
}

function remainingMs(side) {
  return ctrl.clock.remaining(side, clockRunning() && sideToMove(gameNode()) === side);
}

// Ends the game other than on the board: { result, termination, text }.
function endGame(end) {
  stopEngine();
  ctrl.game.end = end;
  setMode("over");
  changed();
}

function lostOnTime(side) {
  endGame({ result: side === "w" ? "0-1" : "1-0", termination: "time forfeit" });
}

function resign() {
  if (ctrl.mode !== "playing") return;
  endGame({ result: ctrl.settings.colour === "w" ? "0-1" : "1-0", termination: "normal" });
}

function offerDraw() {
  if (ctrl.mode !== "playing") return;
  const engineSide = ctrl.settings.colour === "w" ? "b" : "w";
  if (acceptsDraw(ctrl.tree, ctrl.game.path, engineSide)) {
    endGame({ result: "1/2-1/2", termination: "normal" });
    say("play", "The engine accepts the draw.");
  } else {
    say("play", "The engine declines the draw: it thinks it stands better.");
  }
}

function startPlay({ fresh }) {
  stopEngine();
  if (fresh) {
    ctrl.tree = T.createTree(R.StartFen);
    const engine = (session && session.name) || "Quendrel";
    const level = ctrl.settings.level === "full" ? engine : engine + " (Elo " + ctrl.settings.level + ")";
    const date = new Date().toISOString().slice(0, 10).replace(/-/g, ".");
    ctrl.headers = ctrl.settings.colour === "w" ? { White: "Player", Black: level, Date: date } : { White: level, Black: "Player", Date: date };
    ctrl.path = "";
  }
  ctrl.game = { path: ctrl.path, start: ctrl.path, made: [], end: null };
  ctrl.clock.reset(TimeControls[ctrl.settings.control]);
  ctrl.settings.orientation = ctrl.settings.colour;
  board.setOrientation(ctrl.settings.colour === "w" ? COLOR.white : COLOR.black);
  setMode(T.gameEnd(ctrl.tree, ctrl.path) ? "over" : "playing");
  say("play", "");
  changed();
}

// Takes back the person's last move and the engine's answer to it; a game
// lost on time, resigned or agreed drawn goes on again from there, with the
// clocks as they stood after the moves that remain.
function takeback() {
  const g = ctrl.game;
  if (!inGame()) return;
  stopEngine();
  let path = g.path;
  const steps = g.end && sideToMove(gameNode()) === ctrl.settings.colour && !T.gameEnd(ctrl.tree, path) ? 0 :
    sideToMove(T.nodeAtPath(ctrl.tree, path)) === ctrl.settings.colour ? 2 : 1;
  for (let i = 0; i < steps && path.length > g.start.length; ++i) {
    const parent = T.parentPath(path);
    if (g.made.includes(path)) {
      T.deleteAt(ctrl.tree, path);
      g.made = g.made.filter((made) => made !== path);
    }
    path = parent;
  }
  g.path = path;
  g.end = null;
  ctrl.path = path;
  if (ctrl.clock.enabled) ctrl.clock.set(clocksAt(ctrl.tree, path, ctrl.clock.baseMs));
  else ctrl.clock.startTurn();
  setMode("playing");
  say("play", "");
  changed();
}

// The game's result when it ended other than on the board, as the PGN's
// Result and Termination.
function gameHeaders() {
  if (!inGame() || !ctrl.game.end) return {};
  return { Result: ctrl.game.end.result, Termination: ctrl.game.end.termination };
}

// ---- drawing: the views' ----

const redraw = () => views.redraw();
const redrawEngine = () => views.redrawEngine();
const redrawGraph = () => views.redrawGraph();
const renderButtons = () => views.renderButtons();

// ---- modes ----

function chooseTab(tab) {
  if (tabOf(ctrl.mode) === tab) return;
  stopEngine();
  stopReview();
  if (tab === "play") {
    // The game goes on from the position shown; moves after it stay in the
    // tree, and a different move starts a variation.
    startPlay({ fresh: false });
    return;
  }
  setMode("board");
  changed();
}

function setAnalysing(on) {
  if (on && ctrl.mode !== "board") return;
  if (!on && ctrl.mode !== "analysing") return;
  if (!on) conductor.stop();
  setMode(on ? "analysing" : "board");
  renderButtons();
  think();
  redrawEngine();
}

// ---- review ----

function startReview() {
  if (ctrl.mode === "reviewing") {
    stopReview();
    changed();
    return;
  }
  const returnTo = ctrl.mode === "over" ? "over" : "board";
  stopEngine();
  const engines = reviewEngineCount(navigator.hardwareConcurrency, reviewPositions(ctrl.tree).length);
  const runs = reviewRuns(ctrl.tree, engines);
  const hash = session.option("Hash");
  const review = { returnTo, crew: null };
  ctrl.review = review;
  setMode("reviewing");
  review.crew = new ReviewCrew({
    main: conductor,
    openSession: (handlers) => new EngineSession({ threads: 1, ...handlers }),
    count: Math.min(engines, runs.length),
    tree: ctrl.tree,
    runs,
    go: ctrl.settings.reviewGo,
    options: { MultiPV: 1, UCI_LimitStrength: "false" },
    // What the page's engine was told outside its searches, for the others.
    helperOptions: { UCI_ShowWDL: "true", ...(hash && ctrl.settings.hash && ctrl.settings.hash !== hash.default ? { Hash: ctrl.settings.hash } : {}) },
    onSearch: (path) => T.setEval(ctrl.tree, path, undefined),
    onInfo: (path, info) => engineInfo(path, info, 1),
    onProgress: () => sayReviewProgress(review),
    onFinished: () => {
      if (ctrl.review === review) finishReview();
    },
    onRefused: (error) => {
      if (ctrl.review !== review) return;
      stopReview();
      say("review", "The engine refused a position of the review: " + error.message, "problem");
      changed();
    },
  });
  review.crew.start();
  if (ctrl.review === review) sayReviewProgress(review);
  renderButtons();
}

function sayReviewProgress(review) {
  if (ctrl.review !== review) return;
  const { crew } = review;
  say("review", `reviewing: ${crew.searched} of ${crew.positions} positions` + (crew.count > 1 ? ` · ${crew.count} engines` : ""));
}

function finishReview() {
  for (const { path, review } of reviewMarks(ctrl.tree)) T.setReview(ctrl.tree, path, review);
  const returnTo = ctrl.review.returnTo;
  ctrl.review = null;
  setMode(returnTo);
  say("review", "review done");
  changed();
}

function stopReview() {
  if (!ctrl.review) return;
  const returnTo = ctrl.review.returnTo;
  ctrl.review.crew.stop();
  ctrl.review = null;
  if (ctrl.mode === "reviewing") setMode(returnTo);
  say("review", "review stopped");
}

// ---- PGN and FEN ----

function currentPgn() {
  const end = T.gameEnd(ctrl.tree, T.mainlinePath(ctrl.tree));
  const headers = { ...ctrl.headers, ...gameHeaders() };
  if (!headers.Result || headers.Result === "*") headers.Result = end ? end.result : "*";
  if (ctrl.tree.chess960) headers.Variant = "Chess960";
  return exportPgn(ctrl.tree, headers);
}

function loadGame(tree, headers, path) {
  stopEngine();
  stopReview();
  ctrl.tree = tree;
  ctrl.headers = headers;
  ctrl.path = path;
  ctrl.game = { path, start: path, made: [], end: null };
  setMode("board");
  ctrl.clock.reset(TimeControls[ctrl.settings.control]);
  say("engine", "");
  say("analyse", "");
  say("review", "");
  changed();
}

let pgnSource = "";
function importPgnText(text, index = 0) {
  try {
    const games = listGames(text);
    const { tree, headers, path } = importPgn(text, index);
    loadGame(tree, headers, path);
    pgnSource = text;
    offerGames(games, index);
    say("pgn", games.length > 1 ? `game ${index + 1} of ${games.length} loaded` : "game loaded");
    say("fen", "");
  } catch (error) {
    say("pgn", "This PGN could not be read: " + error.message, "problem");
  }
}

// A PGN of several games: a list to choose from.
function offerGames(games, index) {
  const select = $("pgn-games");
  select.hidden = games.length < 2;
  const label = (h, i) => `${i + 1}. ${h.White || "?"} – ${h.Black || "?"}` + (h.Result ? " " + h.Result.replace("1/2-1/2", "½-½") : "") +
    (h.Event && h.Event !== "?" ? " · " + h.Event : "");
  select.replaceChildren(...games.map((h, i) => new Option(label(h, i), String(i))));
  select.value = String(index);
}

async function loadFen(text, { chess960 = false } = {}) {
  const check = checkFen(text);
  if (!check.ok) {
    say("fen", "This FEN cannot be loaded. " + check.error, "problem");
    return;
  }
  const tree = T.createTree(check.fen, { chess960 });
  // The engine has its own view of a sound position: ask it first.
  if (conductor.ready) {
    stopEngine();
    stopReview();
    const refusal = await conductor.refusal(check.fen, tree.chess960);
    if (refusal) {
      say("fen", "The engine refuses this position: " + refusal, "problem");
      think();
      return;
    }
  }
  loadGame(tree, {}, "");
  offerGames([], 0);
  say("pgn", "");
  const notes = [...check.notes, ...(tree.chess960 ? ["played under the Chess960 rules"] : [])];
  say("fen", notes.length ? "Loaded; " + notes.join("; ") + "." : "Loaded.");
}

async function copyText(text, area) {
  try {
    await navigator.clipboard.writeText(text);
    say(area, "copied");
  } catch {
    say(area, "copy it from the box (the browser refused the clipboard)");
  }
}

// ---- storage ----

function scheduleSave() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(save, SaveDelayMs);
}

function save() {
  clearTimeout(saveTimer);
  const mode = ctrl.mode === "reviewing" ? ctrl.review.returnTo : ctrl.mode === "analysing" ? "board" : ctrl.mode;
  saveState(localStorage, { tree: ctrl.tree, path: ctrl.path, headers: ctrl.headers,
    settings: { ...ctrl.settings, mode, game: ctrl.game, clock: ctrl.clock.toJSON() } });
}

function restore() {
  let stored = null;
  try {
    stored = loadState(localStorage);
  } catch {
    stored = null;
  }
  if (!stored) return;
  ctrl.tree = stored.tree;
  ctrl.path = stored.path;
  ctrl.headers = stored.headers;
  const { mode, game, clock, reviewSummary, ...settings } = stored.settings;
  Object.assign(ctrl.settings, settings);
  ctrl.game = { path: ctrl.path, start: ctrl.path, made: [], end: null };
  // A game in progress goes on: its moves, its result, and its clocks from
  // the stored time.
  if ((mode === "playing" || mode === "over") && game && typeof game.path === "string" && T.nodeAtPath(ctrl.tree, game.path)) {
    ctrl.game = { path: game.path, start: typeof game.start === "string" ? game.start : "",
      made: Array.isArray(game.made) ? game.made.filter((p) => typeof p === "string") : [], end: game.end || null };
    if (!ctrl.clock.restore(clock)) ctrl.clock.reset(TimeControls[ctrl.settings.control]);
    setMode(mode);
  }
}

// ---- start-up ----

function forward() {
  const n = node();
  if (n.children.length > 0) jump(ctrl.path + n.children[0].id);
}

// Without isolation headers the coi-serviceworker package installs its
// worker and reloads the page; give it that time before calling it a fault.
const ServiceWorkerGraceMs = 6000;

// What the page says when it runs without isolation: the server sent no
// isolation headers and no service worker could add them, which a browser
// allows only over HTTPS or from localhost.
function hostingProblem(missing) {
  if (typeof WebAssembly !== "object" || typeof Worker !== "function" || globalThis.crossOriginIsolated) return missing;
  return "The engine needs a cross-origin isolated page. This server sends no isolation headers " +
    "(Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp), and the page's service worker, " +
    "which adds them, runs only over HTTPS or from localhost" +
    (window.isSecureContext ? " and did not take over the page" : ", not from " + location.origin) +
    ". Serve the site over HTTPS or from localhost, or with those two headers: see the README.md beside index.html.";
}

function startEngine(waited = false) {
  const missing = missingFeature();
  if (missing && !waited && !globalThis.crossOriginIsolated && "serviceWorker" in navigator && window.isSecureContext) {
    setStatus("setting up the page's service worker…", "loading");
    setTimeout(() => startEngine(true), ServiceWorkerGraceMs);
    return;
  }
  if (missing) {
    setStatus("engine unavailable", "failed");
    say("engine", hostingProblem(missing), "problem");
    return;
  }
  setStatus("loading the engine…", "loading");
  conductor.reset();
  session = new EngineSession({
    onTraffic: logTraffic,
    onReady: (ms) => {
      ctrl.uciokMs = ms;
      ctrl.uciokSinceNavigationMs = performance.now();
      setStatus("engine ready", "ready");
      $("engine-status").title = Math.round(ms) + " ms from start to uciok";
      controls.offerEngineOptions();
      redraw();
      think();
    },
    onFailure: (message) => {
      setStatus("engine failed", "failed");
      say("engine", message, "problem");
      ctrl.thinking = null;
      if (ctrl.review) ctrl.review.crew.stop();
      ctrl.review = null;
      if (ctrl.mode === "analysing" || ctrl.mode === "reviewing") setMode("board");
      renderButtons();
    },
  });
}

function main() {
  // The coi-serviceworker script reloads the page when its worker is
  // installed; a worker that takes over only after the reload (it first
  // stores the site for offline use) needs one more, to isolate the page.
  if (!globalThis.crossOriginIsolated && "serviceWorker" in navigator) {
    navigator.serviceWorker.addEventListener("controllerchange", () => window.coi.doReload());
  }
  restore();
  board = new Chessboard($("board"), {
    position: T.nodeAtPath(ctrl.tree, ctrl.path).fen,
    orientation: ctrl.settings.orientation === "b" ? COLOR.black : COLOR.white,
    assetsUrl: "vendor/cm-chessboard/assets/",
    style: { pieces: { file: "pieces/staunty.svg" }, animationDuration: 150, borderType: "frame" },
    extensions: [{ class: Markers }, { class: Arrows }, { class: AlignedPromotionDialog }],
  });
  graph = new EvalGraph($("graph"), $("graph-tip"), {
    onPick: (index) => views.pointPath(index) !== undefined && jump(views.pointPath(index)),
    describe: (index) => views.describePoint(index),
  });
  const page = { ctrl, board, graph, conductor, session: () => session, node, sideToMove, gameNode, inGame, tabOf, TimeControls,
    jump, forward, playLine, personMoves, analysisLines, gameHeaders, remainingMs, clockRunning, lostOnTime, chooseTab,
    scheduleSave, stopEngine, think, redraw, redrawEngine, changed, startPlay, takeback, resign, offerDraw, setAnalysing,
    startReview, loadFen, copyText, say, currentPgn, importPgnText, pgnSource: () => pgnSource };
  views = createViews(page);
  controls = createControls(page);
  controls.wireControls();
  redraw();
  startEngine();
  setInterval(() => views.renderClocks(), ClockTickMs);
  window.addEventListener("pagehide", save);
  // The worker that keeps the site for offline use, on an isolated server
  // too (elsewhere the coi-serviceworker script has registered it already).
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("coi-serviceworker.js").catch(() => {});
  }
}

main();

// test-hook:start (tools/build-web keeps this only in a test build)
window.quendrelPage = {
  ctrl,
  T,
  R,
  node,
  jump,
  currentPgn,
  scoreText,
  winningChances,
  summarise: () => summarise(ctrl.tree),
  get session() {
    return session;
  },
};
// test-hook:end
