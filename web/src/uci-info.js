// Reading the engine's "info" lines and writing its moves for people.
import { Chess } from "./vendor/chess.js/chess.js";

// The fields of one "info" line, or null for an "info string". A line
// without a principal variation (the current move, the once-a-second
// progress line) has an empty pv.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== "info") return null;
  const info = { multipv: 1, pv: [] };
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word === "pv") {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === "string") return null;
    if (word === "score") {
      const kind = words[i + 1];
      const value = Number(words[i + 2]);
      if (kind === "cp") info.scoreCp = value;
      else if (kind === "mate") info.mate = value;
      i += 2;
      if (words[i + 1] === "lowerbound" || words[i + 1] === "upperbound") info.bound = words[++i];
      continue;
    }
    if (["depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull"].includes(word)) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}

// The score from White's point of view, in centipawns; a mate counts as
// MateCp less the moves to it, so that a nearer mate is the larger score.
export const MateCp = 100000;

export function whiteScoreCp(info, sideToMove) {
  let cp;
  if (info.mate !== undefined) cp = info.mate > 0 ? MateCp - info.mate : -MateCp - info.mate;
  else cp = info.scoreCp ?? 0;
  return sideToMove === "w" ? cp : -cp;
}

// "+0.35", "-1.20", "#3" (White mates in three), "#-2" (Black mates in two).
export function scoreText(info, sideToMove) {
  if (info.mate !== undefined) {
    const whiteMates = (info.mate > 0) === (sideToMove === "w");
    return "#" + (whiteMates ? "" : "-") + Math.abs(info.mate);
  }
  const pawns = whiteScoreCp(info, sideToMove) / 100;
  return (pawns > 0 ? "+" : "") + pawns.toFixed(2);
}

// A UCI move word (e2e4, e7e8q) as chess.js takes it.
export function uciToMove(word) {
  return { from: word.slice(0, 2), to: word.slice(2, 4), promotion: word.length > 4 ? word[4].toLowerCase() : undefined };
}

export function moveToUci(move) {
  return move.from + move.to + (move.promotion || "");
}

// The line in SAN with move numbers ("12. Nf3 Nc6 13. d4", "12... Nc6 13. d4"),
// up to the first move that is not legal (none should be).
export function pvToSan(fen, pv) {
  const game = new Chess(fen);
  const parts = [];
  for (const word of pv) {
    let move;
    try {
      move = game.move(uciToMove(word));
    } catch {
      break;
    }
    const number = Number(game.fen().split(" ")[5]);
    if (move.color === "w") parts.push(number + ". " + move.san);
    else parts.push((parts.length === 0 ? number - 1 + "... " : "") + move.san);
  }
  return parts.join(" ");
}
