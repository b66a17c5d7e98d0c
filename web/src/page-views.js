// The page's views, drawn from the controller's state: the board with its
// markers and arrows, the status line, the move list and what is known of
// the current move, the engine lines and the evaluation bar, the graph, the
// review's summary, the clocks and which controls may be used. They keep no
// game of their own: the controller calls redraw() after every change.
import { COLOR, INPUT_EVENT_TYPE } from "./vendor/cm-chessboard/src/Chessboard.js";
import { MARKER_TYPE } from "./vendor/cm-chessboard/src/extensions/markers/Markers.js";
import { ARROW_TYPE } from "./vendor/cm-chessboard/src/extensions/arrows/Arrows.js";
import { PROMOTION_DIALOG_RESULT_TYPE } from "./vendor/cm-chessboard/src/extensions/promotion-dialog/PromotionDialog.js";
import * as T from "./tree.js";
import * as R from "./rules.js";
import { sortedLines, lineMoves } from "./evaluation.js";
import { NagText } from "./pgn.js";
import { summarise, positionValue, markOf } from "./review.js";
import { resultWords } from "./game.js";
import { formatClock } from "./clock.js";
import { renderMoves, renderLines, renderEvalBar } from "./views.js";

const $ = (id) => document.getElementById(id);
const CheckMarker = { class: "marker-check", slice: "markerSquare" };
// The arrows of the engine lines, strongest first, and of the better move.
const LineArrows = [ARROW_TYPE.info, ARROW_TYPE.secondary, ARROW_TYPE.secondary, ARROW_TYPE.secondary, ARROW_TYPE.secondary];
const BetterArrow = ARROW_TYPE.success;

