// Game review: once every position of the main line carries an evaluation,
// each move is judged by how much it lowered the winning chances of the side
// that played it (chances from -1, lost, to +1, won; see evaluation.js):
// a drop of 0.3 or more is a blunder, 0.2 a mistake, 0.1 an inaccuracy —
// unless the move played was the engine's own first choice.
//
// Nothing here writes the tree: reviewMarks returns the marks, which the
// controller stores with the tree's setReview, and summarise reads the tree
// as it stands, so that the summary follows every change to the game.
import { nodeList, gameEnd, mainlinePath, IdLength } from "./tree.js";
import { sortedLines, winningChances, scoreText, lineMoves } from "./evaluation.js";

export const Marks = [
  { kind: "blunder", drop: 0.3, nag: 4, symbol: "??", word: "Blunder" },
  { kind: "mistake", drop: 0.2, nag: 2, symbol: "?", word: "Mistake" },
  { kind: "inaccuracy", drop: 0.1, nag: 6, symbol: "?!", word: "Inaccuracy" },
];
const CpCap = 1000;

// A PGN's "[%eval 0.35]" or "[%eval #-3]" as a line from White's side.
export function pgnEvalLine(text) {
  const mate = /^#(-?\d+)$/.exec(text);
  if (mate) return { mate: Number(mate[1]), pv: [] };
  const pawns = Number(text);
  return Number.isFinite(pawns) ? { cp: Math.round(pawns * 100), pv: [] } : null;
}

// What is known of a position for the review: White's winning chances, its
// centipawn score capped for the average loss, and the text of [%eval]; from
// the engine's lines, else from the evaluation an imported PGN gave.
export function positionValue(root, path, node) {
  const end = gameEnd(root, path);
  if (end) {
    const chances = end.result === "1-0" ? 1 : end.result === "0-1" ? -1 : 0;
    return { chances, cp: chances * CpCap, text: end.reason === "checkmate" ? "#" + (chances > 0 ? "" : "-") + "0" : "0.00" };
  }
  const lines = sortedLines(node);
  const best = lines.find((line) => !line.bound) || lines[0] || (node.pgnEval && pgnEvalLine(node.pgnEval));
  if (!best) return null;
  const cp = best.mate !== undefined ? Math.sign(best.mate) * CpCap : Math.max(-CpCap, Math.min(CpCap, best.cp));
  const text = best.mate !== undefined ? scoreText(best) : (best.cp / 100).toFixed(2);
  return { chances: winningChances(best), cp, text, best: best.pv.length ? best : undefined };
}

// The positions a review searches: the main line's, leaving out finished
// ones (no engine is asked about them), cut into runs of consecutive
// positions, one run for a single engine, RunsPerEngine for each of several
// (reviewed side by side, see review-crew.js). An engine takes a run with
// its tables cleared and walks it from its last position back to its first,
// keeping its table: each search finds the results of the positions after
// it already there, so that a tactic the game went on to show is known when
// the move before it is judged, and the search is cheaper. That knowledge
// builds up over a few positions, so a run first searches the WarmUp
// positions after its own (the next run's, which gives their results), to
// start its walk about as well informed as a walk through the whole game. A run
// depends on nothing outside it: for a given number of engines, the verdicts
// are the same whichever engine searches which run, and in whatever order.
// reviewPositions gives the positions in the order of the game; reviewRuns
// the runs, [{ warmUp, paths }], each list in the order searched.
export const RunsPerEngine = 2;
export const WarmUp = 3;

export function reviewPositions(root) {
  const end = mainlinePath(root);
  const paths = [];
  for (let i = 0; i <= end.length; i += IdLength) {
    const path = end.slice(0, i);
    if (!gameEnd(root, path)) paths.push(path);
  }
  return paths;
}

export function reviewRuns(root, engines = 1) {
  const paths = reviewPositions(root);
  const count = Math.max(1, Math.min(paths.length, engines > 1 ? engines * RunsPerEngine : 1));
  const length = Math.ceil(paths.length / count);
  const runs = [];
  for (let first = 0; first < paths.length; first += length) {
    const last = Math.min(paths.length, first + length);
    runs.push({ warmUp: paths.slice(last, last + WarmUp).reverse(), paths: paths.slice(first, last).reverse() });
  }
  return runs;
}

