// The page's controller. It owns the game tree and the current path; every
// change goes through it, and redraw() then draws each view from the tree
// and that path. Engine output is stored on the node whose position was
// sent, so a view can only ever show the lines of the position on the board.
import { DEFAULT_POSITION, Chess } from "./vendor/chess.js/chess.js";
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Markers, MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { Arrows, ARROW_TYPE } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js";
import {
  PromotionDialog,
  PROMOTION_DIALOG_RESULT_TYPE,
} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { missingFeature, runBench } from "./engine.js";
import { EngineSession } from "./session.js";
import { EvalGraph } from "./eval-graph.js";
import { GameClock, formatClock } from "./clock.js";
import * as T from "./tree.js";
import { storeInfo, sortedLines, bestMoveKind, winningChances, lineMoves, scoreText } from "./evaluation.js";
import { checkFen } from "./fen.js";
import { exportPgn, importPgn } from "./pgn.js";
import { reviewGame, positionValue } from "./review.js";
import { saveState, loadState } from "./storage.js";
import { renderMoves, renderLines, renderEvalBar } from "./views.js";

window.quendrelPageStarted = true;

const ClockTickMs = 100;
const LogLines = 300;
const SaveDelayMs = 500;
const MaxLinesOffered = 5;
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
const CheckMarker = { class: "marker-check", slice: "markerSquare" };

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

const ctrl = {
  tree: T.createTree(DEFAULT_POSITION),
  path: "",
  headers: {},
  mode: "analyse",
  settings: { colour: "w", control: "move-1", multiPv: 3, level: "full", reviewGo: "depth 12", orientation: "w" },
  // Analyse: whether the engine follows the current position.
  analysing: false,
  analysisPath: null, // the path being analysed
  // Play: the game's last position, where it was started, the moves made
  // in it (a takeback removes only these) and its result when it ended
  // other than on the board.
  game: { path: "", start: "", made: new Set(), resultText: null },
  thinking: null, // { path } while the engine searches for its move
  clock: new GameClock(),
  review: null, // { index, paths, go } while a review runs
  reviewSummary: null,
  lastBench: null,
  uciokMs: null,
  uciokSinceNavigationMs: null,
  log: [],
};

let session = null;
let board = null;
let graph = null;
let saveTimer = null;

const node = () => T.nodeAtPath(ctrl.tree, ctrl.path);
const sideToMove = (n = node()) => n.fen.split(" ")[1];

function showProblem(text) {
  const box = $("problem");
  box.textContent = text;
  box.hidden = false;
}

