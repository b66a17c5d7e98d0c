// Engine output as the page keeps it on a node: node.eval = { depth, nodes,
// nps, lines }, where each line is { multipv, depth, cp | mate, wdl, bound,
// pv } with every score from White's point of view (mate > 0: White mates),
// so that a line reads the same whichever side is to move.
import { play } from "./rules.js";

// The node's evaluation with one parsed info line added (a new record: the
// tree's setEval stores it); node's FEN is the position searched. Lines
// without a principal variation only update the progress figures.
export function withInfo(node, info, multiPv) {
  const white = node.fen.split(" ")[1] === "w";
  const old = node.eval && node.eval.fen === node.fen ? node.eval : { fen: node.fen, depth: 0, lines: [] };
  const ev = { ...old, lines: [...old.lines] };
  if (info.nodes !== undefined) ev.nodes = info.nodes;
  if (info.nps !== undefined) ev.nps = info.nps;
  if (info.pv.length > 0 && info.depth !== undefined) {
    const line = { multipv: info.multipv, depth: info.depth, pv: info.pv };
    const score = info.score || { cp: 0 };
    if (score.mate !== undefined) line.mate = white ? score.mate : -score.mate;
    else line.cp = white ? score.cp ?? 0 : -(score.cp ?? 0);
    if (info.wdl) line.wdl = white ? info.wdl : [...info.wdl].reverse();
    if (score.bound) line.bound = score.bound;
    ev.lines[info.multipv - 1] = line;
    ev.lines.length = Math.min(ev.lines.length, multiPv);
    if (info.multipv === 1) ev.depth = info.depth;
  }
  return ev;
}

// The lines best first for the side to move (a bound line sorts by its bound).
export function sortedLines(node) {
  if (!node.eval) return [];
  const sign = node.fen.split(" ")[1] === "w" ? 1 : -1;
  return node.eval.lines.filter(Boolean).sort((a, b) => sign * (orderValue(b) - orderValue(a)) || a.multipv - b.multipv);
}

const MateValue = 100000;
// White's score as one number: mates beyond any centipawn score, a nearer
// mate larger.
export function orderValue(line) {
  if (line.mate !== undefined) return line.mate > 0 ? MateValue - line.mate : -MateValue - line.mate;
  return line.cp;
}

// White's winning chances in [-1, 1]: a logistic curve of the centipawn
// score (about 0.5 at three pawns), a mate counting as certain. A mate
// already on the board (mate 0) goes to the side that delivered it.
export function winningChances(line) {
  if (line.mate !== undefined) return line.mate > 0 || Object.is(line.mate, 0) ? 1 : -1;
  const cp = Math.max(-1000, Math.min(1000, line.cp));
  return 2 / (1 + Math.exp(-0.00368208 * cp)) - 1;
}

// White's share of the evaluation bar, 0..1.
export function whiteShare(line) {
  if (line.wdl) {
    const [w, d, l] = line.wdl;
    const total = w + d + l || 1;
    return (w + d / 2) / total;
  }
  return (1 + winningChances(line)) / 2;
}

// "+0.35", "-1.20", "#3" (White mates in three), "#-2" (Black mates in two).
export function scoreText(line) {
  if (line.mate !== undefined) return "#" + (line.mate < 0 ? "-" : "") + Math.abs(line.mate);
  const pawns = line.cp / 100;
  return (pawns > 0 ? "+" : "") + pawns.toFixed(2);
}

// Whole percentages that add to 100: each share rounded down, then the
// points left over go to the largest remainders (the earlier share first on
// a tie), so 38.4 / 33.6 / 28.0 reads 38 / 34 / 28, never 101 in all.
export function percentages(counts) {
  const total = counts.reduce((a, b) => a + b, 0);
  if (total <= 0) return counts.map(() => 0);
  const exact = counts.map((n) => (100 * n) / total);
  const out = exact.map(Math.floor);
  let left = 100 - out.reduce((a, b) => a + b, 0);
  const order = exact.map((x, i) => [x - Math.floor(x), i]).sort((a, b) => b[0] - a[0] || a[1] - b[1]);
  for (const [, i] of order) {
    if (left <= 0) break;
    ++out[i];
    --left;
  }
  return out;
}

// "White 41% · draw 52% · Black 7%", when the engine gave the odds.
export function wdlText(line) {
  if (!line.wdl) return "";
  const [w, d, l] = percentages(line.wdl);
  return `White ${w}% · draw ${d}% · Black ${l}%`;
}

// The moves of a line in SAN, each with the FEN after it, up to the first
// move that is not legal (none should be).
export function lineMoves(fen, pv) {
  const moves = [];
  let at = fen;
  for (const word of pv) {
    const move = play(at, word);
    if (!move) break;
    moves.push({ uci: move.uci, san: move.san, color: move.colour, number: move.number, fen: move.fen, from: word.slice(0, 2),
      to: word.slice(2, 4) });
    at = move.fen;
  }
  return moves;
}

// What a bestmove word is in the position fen: "move", "none" (the engine
// had no move to play: (none), 0000, or a move from and to one square), or
// "illegal".
export function bestMoveKind(word, fen) {
  if (!word || word === "(none)" || word === "0000" || word.slice(0, 2) === word.slice(2, 4)) return "none";
  return play(fen, word) ? "move" : "illegal";
}