// The main line's moves, each with the values before and after it.
function mainlineMoves(root) {
  const list = nodeList(root, mainlinePath(root));
  const moves = [];
  let path = "";
  let previous = positionValue(root, "", root);
  for (let i = 1; i < list.length; ++i) {
    path += list[i].id;
    const value = positionValue(root, path, list[i]);
    moves.push({ path, node: list[i], parent: list[i - 1], mover: list[i - 1].fen.split(" ")[1], before: previous, after: value });
    previous = value;
  }
  return moves;
}

// The review of every move of the main line: [{ path, review }] with review
// = { eval, kind, nag, drop, better, betterUci, text } (kind and the rest
// only for a marked move).
export function reviewMarks(root) {
  return mainlineMoves(root).map(({ path, node, parent, mover, before, after }) => {
    const review = { eval: after ? after.text : undefined };
    if (before && after) {
      const sign = mover === "w" ? 1 : -1;
      const drop = sign * (before.chances - after.chances);
      const bestWord = before.best && before.best.pv[0];
      const mark = bestWord && lineMoves(parent.fen, [bestWord])[0]?.uci === node.uci ? null : Marks.find((m) => drop >= m.drop);
      if (mark) {
        const better = bestWord ? lineMoves(parent.fen, [bestWord])[0] : null;
        Object.assign(review, { kind: mark.kind, nag: mark.nag, drop: Number(drop.toFixed(3)) });
        if (better) Object.assign(review, { better: better.san, betterUci: better.uci });
        review.text = markText(mark, review.better);
      }
    }
    return { path, review };
  });
}

export const markText = (mark, better) => mark.word + "." + (better ? " " + better + " was best." : "");

// The mark a move carries: the review's, else a ?!, ? or ?? glyph of its own.
export function markOf(node) {
  if (node.review && node.review.kind) return Marks.find((m) => m.kind === node.review.kind);
  return Marks.find((m) => (node.nags || []).includes(m.nag)) || null;
}

// The accuracy of one move, in percent, from the mover's winning percentage
// before and after it (0..100, 50 + 50 * chances): 100 for no loss, falling
// exponentially with the percentage points lost.
export function moveAccuracy(beforePercent, afterPercent) {
  const lost = Math.max(0, beforePercent - afterPercent);
  return Math.max(0, Math.min(100, 103.1668 * Math.exp(-0.04354 * lost) - 3.1669));
}

// Each side's summary of the main line as the tree stands: { w, b } with the
// count of each mark, the moves whose positions before and after are both
// evaluated, their average centipawn loss and the side's accuracy (the mean
// of its moves' accuracies, one decimal), or null when the main line holds
// neither a mark nor an evaluated move.
export function summarise(root) {
  const summary = { w: emptySummary(), b: emptySummary() };
  let any = false;
  for (const { node, mover, before, after } of mainlineMoves(root)) {
    const side = summary[mover];
    const mark = markOf(node);
    if (mark) {
      side[mark.kind] += 1;
      any = true;
    }
    if (!before || !after) continue;
    any = true;
    const sign = mover === "w" ? 1 : -1;
    side.moves += 1;
    side.loss += Math.max(0, sign * (before.cp - after.cp));
    side.accuracySum += moveAccuracy(50 + 50 * sign * before.chances, 50 + 50 * sign * after.chances);
  }
  if (!any) return null;
  for (const side of Object.values(summary)) {
    side.averageLoss = side.moves ? Math.round(side.loss / side.moves) : null;
    side.accuracy = side.moves ? Math.round((10 * side.accuracySum) / side.moves) / 10 : null;
    delete side.accuracySum;
    delete side.loss;
  }
  return summary;
}

function emptySummary() {
  return { moves: 0, loss: 0, accuracySum: 0, inaccuracy: 0, mistake: 0, blunder: 0 };
}