function clearProblem() {
  $("problem").hidden = true;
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
  const path = T.addNode(ctrl.tree, ctrl.path, move);
  if (path === null) return;
  if (ctrl.mode === "play") {
    if (!ctrl.clock.charge(ctrl.settings.colour)) {
      lostOnTime(ctrl.settings.colour);
      return;
    }
    ctrl.clock.startTurn();
    ctrl.game.made.add(path);
    ctrl.game.path = path;
  }
  ctrl.path = path;
  changed();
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

// Asks the engine for what the current state needs, and stops what it no
// longer needs. Finished positions are never sent.
function think() {
  if (!session || !session.ready || ctrl.review) return;
  if (ctrl.mode === "analyse") {
    if (!ctrl.analysing) return;
    if (T.gameEnd(ctrl.tree, ctrl.path)) {
      if (session.searching) session.stop({ cancel: true });
      ctrl.analysisPath = null;
      return;
    }
    if (ctrl.analysisPath === ctrl.path && session.searching) return;
    startAnalysis();
  } else {
    const g = ctrl.game;
    if (ctrl.thinking || g.resultText || T.gameEnd(ctrl.tree, g.path)) return;
    const n = T.nodeAtPath(ctrl.tree, g.path);
    if (sideToMove(n) !== ctrl.settings.colour) engineMoves();
  }
}

function startAnalysis() {
  const path = ctrl.path;
  ctrl.analysisPath = path;
  $("best-move").textContent = "";
  const multiPv = analysisLines();
  if (session.option("MultiPV")) session.setOption("MultiPV", multiPv);
  setStrength(false);
  session.search({
    position: T.positionCommand(ctrl.tree, path),
    go: "infinite",
    replace: true,
    onInfo: (info) => engineInfo(path, info, multiPv),
    onMessage: (text) => showProblem("The engine says: " + text),
  }).then(({ bestmove: word, cancelled }) => {
    const n = T.nodeAtPath(ctrl.tree, path);
    if (cancelled || !n || path !== ctrl.path) return;
    const kind = bestMoveKind(word, n.fen);
    if (kind === "move") $("best-move").textContent = "best: " + lineMoves(n.fen, [word])[0].san;
    else if (kind === "illegal") showProblem("The engine answered " + word + ", which is not a legal move here.");
  }, searchFailed);
  renderButtons();
}

// A search the engine refused (or could not answer, when it failed: that
// is reported by itself).
function searchFailed(error) {
  if (!session.failed) showProblem("The engine refused the search: " + error.message);
}

function engineInfo(path, info, multiPv) {
  if (!T.updateAt(ctrl.tree, path, (n) => storeInfo(n, info, multiPv))) return;
  if (path === ctrl.path) redrawEngine();
  if (info.pv.length > 0) redrawGraph();
}

function analysisLines() {
  const option = session && session.option("MultiPV");
  return option ? Math.min(ctrl.settings.multiPv, option.max) : 1;
}

// The level of play, when the engine offers one.
function setStrength(limited) {
  if (!session.option("UCI_LimitStrength") || !session.option("UCI_Elo")) return;
  const on = limited && ctrl.settings.level !== "full";
  session.setOption("UCI_LimitStrength", on ? "true" : "false");
  if (on) session.setOption("UCI_Elo", ctrl.settings.level);
}

function engineMoves() {
  const path = ctrl.game.path;
  const n = T.nodeAtPath(ctrl.tree, path);
  const side = sideToMove(n);
  const control = TimeControls[ctrl.settings.control];
  ctrl.clock.startTurn();
  const go =
    control.moveMs !== undefined
      ? "movetime " + control.moveMs
      : "wtime " + Math.round(remainingMs("w")) + " btime " + Math.round(remainingMs("b")) +
        " winc " + control.incMs + " binc " + control.incMs;
  if (session.option("MultiPV")) session.setOption("MultiPV", 1);
  setStrength(true);
  ctrl.thinking = { path };
  session.search({
    position: T.positionCommand(ctrl.tree, path),
    go,
    replace: true,
    onInfo: (info) => engineInfo(path, info, 1),
    onMessage: (text) => showProblem("The engine says: " + text),
  }).then(({ bestmove: word, cancelled }) => {
    if (cancelled) return;
    ctrl.thinking = null;
    if (ctrl.mode !== "play" || ctrl.game.path !== path || ctrl.game.resultText) return;
    if (!ctrl.clock.charge(side)) {
      lostOnTime(side);
      return;
    }
    const kind = bestMoveKind(word, n.fen);
    if (kind !== "move") {
      showProblem(kind === "none" ? "The engine found no move to play." :
        "The engine answered " + word + ", which is not a legal move here.");
      ctrl.game.resultText = "Game stopped: the engine gave no legal move";
      redraw();
      return;
    }
    const next = T.addNode(ctrl.tree, path, word);
    ctrl.game.made.add(next);
    ctrl.game.path = next;
    ctrl.clock.startTurn();
    // The person may be looking at an earlier position: the board follows
    // the game only when it showed the position the engine answered.
    if (ctrl.path === path) ctrl.path = next;
    changed();
  }, searchFailed);
  redraw();
}

function stopEngine() {
  if (session && session.searching) session.stop({ cancel: true });
  ctrl.thinking = null;
  ctrl.analysisPath = null;
}

// ---- Play ----

function clockRunning() {
  const g = ctrl.game;
  return ctrl.mode === "play" && ctrl.clock.enabled && !g.resultText && !T.gameEnd(ctrl.tree, g.path);
}

function remainingMs(side) {
  const n = T.nodeAtPath(ctrl.tree, ctrl.game.path);
  return ctrl.clock.remaining(side, clockRunning() && sideToMove(n) === side);
}

function renderClocks() {
  const bottom = ctrl.settings.colour;
  const top = bottom === "w" ? "b" : "w";
  const show = ctrl.mode === "play" && ctrl.clock.enabled;
  const n = T.nodeAtPath(ctrl.tree, ctrl.game.path);
  for (const [id, side] of [["clock-top", top], ["clock-bottom", bottom]]) {
    const element = $(id);
    element.hidden = !show;
    if (!show) continue;
    element.textContent = (side === "w" ? "White " : "Black ") + formatClock(remainingMs(side));
    element.classList.toggle("running", clockRunning() && sideToMove(n) === side);
  }
  if (show && clockRunning()) {
    const side = sideToMove(n);
    if (remainingMs(side) <= 0) {
      ctrl.clock.flag(side);
      lostOnTime(side);
    }
  }
}

function lostOnTime(side) {
  ctrl.game.resultText = (side === "w" ? "0-1 · Black" : "1-0 · White") + " wins on time";
  stopEngine();
  redraw();
}

function startPlay({ fresh }) {
  stopEngine();
  ctrl.analysing = false;
  if (fresh) {
    ctrl.tree = T.createTree(DEFAULT_POSITION);
    ctrl.headers = {};
    ctrl.path = "";
    ctrl.reviewSummary = null;
  }
  ctrl.game = { path: ctrl.path, start: ctrl.path, made: new Set(), resultText: null };
  ctrl.clock.reset(TimeControls[ctrl.settings.control]);
  ctrl.settings.orientation = ctrl.settings.colour;
  board.setOrientation(ctrl.settings.colour === "w" ? COLOR.white : COLOR.black);
  changed();
}

// Takes back the person's last move, and the engine's answer to it.
function takeback() {
  const g = ctrl.game;
  if (ctrl.mode !== "play") return;
  stopEngine();
  let path = g.path;
  const steps = sideToMove(T.nodeAtPath(ctrl.tree, path)) === ctrl.settings.colour ? 2 : 1;
  for (let i = 0; i < steps && path.length > g.start.length; ++i) {
    const parent = T.parentPath(path);
    if (g.made.has(path)) {
      T.deleteAt(ctrl.tree, path);
      g.made.delete(path);
    }
    path = parent;
  }
  g.path = path;
  g.resultText = null;
  ctrl.path = path;
  ctrl.clock.startTurn();
  changed();
}

// ---- drawing ----

function redraw() {
  const n = node();
  const end = T.gameEnd(ctrl.tree, ctrl.path);
  updateBoard(n, end);
  redrawEngine();
  renderMoves($("moves"), ctrl.tree, ctrl.path, { onJump: jump, result: resultText() });
  $("fen").value = n.fen;
  $("status-line").textContent = statusText(n, end);
  $("variation-tools").hidden = ctrl.mode !== "analyse" || T.isMainline(ctrl.tree, ctrl.path);
  redrawGraph();
  renderSummary();
  renderButtons();
  document.body.dataset.mode = ctrl.mode;
}

function statusText(n, end) {
  if (end) return end.text + ".";
  if (ctrl.mode === "play") {
    if (ctrl.game.resultText) return ctrl.game.resultText + ".";
    if (ctrl.path !== ctrl.game.path) return "Looking back: the game goes on at its last move.";
    if (ctrl.thinking) return "The engine is thinking…";
    return (sideToMove(n) === "w" ? "White" : "Black") + " to move: your turn.";
  }
  return (sideToMove(n) === "w" ? "White" : "Black") + " to move" + (n.check ? ", in check." : ".");
}

// The result written at the end of the move list: of the game in Play, or
// of the main line's last position when it is finished.
function resultText() {
  if (ctrl.mode === "play" && ctrl.game.resultText) return ctrl.game.resultText;
  const end = T.gameEnd(ctrl.tree, T.mainlinePath(ctrl.tree));
  return end ? end.result.replace("1/2-1/2", "½-½") + " · " + end.text : "";
}

// Engine lines are shown in Analyse and while the engine plays; in Play
// they are the engine's thoughts about its own move.
const showEngine = () => ctrl.mode === "analyse" || ctrl.thinking !== null || ctrl.review !== null;

function redrawEngine() {
  const n = node();
  const end = T.gameEnd(ctrl.tree, ctrl.path);
  const show = showEngine() && !end;
  renderLines($("lines"), $("search-summary"), n, {
    onPlayLine: playLine,
    onPreview: preview,
    multiPv: ctrl.mode === "analyse" ? analysisLines() : 1,
    show,
  });
  renderEvalBar($("eval-bar"), n, { end, show: show || Boolean(n.review), whiteAtBottom: board.getOrientation() === COLOR.white });
  board.removeArrows();
  const best = show && ctrl.mode === "analyse" ? sortedLines(n)[0] : null;
  if (best) board.addArrow(ARROW_TYPE.info, best.pv[0].slice(0, 2), best.pv[0].slice(2, 4));
}

// A move of an engine line under the pointer: the board shows the position
// after it until the pointer leaves (null), without changing the path.
function preview(move) {
  const n = node();
  board.setPosition(move ? move.fen : n.fen, false);
  board.removeArrows();
  board.removeMarkers(MARKER_TYPE.square);
  if (move) {
    board.addMarker(MARKER_TYPE.square, move.uci.slice(0, 2));
    board.addMarker(MARKER_TYPE.square, move.uci.slice(2, 4));
  } else {
    redraw();
  }
}

function updateBoard(n, end) {
  if (board.getPosition() !== n.fen.split(" ")[0]) board.setPosition(n.fen, true);
  board.removeMarkers();
  if (n.uci) {
    board.addMarker(MARKER_TYPE.square, n.uci.slice(0, 2));
    board.addMarker(MARKER_TYPE.square, n.uci.slice(2, 4));
  }
  if (n.check) board.addMarker(CheckMarker, kingSquare(n.fen, sideToMove(n)));
  enableInput(end);
}

function kingSquare(fen, side) {
  for (const row of new Chess(fen).board()) {
    for (const cell of row) if (cell && cell.type === "k" && cell.color === side) return cell.square;
  }
  return "e1";
}

function personMayMove(end) {
  if (end || ctrl.review) return false;
  if (ctrl.mode === "analyse") return true;
  return !ctrl.game.resultText && ctrl.path === ctrl.game.path && sideToMove() === ctrl.settings.colour && !ctrl.thinking;
}

function enableInput(end) {
  board.disableMoveInput();
  if (!personMayMove(end)) return;
  const colour = ctrl.mode === "play" ? (ctrl.settings.colour === "w" ? COLOR.white : COLOR.black) : undefined;
  board.enableMoveInput(onBoardInput, colour);
}

function onBoardInput(event) {
  const chess = new Chess(node().fen);
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      const moves = chess.moves({ square: event.squareFrom, verbose: true });
      for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
      return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      board.removeMarkers(MARKER_TYPE.dot);
      const moves = chess.moves({ square: event.squareFrom, verbose: true }).filter((m) => m.to === event.squareTo);
      if (moves.length === 0) return false;
      if (moves[0].promotion) {
        board.showPromotionDialog(event.squareTo, moves[0].color, (result) => {
          if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
            personMoves({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
          } else {
            board.setPosition(node().fen, false);
          }
        });
        return true;
      }
      setTimeout(() => personMoves({ from: event.squareFrom, to: event.squareTo }));
      return true;
    }
    case INPUT_EVENT_TYPE.moveInputCanceled:
    case INPUT_EVENT_TYPE.moveInputFinished:
      board.removeMarkers(MARKER_TYPE.dot);
      return true;
  }
  return true;
}