// page: the controller's state (ctrl), the board and the graph, and what the
// views ask of the controller (see app.js, where it is made).
export function createViews(page) {
  const { ctrl, board, graph, conductor, node, sideToMove, gameNode, inGame, tabOf } = page;
  const { jump, playLine, personMoves, analysisLines, gameHeaders, remainingMs, clockRunning, lostOnTime } = page;


  function redraw() {
    const n = node();
    const end = T.gameEnd(ctrl.tree, ctrl.path);
    updateBoard(n, end);
    redrawEngine();
    renderMoves($("moves"), ctrl.tree, ctrl.path, { onJump: jump, result: resultText() });
    $("fen").value = n.fen;
    $("status-line").textContent = statusText(n, end);
    $("variation-tools").hidden = tabOf(ctrl.mode) !== "analyse" || T.isMainline(ctrl.tree, ctrl.path);
    renderGameInfo();
    renderMoveNote(n);
    redrawGraph();
    renderSummary();
    renderButtons();
    document.body.dataset.mode = tabOf(ctrl.mode);
    document.body.dataset.state = ctrl.mode;
    renderClocks();
  }

  function statusText(n, end) {
    if (end) return end.text + ".";
    if (inGame()) {
      if (ctrl.game.end) return (resultWords({ ...ctrl.headers, ...gameHeaders() }) || ctrl.game.end.text) + ".";
      if (ctrl.path !== ctrl.game.path) return "Looking back: the game goes on at its last move.";
      if (ctrl.thinking) return "The engine is thinking…";
      return (sideToMove(n) === "w" ? "White" : "Black") + " to move: your turn.";
    }
    const words = ctrl.path === T.mainlinePath(ctrl.tree) ? resultWords(ctrl.headers) : "";
    if (words) return words + ".";
    return (sideToMove(n) === "w" ? "White" : "Black") + " to move" + (n.check ? ", in check." : ".");
  }

  // The result written at the end of the move list: of the game in Play, or
  // of the main line's last position when it is finished, or the PGN's.
  function resultText() {
    const end = T.gameEnd(ctrl.tree, T.mainlinePath(ctrl.tree));
    if (end) return end.result.replace("1/2-1/2", "½-½") + " · " + end.text;
    if (inGame()) return ctrl.game.end ? resultWords(gameHeaders()) : "";
    return resultWords(ctrl.headers);
  }

  function renderGameInfo() {
    const h = ctrl.headers;
    const known = (v) => v && v !== "?" && !/^\?+(\.\?+)*$/.test(v);
    const players = known(h.White) || known(h.Black) ? (known(h.White) ? h.White : "?") + " – " + (known(h.Black) ? h.Black : "?") : "";
    const parts = [players, known(h.Event) ? h.Event : "", known(h.Site) ? h.Site : "", known(h.Date) ? h.Date : "",
      h.Result && h.Result !== "*" ? h.Result.replace("1/2-1/2", "½-½") : ""].filter(Boolean);
    $("game-info").textContent = parts.join(" · ");
    $("game-info").hidden = parts.length === 0;
  }

  // Under the moves: the current move's review mark with the better move, its
  // comment (editable) and its glyphs.
  function renderMoveNote(n) {
    const review = n.review && n.review.kind ? n.review : null;
    $("move-review").textContent = review ? review.text || "" : "";
    $("move-review").hidden = !review;
    const editor = $("comment");
    if (document.activeElement !== editor) editor.value = n.comment || "";
    $("annotation").hidden = ctrl.path === "" || ctrl.mode === "playing";
    const glyphs = $("glyph");
    const own = (n.nags || []).map((nag) => NagText[nag] || "$" + nag).join(" ");
    glyphs.options[0].textContent = own ? "glyphs: " + own : "add a glyph…";
    glyphs.value = "";
  }

  // The engine's thinking is hidden while a game is played, unless the person
  // asks to see it; shown in Analyse, during a review and after the game.
  const showEngine = () => ctrl.mode !== "playing" || ctrl.settings.showThinking;

  function redrawEngine() {
    const n = node();
    const end = T.gameEnd(ctrl.tree, ctrl.path);
    const show = showEngine() && !end && ctrl.mode !== "board" && !(ctrl.mode === "over" && !n.eval);
    const multiPv = ctrl.mode === "analysing" ? analysisLines() : 1;
    renderLines($("lines"), $("search-summary"), n, { onPlayLine: playLine, onPreview: preview, multiPv, show: show || (ctrl.mode === "board" && Boolean(n.eval)) });
    // Room for the lines that may come: as many as asked for in Analyse, one
    // in Play, none while the thinking is hidden.
    $("thinking").style.setProperty("--reserved-lines", !showEngine() ? 0 : tabOf(ctrl.mode) === "analyse" ? analysisLines() : 1);
    const barShown = (showEngine() && (show || Boolean(n.eval))) || Boolean(n.review) || Boolean(n.pgnEval);
    renderEvalBar($("eval-bar"), n, { end, show: barShown, whiteAtBottom: board.getOrientation() === COLOR.white });
    board.removeArrows();
    if (show && ctrl.mode === "analysing") {
      sortedLines(n).slice(0, multiPv).reverse().forEach((line, i, all) => {
        board.addArrow(LineArrows[all.length - 1 - i], line.pv[0].slice(0, 2), line.pv[0].slice(2, 4));
      });
    }
    // A marked move: the better move, in the position before it.
    if (n.review && n.review.betterUci && ctrl.mode !== "playing") {
      const move = lineMoves(T.nodeAtPath(ctrl.tree, T.parentPath(ctrl.path)).fen, [n.review.betterUci])[0];
      if (move) board.addArrow(BetterArrow, move.from, castleTarget(move));
    }
  }

  // Where the arrow of a castling points: the king's square after it.
  function castleTarget(move) {
    if (!move.san.startsWith("O-O")) return move.to;
    return (move.san.startsWith("O-O-O") ? "c" : "g") + move.from[1];
  }

  // A move of an engine line under the pointer: the board shows the position
  // after it until the pointer leaves (null), without changing the path.
  function preview(move) {
    const n = node();
    board.setPosition(move ? move.fen : n.fen, false);
    board.removeArrows();
    board.removeMarkers(MARKER_TYPE.square);
    if (move) {
      board.addMarker(MARKER_TYPE.square, move.from);
      board.addMarker(MARKER_TYPE.square, move.to);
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
    if (n.check) board.addMarker(CheckMarker, R.kingSquare(n.fen, sideToMove(n)));
    enableInput(end);
  }

  function personMayMove(end) {
    if (end || ctrl.mode === "reviewing" || ctrl.mode === "over") return false;
    if (ctrl.mode === "board" || ctrl.mode === "analysing") return true;
    return ctrl.path === ctrl.game.path && sideToMove() === ctrl.settings.colour && !ctrl.thinking;
  }

  function enableInput(end) {
    board.disableMoveInput();
    if (!personMayMove(end)) return;
    const colour = ctrl.mode === "playing" ? (ctrl.settings.colour === "w" ? COLOR.white : COLOR.black) : undefined;
    board.enableMoveInput(onBoardInput, colour);
  }

  // Board input: a piece may go to its legal squares; a king castles by going
  // onto its own rook (as in Chess960) or, where that is no other move, to
  // the square it lands on.
  function onBoardInput(event) {
    const fen = node().fen;
    switch (event.type) {
      case INPUT_EVENT_TYPE.moveInputStarted: {
        const targets = R.targets(fen, event.squareFrom);
        for (const square of targets) board.addMarker(MARKER_TYPE.dot, square);
        return targets.length > 0;
      }
      case INPUT_EVENT_TYPE.validateMoveInput: {
        board.removeMarkers(MARKER_TYPE.dot);
        if (!R.targets(fen, event.squareFrom).includes(event.squareTo)) return false;
        if (R.isPromotion(fen, event.squareFrom, event.squareTo)) {
          board.showPromotionDialog(event.squareTo, sideToMove() === "w" ? COLOR.white : COLOR.black, (result) => {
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

  // The main line's positions for the graph; while a game is played with the
  // thinking hidden, only what the PGN or a review said.
  function mainlinePoints() {
    const end = T.mainlinePath(ctrl.tree);
    const list = T.nodeList(ctrl.tree, end);
    const hidden = !showEngine();
    let path = "";
    return list.map((n, i) => {
      if (i > 0) path += n.id;
      const value = hidden ? null : positionValue(ctrl.tree, path, n);
      const mark = markOf(n);
      return { path, ply: n.ply, chances: value ? value.chances : null, text: value ? value.text : null, node: n,
        mark: mark && mark.kind };
    });
  }

  let graphPoints = [];
  function redrawGraph() {
    graphPoints = mainlinePoints();
    const current = graphPoints.findIndex((point) => point.path === ctrl.path);
    graph.draw(graphPoints.map((point) => (point.chances === null ? null : point)), current, graphPoints.length ? graphPoints[0].ply : 0);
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
    const ready = conductor.ready;
    $("analyse").disabled = !ready || ctrl.mode !== "board";
    // Nothing runs in a finished position, so there is nothing to stop.
    $("stop").disabled = ctrl.mode !== "analysing" || Boolean(T.gameEnd(ctrl.tree, ctrl.path));
    $("review").disabled = !ready || ctrl.mode === "playing";
    $("review").textContent = ctrl.mode === "reviewing" ? "Stop review" : "Review game";
    $("takeback").disabled = !inGame() || (ctrl.game.path.length <= ctrl.game.start.length && !ctrl.game.end);
    $("resign").disabled = ctrl.mode !== "playing";
    $("offer-draw").disabled = ctrl.mode !== "playing";
    $("show-thinking").checked = ctrl.settings.showThinking;
    for (const tab of document.querySelectorAll("[data-mode-tab]")) {
      tab.classList.toggle("selected", tab.dataset.modeTab === tabOf(ctrl.mode));
    }
    $("play-panel").hidden = tabOf(ctrl.mode) !== "play";
    $("analyse-panel").hidden = tabOf(ctrl.mode) !== "analyse";
  }

  function renderSummary() {
    const table = $("review-summary");
    const summary = summarise(ctrl.tree);
    table.hidden = !summary;
    if (!summary) return;
    const names = { w: ctrl.headers.White && ctrl.headers.White !== "?" ? ctrl.headers.White : "White",
      b: ctrl.headers.Black && ctrl.headers.Black !== "?" ? ctrl.headers.Black : "Black" };
    table.tBodies[0].replaceChildren(
      ...["w", "b"].map((side) => {
        const row = document.createElement("tr");
        row.dataset.side = side;
        const s = summary[side];
        const cells = [names[side], s.accuracy === null ? "–" : s.accuracy.toFixed(1) + "%", s.inaccuracy, s.mistake, s.blunder,
          s.averageLoss === null ? "–" : s.averageLoss + " cp"];
        for (const text of cells) {
          const cell = document.createElement("td");
          cell.textContent = text;
          row.append(cell);
        }
        return row;
      }),
    );
  }

  function renderClocks() {
    const bottom = ctrl.settings.colour;
    const top = bottom === "w" ? "b" : "w";
    const show = inGame() && ctrl.clock.enabled;
    for (const [id, side] of [["clock-top", top], ["clock-bottom", bottom]]) {
      const element = $(id);
      element.hidden = !show;
      if (!show) continue;
      element.textContent = (side === "w" ? "White " : "Black ") + formatClock(remainingMs(side));
      element.classList.toggle("running", clockRunning() && sideToMove(gameNode()) === side);
    }
    if (show && clockRunning()) {
      const side = sideToMove(gameNode());
      if (remainingMs(side) <= 0) {
        ctrl.clock.flag(side);
        lostOnTime(side);
      }
    }
  }

  return { redraw, redrawEngine, redrawGraph, renderButtons, renderClocks, describePoint, pointPath: (i) => graphPoints[i] && graphPoints[i].path };
}
