// Engine output as the page keeps it on a node: node.eval = { depth, nodes,
// nps, lines }, where each line is { multipv, depth, cp | mate, wdl, bound,
// pv } with every score from White's point of view (mate > 0: White mates),
// so that a line reads the same whichever side is to move.
import { Chess } from "./vendor/chess.js/chess.js";
import { uciMove } from "./tree.js";

// Stores one parsed info line on node, whose FEN is the position searched.
// Lines without a principal variation only update the progress figures.
export function storeInfo(node, info, multiPv) {
  const white = node.fen.split(" ")[1] === "w";
  const ev = node.eval && node.eval.fen === node.fen ? node.eval : { fen: node.fen, depth: 0, lines: [] };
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
  node.eval = ev;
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

// "W 41% · D 52% · L 7%" from White's side, when the engine gave the odds.
export function wdlText(line) {
  if (!line.wdl) return "";
  const total = line.wdl.reduce((a, b) => a + b, 0) || 1;
  const [w, d, l] = line.wdl.map((n) => Math.round((100 * n) / total));
  return `White ${w}% · draw ${d}% · Black ${l}%`;
}

// The moves of a line in SAN, each with the FEN after it, up to the first
// move that is not legal (none should be).
export function lineMoves(fen, pv) {
  const chess = new Chess(fen);
  const moves = [];
  for (const word of pv) {
    let move;
    try {
      move = chess.move(uciMove(word));
    } catch {
      break;
    }
    moves.push({ uci: word, san: move.san, color: move.color, number: Number(move.before.split(" ")[5]), fen: move.after });
  }
  return moves;
}

// What a bestmove word is in the position fen: "move", "none" (the engine
// had no move to play: (none), 0000, or a move from and to one square), or
// "illegal".
export function bestMoveKind(word, fen) {
  if (!word || word === "(none)" || word === "0000" || word.slice(0, 2) === word.slice(2, 4)) return "none";
  try {
    new Chess(fen).move(uciMove(word));
    return "move";
  } catch {
    return "illegal";
  }
}