// The main line's positions for the graph.
function mainlinePoints() {
  const end = T.mainlinePath(ctrl.tree);
  const list = T.nodeList(ctrl.tree, end);
  let path = "";
  return list.map((n, i) => {
    if (i > 0) path += n.id;
    const value = positionValue(ctrl.tree, path, n);
    return { path, ply: n.ply, chances: value ? value.chances : null, text: value ? value.text : null, node: n,
      mark: n.review && n.review.kind };
  });
}

let graphPoints = [];
function redrawGraph() {
  graphPoints = mainlinePoints();
  const current = graphPoints.findIndex((point) => point.path === ctrl.path);
  graph.draw(graphPoints.map((point) => (point.chances === null ? null : point)), current);
}

function describePoint(index) {
  const point = graphPoints[index];
  if (!point) return "";
  const n = point.node;
  const move = n.san ? Math.floor((n.ply + 1) / 2) + (n.ply % 2 === 1 ? ". " : "… ") + n.san : "start";
  const end = T.gameEnd(ctrl.tree, point.path);
  const value = end ? end.text.toLowerCase() : point.text === null ? "not evaluated" : point.text.replace(/^(\d)/, "+$1").replace("+0.00", "0.00");
  return move + "  " + value + (n.review && n.review.text ? " · " + n.review.text : "");
}

