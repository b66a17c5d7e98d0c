// The page: a board to play against the engine or to analyse with it, the
// game's moves and an evaluation graph. chess.js knows the rules for the
// person's moves; the engine's answers are checked against it too.
import { Chess, validateFen, DEFAULT_POSITION } from "./vendor/chess.js/chess.js";
import { Chessboard, COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js";
import { Markers, MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import {
  PromotionDialog,
  PROMOTION_DIALOG_RESULT_TYPE,
} from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import { missingFeature, runBench } from "./engine.js";
import { EngineSession } from "./session.js";
import { EvalGraph } from "./eval-graph.js";
import { GameClock, formatClock } from "./clock.js";
import { game, fenAt, sideAt, atEnd, replay, positionCommand, playMove, gameOverText } from "./game.js";
import { parseInfo, pvToSan, scoreText, uciToMove, whiteScoreCp } from "./uci-info.js";

const ClockTickMs = 100;
const LogLines = 300;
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

const $ = (id) => document.getElementById(id);

// ---- page state ----

const page = {
  mode: "", // "play" or "analyse", set at start-up
  humanColour: "w",
  control: TimeControls["move-1"],
  clock: new GameClock(),
  thinking: null, // the engine's search in Play
  analysing: false,
  lines: [], // the analysis lines shown, by MultiPV index
  summaryDepth: null, // "depth/seldepth" of the last line with a PV
  lastBestMove: null,
  lastBench: null,
  uciokMs: null, // from creating the worker to the first uciok
  uciokSinceNavigationMs: null, // from the page's navigation start
  log: [],
};

let session = null;
let board = null;
let graph = null;

function showProblem(text) {
  const box = $("problem");
  box.textContent = text;
  box.hidden = false;
}

function setStatus(text, kind) {
  $("engine-status").textContent = text;
  document.body.dataset.engine = kind;
}

function logTraffic(line) {
  page.log.push(line);
  if (page.log.length > LogLines) page.log.splice(0, page.log.length - LogLines);
  if ($("engine-log").parentElement.open) $("engine-log").textContent = page.log.join("\n");
}

// ---- showing the engine's thoughts ----

function showSummary(info) {
  const depth = page.summaryDepth ? "depth " + page.summaryDepth + " · " : "";
  const nps = info.nps ? " · " + (info.nps / 1e6).toFixed(2) + " Mnps" : "";
  $("search-summary").textContent = depth + (info.nodes ?? 0).toLocaleString("en") + " nodes" + nps;
}

function showInfo(line, ply) {
  const info = parseInfo(line);
  if (!info) return;
  if (info.pv.length === 0 || info.depth === undefined) {
    if (info.nodes !== undefined) showSummary(info);
    return;
  }
  page.summaryDepth = info.depth + (info.seldepth ? "/" + info.seldepth : "");
  showSummary(info);
  const fen = fenAt(ply);
  const side = sideAt(ply);
  page.lines[info.multipv - 1] = {
    depth: info.depth,
    score: scoreText(info, side),
    san: pvToSan(fen, info.pv),
    pv: info.pv,
  };
  if (info.multipv === 1 && !info.bound) game.scores[ply] = whiteScoreCp(info, side);
  renderLines();
  drawGraph();
}

function renderLines() {
  const list = $("lines");
  list.replaceChildren(
    ...page.lines.filter(Boolean).map((line) => {
      const item = document.createElement("li");
      item.className = "pv-line";
      const score = document.createElement("span");
      score.className = "score";
      score.textContent = line.score;
      const depth = document.createElement("span");
      depth.className = "depth";
      depth.textContent = "d" + line.depth;
      item.append(score, depth, document.createTextNode(" " + line.san));
      return item;
    }),
  );
}

function clearThoughts() {
  page.lines = [];
  page.summaryDepth = null;
  renderLines();
  $("search-summary").textContent = "";
}

// ---- the board ----

function updateBoard(animated = true) {
  board.setPosition(fenAt(game.ply), animated);
  board.removeMarkers(MARKER_TYPE.square);
  const last = game.moves[game.ply - 1];
  if (last) {
    board.addMarker(MARKER_TYPE.square, last.from);
    board.addMarker(MARKER_TYPE.square, last.to);
  }
  enableInput();
}

function personMayMove() {
  if (page.mode === "analyse") return true;
  return atEnd() && !game.result && sideAt(game.ply) === page.humanColour && !page.thinking;
}

function enableInput() {
  board.disableMoveInput();
  if (!personMayMove()) return;
  const colour = page.mode === "play" ? (page.humanColour === "w" ? COLOR.white : COLOR.black) : undefined;
  board.enableMoveInput(onBoardInput, colour);
}

function onBoardInput(event) {
  const chess = new Chess(fenAt(game.ply));
  switch (event.type) {
    case INPUT_EVENT_TYPE.moveInputStarted: {
      const moves = chess.moves({ square: event.squareFrom, verbose: true });
      for (const move of moves) board.addMarker(MARKER_TYPE.dot, move.to);
      return moves.length > 0;
    }
    case INPUT_EVENT_TYPE.validateMoveInput: {
      board.removeMarkers(MARKER_TYPE.dot);
      const moves = chess
        .moves({ square: event.squareFrom, verbose: true })
        .filter((move) => move.to === event.squareTo);
      if (moves.length === 0) return false;
      if (moves[0].promotion) {
        board.showPromotionDialog(event.squareTo, moves[0].color, (result) => {
          if (result.type === PROMOTION_DIALOG_RESULT_TYPE.pieceSelected) {
            personMoves({ from: event.squareFrom, to: event.squareTo, promotion: result.piece.charAt(1) });
          } else {
            updateBoard(false);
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

// ---- moves, stepping and the move list ----

function personMoves(move) {
  if (page.mode === "play" && !page.clock.charge(page.humanColour)) {
    endGame((page.humanColour === "w" ? "Black" : "White") + " wins on time");
    updateBoard(false);
    return;
  }
  playMove(move);
  afterPositionChange(true);
}

function goToPly(ply) {
  game.ply = Math.max(0, Math.min(game.moves.length, ply));
  afterPositionChange();
}

// newTurn: a move was just played, so the side to move starts its turn.
function afterPositionChange(newTurn = false) {
  updateBoard();
  renderMoves();
  drawGraph();
  $("fen").value = fenAt(game.ply);
  if (page.mode === "analyse") {
    if (page.analysing) startAnalysis();
  } else {
    if (newTurn) page.clock.startTurn();
    checkGameEnd();
    if (!game.result && atEnd() && sideAt(game.ply) !== page.humanColour && !page.thinking) engineMoves();
  }
}

function renderMoves() {
  const list = $("moves");
  const items = [];
  game.moves.forEach((move, index) => {
    const ply = index + 1;
    const number = Number(move.before.split(" ")[5]);
    if (move.color === "w" || index === 0) {
      const label = document.createElement("span");
      label.className = "move-number";
      label.textContent = number + (move.color === "w" ? "." : "...");
      items.push(label);
    }
    const button = document.createElement("button");
    button.className = "move" + (ply === game.ply ? " current" : "");
    button.textContent = move.san;
    button.dataset.ply = ply;
    button.addEventListener("click", () => goToPly(ply));
    items.push(button);
  });
  list.replaceChildren(...items);
  $("result").textContent = game.result ?? "";
}

function drawGraph() {
  graph.draw(game.scores, game.moves.length + 1, game.ply);
}

// ---- Play ----

function clockRunning() {
  return page.mode === "play" && page.clock.enabled && !game.result && atEnd();
}

function remainingMs(side) {
  return page.clock.remaining(side, clockRunning() && sideAt(game.ply) === side);
}

function renderClocks() {
  const bottom = page.humanColour;
  const top = bottom === "w" ? "b" : "w";
  const show = page.mode === "play" && page.clock.enabled;
  for (const [id, side] of [["clock-top", top], ["clock-bottom", bottom]]) {
    const element = $(id);
    element.hidden = !show;
    element.textContent = (side === "w" ? "White " : "Black ") + formatClock(remainingMs(side));
    element.classList.toggle("running", clockRunning() && sideAt(game.ply) === side);
  }
  if (clockRunning()) {
    const side = sideAt(game.ply);
    if (remainingMs(side) <= 0) {
      page.clock.flag(side);
      endGame((side === "w" ? "Black" : "White") + " wins on time");
    }
  }
}

function endGame(text) {
  game.result = text;
  if (page.thinking) session.stop({ cancel: true });
  page.thinking = null;
  renderMoves();
  enableInput();
}

function checkGameEnd() {
  if (game.result || !atEnd()) return;
  const text = gameOverText(replay(game.ply));
  if (text) endGame(text);
}

function engineMoves() {
  if (!session || !session.ready) return;
  const ply = game.ply;
  const side = sideAt(ply);
  const control = page.control;
  page.clock.startTurn();
  const go =
    control.moveMs !== undefined
      ? "movetime " + control.moveMs
      : "wtime " + Math.round(remainingMs("w")) + " btime " + Math.round(remainingMs("b")) +
        " winc " + control.incMs + " binc " + control.incMs;
  clearThoughts();
  // Analysis may have asked for several lines; a game needs only the best.
  session.setOption("MultiPV", 1);
  page.thinking = session.search({
    position: positionCommand(ply),
    go,
    onInfo: (line) => showInfo(line, ply),
    onMessage: (text) => showProblem("The engine says: " + text),
    onBestMove: (word) => {
      page.thinking = null;
      // The person may be looking at an earlier position: the answer still
      // belongs to the end of the game, which is shown again.
      if (game.result || game.moves.length !== ply) return;
      game.ply = ply;
      if (!page.clock.charge(side)) {
        endGame((side === "w" ? "Black" : "White") + " wins on time");
        return;
      }
      try {
        playMove(uciToMove(word));
      } catch {
        showProblem("The engine answered " + word + ", which is not a legal move here.");
        endGame("Game stopped: illegal engine move " + word);
        return;
      }
      const score = game.scores[ply];
      if (score !== undefined && game.scores[ply + 1] === undefined) game.scores[ply + 1] = score;
      afterPositionChange(true);
    },
  });
  enableInput();
}

function newGame(fen = DEFAULT_POSITION) {
  if (session) session.stop({ cancel: true });
  page.thinking = null;
  page.analysing = false;
  game.startFen = fen;
  game.moves = [];
  game.ply = 0;
  game.scores = [];
  game.result = null;
  page.humanColour = $("colour").value;
  page.control = TimeControls[$("time-control").value];
  page.clock.reset(page.control);
  board.setOrientation(page.humanColour === "w" ? COLOR.white : COLOR.black);
  clearThoughts();
  afterPositionChange();
}

// ---- Analyse ----

function startAnalysis() {
  if (!session || !session.ready) return;
  const ply = game.ply;
  clearThoughts();
  page.analysing = true;
  $("best-move").textContent = "";
  session.setOption("MultiPV", $("multipv").value);
  session.search({
    position: positionCommand(ply),
    go: "infinite",
    onInfo: (line) => showInfo(line, ply),
    onMessage: (text) => showProblem("The engine says: " + text),
    onBestMove: (word) => {
      page.lastBestMove = word;
      let san = word;
      try {
        san = new Chess(fenAt(ply)).move(uciToMove(word)).san;
      } catch {
        showProblem("The engine answered " + word + ", which is not a legal move here.");
      }
      $("best-move").textContent = "bestmove " + word + " (" + san + ")";
    },
  });
  renderAnalysisButtons();
}

function stopAnalysis() {
  page.analysing = false;
  session.stop();
  renderAnalysisButtons();
}

function renderAnalysisButtons() {
  $("analyse").disabled = page.analysing || !session?.ready;
  $("stop").disabled = !page.analysing;
}

function setMode(mode) {
  if (page.mode === mode) return;
  if (session) session.stop({ cancel: true });
  page.thinking = null;
  page.analysing = false;
  page.mode = mode;
  document.body.dataset.mode = mode;
  $("play-panel").hidden = mode !== "play";
  $("analyse-panel").hidden = mode !== "analyse";
  for (const tab of document.querySelectorAll("[data-mode-tab]")) {
    tab.classList.toggle("selected", tab.dataset.modeTab === mode);
  }
  clearThoughts();
  renderAnalysisButtons();
  if (mode === "play") {
    game.result = null;
    game.moves = game.moves.slice(0, game.ply);
    page.clock.reset(page.control);
  }
  afterPositionChange();
}

// ---- FEN ----

async function loadFen(text) {
  const fen = text.trim().split(/\s+/).join(" ");
  const check = validateFen(fen);
  if (!check.ok) {
    showProblem("Not a FEN this page can use: " + check.error);
    return;
  }
  // The engine has its own view of a sound position: ask it first.
  if (session && session.ready) {
    session.stop({ cancel: true });
    await session.whenIdle();
    session.send("position fen " + fen);
    const messages = await session.sync();
    const refusal = messages.find((text) => text.includes("position unchanged"));
    if (refusal) {
      showProblem("The engine refuses this position: " + refusal);
      return;
    }
  }
  $("problem").hidden = true;
  newGame(fen);
}

async function copyFen() {
  const fen = fenAt(game.ply);
  $("fen").value = fen;
  try {
    await navigator.clipboard.writeText(fen);
    $("fen-note").textContent = "copied";
  } catch {
    $("fen").select();
    $("fen-note").textContent = "selected: press Ctrl+C";
  }
}

// ---- start-up ----

function fillSelect(select, entries) {
  for (const [value, label] of entries) select.add(new Option(label, value));
}

function wireControls() {
  fillSelect($("time-control"), Object.entries(TimeControls).map(([key, control]) => [key, control.label]));
  for (const tab of document.querySelectorAll("[data-mode-tab]")) {
    tab.addEventListener("click", () => setMode(tab.dataset.modeTab));
  }
  $("new-game").addEventListener("click", () => newGame());
  $("analyse").addEventListener("click", startAnalysis);
  $("stop").addEventListener("click", stopAnalysis);
  $("first").addEventListener("click", () => goToPly(0));
  $("back").addEventListener("click", () => goToPly(game.ply - 1));
  $("forward").addEventListener("click", () => goToPly(game.ply + 1));
  $("last").addEventListener("click", () => goToPly(game.moves.length));
  $("flip").addEventListener("click", () =>
    board.setOrientation(board.getOrientation() === COLOR.white ? COLOR.black : COLOR.white),
  );
  $("load-fen").addEventListener("click", () => loadFen($("fen").value));
  $("copy-fen").addEventListener("click", copyFen);
  $("multipv").addEventListener("change", () => page.analysing && startAnalysis());
  $("engine-log").parentElement.addEventListener("toggle", () => {
    $("engine-log").textContent = page.log.join("\n");
  });
  $("bench").addEventListener("click", async () => {
    $("bench").disabled = true;
    $("bench-result").textContent = "running bench…";
    try {
      const result = await runBench();
      page.lastBench = result;
      $("bench-result").textContent =
        result.nodes + " nodes, " + result.nps.toLocaleString("en") + " nodes per second";
    } catch (error) {
      $("bench-result").textContent = "bench failed: " + error.message;
    }
    $("bench").disabled = false;
  });
  document.addEventListener("keydown", (event) => {
    if (event.target instanceof HTMLInputElement || event.target instanceof HTMLSelectElement) return;
    if (event.key === "ArrowLeft") goToPly(game.ply - 1);
    if (event.key === "ArrowRight") goToPly(game.ply + 1);
  });
}

function startEngine() {
  const missing = missingFeature();
  if (missing) {
    setStatus("engine unavailable", "failed");
    showProblem("The engine cannot run in this browser. " + missing);
    return;
  }
  setStatus("loading the engine…", "loading");
  session = new EngineSession({
    onTraffic: logTraffic,
    onReady: (ms) => {
      page.uciokMs = ms;
      page.uciokSinceNavigationMs = performance.now();
      setStatus("engine ready (" + Math.round(ms) + " ms to uciok)", "ready");
      renderAnalysisButtons();
      afterPositionChange();
    },
    onFailure: (message) => {
      setStatus("engine failed", "failed");
      showProblem("The engine failed to load or stopped: " + message + ".");
      page.thinking = null;
      page.analysing = false;
      renderAnalysisButtons();
    },
  });
}

function main() {
  board = new Chessboard($("board"), {
    position: DEFAULT_POSITION,
    assetsUrl: "vendor/cm-chessboard/assets/",
    style: { pieces: { file: "pieces/staunty.svg" }, animationDuration: 150 },
    extensions: [{ class: Markers }, { class: PromotionDialog }],
  });
  graph = new EvalGraph($("graph"), { onPick: goToPly });
  wireControls();
  setMode("play");
  startEngine();
  setInterval(renderClocks, ClockTickMs);
}

main();

// For the browser test and for the curious, from the console.
window.quendrelPage = { game, page, fenAt, get session() { return session; } };