function renderButtons() {
  const ready = Boolean(session && session.ready);
  $("analyse").disabled = !ready || ctrl.analysing || Boolean(ctrl.review);
  // Nothing runs in a finished position, so there is nothing to stop.
  $("stop").disabled = !ctrl.analysing || Boolean(T.gameEnd(ctrl.tree, ctrl.path));
  $("review").disabled = !ready;
  $("review").textContent = ctrl.review ? "Stop review" : "Review game";
  $("takeback").disabled = ctrl.game.path.length <= ctrl.game.start.length;
  for (const tab of document.querySelectorAll("[data-mode-tab]")) {
    tab.classList.toggle("selected", tab.dataset.modeTab === ctrl.mode);
  }
  $("play-panel").hidden = ctrl.mode !== "play";
  $("analyse-panel").hidden = ctrl.mode !== "analyse";
}

// ---- modes ----

function setMode(mode) {
  if (ctrl.mode === mode) return;
  stopEngine();
  stopReview();
  ctrl.mode = mode;
  ctrl.analysing = false;
  if (mode === "play") {
    // The game goes on from the position shown; moves after it stay in the
    // tree, and a different move starts a variation.
    startPlay({ fresh: false });
    return;
  }
  changed();
}

function setAnalysing(on) {
  ctrl.analysing = on;
  if (!on) {
    if (session && session.searching) session.stop();
    ctrl.analysisPath = null;
  }
  renderButtons();
  think();
}

// ---- review ----

function startReview() {
  if (ctrl.review) {
    stopReview();
    changed();
    return;
  }
  stopEngine();
  ctrl.analysing = false;
  const end = T.mainlinePath(ctrl.tree);
  const paths = [];
  for (let i = 0; i <= end.length; i += T.IdLength) paths.push(end.slice(0, i));
  ctrl.review = { index: 0, paths, go: ctrl.settings.reviewGo };
  if (session.option("MultiPV")) session.setOption("MultiPV", 1);
  setStrength(false);
  reviewNext();
}

function reviewNext() {
  const review = ctrl.review;
  if (!review) return;
  while (review.index < review.paths.length && T.gameEnd(ctrl.tree, review.paths[review.index])) ++review.index;
  $("review-progress").textContent = `reviewing: ${Math.min(review.index, review.paths.length)} of ${review.paths.length} positions`;
  if (review.index >= review.paths.length) {
    finishReview();
    return;
  }
  const path = review.paths[review.index];
  T.updateAt(ctrl.tree, path, (n) => delete n.eval);
  session.search({
    position: T.positionCommand(ctrl.tree, path),
    go: review.go,
    replace: true,
    onInfo: (info) => engineInfo(path, info, 1),
  }).then(({ cancelled }) => {
    if (cancelled || ctrl.review !== review) return;
    ++review.index;
    reviewNext();
  }, searchFailed);
  renderButtons();
}

function finishReview() {
  ctrl.review = null;
  ctrl.reviewSummary = reviewGame(ctrl.tree);
  $("review-progress").textContent = "review done";
  changed();
}

function stopReview() {
  if (!ctrl.review) return;
  ctrl.review = null;
  if (session && session.searching) session.stop({ cancel: true });
  $("review-progress").textContent = "review stopped";
}

function renderSummary() {
  const table = $("review-summary");
  const summary = ctrl.reviewSummary;
  table.hidden = !summary;
  if (!summary) return;
  const names = { w: ctrl.headers.White && ctrl.headers.White !== "?" ? ctrl.headers.White : "White",
    b: ctrl.headers.Black && ctrl.headers.Black !== "?" ? ctrl.headers.Black : "Black" };
  table.tBodies[0].replaceChildren(
    ...["w", "b"].map((side) => {
      const row = document.createElement("tr");
      row.dataset.side = side;
      const s = summary[side];
      for (const text of [names[side], s.inaccuracy, s.mistake, s.blunder, s.averageLoss + " cp"]) {
        const cell = document.createElement("td");
        cell.textContent = text;
        row.append(cell);
      }
      return row;
    }),
  );
}

// ---- PGN and FEN ----

function currentPgn() {
  const end = T.gameEnd(ctrl.tree, T.mainlinePath(ctrl.tree));
  const headers = { ...ctrl.headers };
  if (!headers.Result || headers.Result === "*") headers.Result = end ? end.result : "*";
  return exportPgn(ctrl.tree, headers);
}

function loadGame(tree, headers, path) {
  stopEngine();
  stopReview();
  ctrl.tree = tree;
  ctrl.headers = headers;
  ctrl.path = path;
  ctrl.reviewSummary = null;
  ctrl.game = { path, start: path, made: new Set(), resultText: null };
  if (ctrl.mode === "play") ctrl.mode = "analyse";
  ctrl.clock.reset(TimeControls[ctrl.settings.control]);
  clearProblem();
  $("best-move").textContent = "";
  changed();
}

function importPgnText(text) {
  try {
    const { tree, headers, path } = importPgn(text);
    loadGame(tree, headers, path);
    $("pgn-note").textContent = "game loaded";
  } catch (error) {
    showProblem("This PGN could not be read: " + error.message);
  }
}

async function loadFen(text) {
  const check = checkFen(text);
  if (!check.ok) {
    showProblem("This FEN cannot be loaded. " + check.error);
    return;
  }
  // The engine has its own view of a sound position: ask it first.
  if (session && session.ready) {
    stopEngine();
    stopReview();
    await session.whenIdle();
    session.send("position fen " + check.fen);
    const messages = await session.sync();
    const refusal = messages.find((message) => message.includes("position unchanged") || /invalid fen/i.test(message));
    if (refusal) {
      showProblem("The engine refuses this position: " + refusal);
      think();
      return;
    }
  }
  loadGame(T.createTree(check.fen), {}, "");
  $("fen-note").textContent = check.notes.length ? "Loaded; " + check.notes.join("; ") + "." : "";
}

async function copyText(text, note) {
  try {
    await navigator.clipboard.writeText(text);
    note.textContent = "copied";
  } catch {
    note.textContent = "copy it from the box (the browser refused the clipboard)";
  }
}

// ---- storage ----

function scheduleSave() {
  clearTimeout(saveTimer);
  saveTimer = setTimeout(save, SaveDelayMs);
}

function save() {
  clearTimeout(saveTimer);
  saveState(localStorage, { tree: ctrl.tree, path: ctrl.path, headers: ctrl.headers,
    settings: { ...ctrl.settings, mode: ctrl.mode, reviewSummary: ctrl.reviewSummary } });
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
  const { mode, reviewSummary, ...settings } = stored.settings;
  Object.assign(ctrl.settings, settings);
  ctrl.reviewSummary = reviewSummary || null;
  if (mode === "play" || mode === "analyse") ctrl.mode = mode;
  ctrl.game = { path: ctrl.path, start: ctrl.path, made: new Set(), resultText: null };
}

// ---- start-up ----

function fillSelect(select, entries, value) {
  select.replaceChildren(...entries.map(([v, label]) => new Option(label, v)));
  if (value !== undefined) select.value = String(value);
}

// The settings that depend on what the engine announced in its uci reply:
// only the options it has are offered.
function offerEngineOptions() {
  $("engine-name").textContent = session.name;
  // The evaluation bar shows win/draw/loss odds when the engine gives them.
  if (session.option("UCI_ShowWDL")) session.setOption("UCI_ShowWDL", "true");
  const multiPv = session.option("MultiPV");
  $("multipv-label").hidden = !multiPv;
  if (multiPv) {
    const max = Math.min(MaxLinesOffered, multiPv.max);
    fillSelect($("multipv"), Array.from({ length: max }, (_, i) => [i + 1, String(i + 1)]), Math.min(ctrl.settings.multiPv, max));
  }
  const limit = session.option("UCI_LimitStrength");
  const elo = session.option("UCI_Elo");
  $("level-label").hidden = !(limit && elo);
  if (limit && elo) {
    const levels = [["full", "full strength"]];
    const step = Math.max(50, Math.round((elo.max - elo.min) / 8 / 50) * 50);
    for (let value = elo.min; value <= elo.max; value += step) levels.push([String(value), "Elo " + value]);
    fillSelect($("level"), levels, ctrl.settings.level);
    if ($("level").value !== ctrl.settings.level) ctrl.settings.level = "full";
  }
  const box = $("engine-options");
  const controls = [];
  const hash = session.option("Hash");
  if (hash) {
    const sizes = [16, 32, 64, 128, 256, 512].filter((mb) => mb >= hash.min && mb <= hash.max);
    const select = document.createElement("select");
    select.id = "hash";
    fillSelect(select, sizes.map((mb) => [mb, mb + " MB"]), ctrl.settings.hash ?? hash.default);
    select.addEventListener("change", () => {
      ctrl.settings.hash = Number(select.value);
      stopEngine();
      session.setOption("Hash", select.value);
      scheduleSave();
      think();
    });
    const label = document.createElement("label");
    label.append("Hash ", select);
    controls.push(label);
    if (ctrl.settings.hash && ctrl.settings.hash !== hash.default) session.setOption("Hash", ctrl.settings.hash);
  }
  const threads = session.option("Threads");
  if (threads && threads.max > 1) {
    const select = document.createElement("select");
    select.id = "threads";
    const counts = [1, 2, 4, 8].filter((n) => n <= threads.max);
    fillSelect(select, counts.map((n) => [n, String(n)]), 1);
    select.addEventListener("change", () => {
      stopEngine();
      session.setOption("Threads", select.value);
      think();
    });
    const label = document.createElement("label");
    label.append("Threads ", select);
    controls.push(label);
  }
  box.replaceChildren(...controls);
}

function wireControls() {
  fillSelect($("time-control"), Object.entries(TimeControls).map(([key, c]) => [key, c.label]), ctrl.settings.control);
  $("colour").value = ctrl.settings.colour;
  $("review-depth").value = ctrl.settings.reviewGo;
  for (const tab of document.querySelectorAll("[data-mode-tab]")) {
    tab.addEventListener("click", () => setMode(tab.dataset.modeTab));
  }
  const setting = (id, key, after = () => {}) =>
    $(id).addEventListener("change", () => {
      ctrl.settings[key] = key === "multiPv" ? Number($(id).value) : $(id).value;
      scheduleSave();
      after();
    });
  setting("colour", "colour");
  setting("time-control", "control");
  setting("level", "level");
  setting("review-depth", "reviewGo");
  setting("multipv", "multiPv", () => {
    if (ctrl.analysing) {
      stopEngine();
      think();
    }
  });
  $("new-game").addEventListener("click", () => startPlay({ fresh: true }));
  $("takeback").addEventListener("click", takeback);
  $("analyse").addEventListener("click", () => setAnalysing(true));
  $("stop").addEventListener("click", () => setAnalysing(false));
  $("review").addEventListener("click", startReview);
  $("first").addEventListener("click", () => jump(""));
  $("back").addEventListener("click", () => jump(T.parentPath(ctrl.path)));
  $("forward").addEventListener("click", forward);
  $("last").addEventListener("click", () => jump(T.mainlineFrom(ctrl.tree, ctrl.path)));
  $("flip").addEventListener("click", () => {
    ctrl.settings.orientation = board.getOrientation() === COLOR.white ? "b" : "w";
    board.setOrientation(ctrl.settings.orientation === "w" ? COLOR.white : COLOR.black);
    scheduleSave();
    redraw();
  });
  $("promote").addEventListener("click", () => {
    T.promoteAt(ctrl.tree, ctrl.path);
    changed();
  });
  $("delete").addEventListener("click", () => {
    const path = ctrl.path;
    ctrl.path = T.parentPath(path);
    T.deleteAt(ctrl.tree, path);
    changed();
  });
  $("load-fen").addEventListener("click", () => loadFen($("fen").value));
  $("copy-fen").addEventListener("click", () => copyText(node().fen, $("fen-note")));
  $("pgn-box").addEventListener("toggle", () => {
    if ($("pgn-box").open && !$("pgn-text").value) $("pgn-text").value = currentPgn();
  });
  $("pgn-import").addEventListener("click", () => importPgnText($("pgn-text").value));
  $("pgn-file").addEventListener("change", async () => {
    const file = $("pgn-file").files[0];
    if (file) importPgnText(await file.text());
    $("pgn-file").value = "";
  });
  $("pgn-copy").addEventListener("click", () => {
    const pgn = currentPgn();
    $("pgn-text").value = pgn;
    copyText(pgn, $("pgn-note"));
  });
  $("pgn-download").addEventListener("click", () => {
    const pgn = currentPgn();
    $("pgn-text").value = pgn;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([pgn], { type: "application/x-chess-pgn" }));
    link.download = "game.pgn";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  });
  $("engine-box").addEventListener("toggle", () => {
    $("engine-log").textContent = ctrl.log.join("\n");
  });
  $("bench").addEventListener("click", async () => {
    $("bench").disabled = true;
    $("bench-result").textContent = "running bench…";
    try {
      const result = await runBench();
      ctrl.lastBench = result;
      $("bench-result").textContent = result.nodes + " nodes, " + result.nps.toLocaleString("en") + " nodes per second";
    } catch (error) {
      $("bench-result").textContent = "bench failed: " + error.message;
    }
    $("bench").disabled = false;
  });
  document.addEventListener("keydown", (event) => {
    const target = event.target;
    if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return;
    const keys = {
      ArrowLeft: () => jump(T.parentPath(ctrl.path)),
      ArrowRight: forward,
      Home: () => jump(""),
      End: () => jump(T.mainlineFrom(ctrl.tree, ctrl.path)),
    };
    if (keys[event.key]) {
      event.preventDefault();
      keys[event.key]();
    }
  });
}

function forward() {
  const n = node();
  if (n.children.length > 0) jump(ctrl.path + n.children[0].id);
}

// Without isolation headers the coi-serviceworker package installs its
// worker and reloads the page; give it that time before calling it a fault.
const ServiceWorkerGraceMs = 6000;

function startEngine(waited = false) {
  const missing = missingFeature();
  if (missing && !waited && !globalThis.crossOriginIsolated && "serviceWorker" in navigator && window.isSecureContext) {
    setStatus("setting up the page's service worker…", "loading");
    setTimeout(() => startEngine(true), ServiceWorkerGraceMs);
    return;
  }
  if (missing) {
    setStatus("engine unavailable", "failed");
    showProblem(missing);
    return;
  }
  setStatus("loading the engine…", "loading");
  session = new EngineSession({
    onTraffic: logTraffic,
    onReady: (ms) => {
      ctrl.uciokMs = ms;
      ctrl.uciokSinceNavigationMs = performance.now();
      setStatus("engine ready", "ready");
      $("engine-status").title = Math.round(ms) + " ms from start to uciok";
      offerEngineOptions();
      redraw();
      think();
    },
    onFailure: (message) => {
      setStatus("engine failed", "failed");
      showProblem(message);
      ctrl.thinking = null;
      ctrl.analysing = false;
      ctrl.review = null;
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
    onPick: (index) => graphPoints[index] && jump(graphPoints[index].path),
    describe: describePoint,
  });
  wireControls();
  if (ctrl.mode === "play") ctrl.clock.reset(TimeControls[ctrl.settings.control]);
  redraw();
  startEngine();
  setInterval(renderClocks, ClockTickMs);
  window.addEventListener("pagehide", save);
  // The worker that keeps the site for offline use, on an isolated server
  // too (elsewhere the coi-serviceworker script has registered it already).
  if ("serviceWorker" in navigator && window.isSecureContext) {
    navigator.serviceWorker.register("coi-serviceworker.js").catch(() => {});
  }
}

main();

// For the browser test and for the curious, from the console.
window.quendrelPage = {
  ctrl,
  T,
  node,
  jump,
  currentPgn,
  scoreText,
  winningChances,
  get session() {
    return session;
  },
};
