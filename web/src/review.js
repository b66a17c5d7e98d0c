// Game review: once every position of the main line carries an evaluation,
// each move is judged by how much it lowered the winning chances of the side
// that played it (chances from -1, lost, to +1, won; see evaluation.js):
// a drop of 0.3 or more is a blunder, 0.2 a mistake, 0.1 an inaccuracy —
// unless the move played was the engine's own first choice.
import { nodeList, gameEnd, mainlinePath } from "./tree.js";
import { sortedLines, winningChances, scoreText, lineMoves } from "./evaluation.js";

export const Marks = [
  { kind: "blunder", drop: 0.3, nag: 4, symbol: "??", word: "Blunder" },
  { kind: "mistake", drop: 0.2, nag: 2, symbol: "?", word: "Mistake" },
  { kind: "inaccuracy", drop: 0.1, nag: 6, symbol: "?!", word: "Inaccuracy" },
];
const CpCap = 1000;

// What is known of a position for the review: White's winning chances, its
// centipawn score capped for the average loss, and the text of [%eval].
export function positionValue(root, path, node) {
  const end = gameEnd(root, path);
  if (end) {
    const chances = end.result === "1-0" ? 1 : end.result === "0-1" ? -1 : 0;
    return { chances, cp: chances * CpCap, text: end.reason === "checkmate" ? "#" + (chances > 0 ? "" : "-") + "0" : "0.00" };
  }
  const best = sortedLines(node).find((line) => !line.bound) || sortedLines(node)[0];
  if (!best) return null;
  const cp = best.mate !== undefined ? Math.sign(best.mate) * CpCap : Math.max(-CpCap, Math.min(CpCap, best.cp));
  const text = best.mate !== undefined ? scoreText(best) : (best.cp / 100).toFixed(2);
  return { chances: winningChances(best), cp, text, best };
}

// Marks every move of the main line (node.review = { eval, kind, nag, text,
// better }) and returns each side's summary: { w: {...}, b: {...} } with the
// counts of each kind and the average centipawn loss.
export function reviewGame(root) {
  const path = mainlinePath(root);
  const list = nodeList(root, path);
  const summary = { w: emptySummary(), b: emptySummary() };
  let previous = positionValue(root, "", root);
  let nodePath = "";
  for (let i = 1; i < list.length; ++i) {
    const node = list[i];
    const parent = list[i - 1];
    nodePath += node.id;
    const value = positionValue(root, nodePath, node);
    const mover = parent.fen.split(" ")[1];
    const sign = mover === "w" ? 1 : -1;
    const review = { eval: value ? value.text : undefined };
    if (previous && value) {
      const drop = sign * (previous.chances - value.chances);
      const loss = Math.max(0, sign * (previous.cp - value.cp));
      const side = summary[mover];
      side.moves += 1;
      side.loss += loss;
      const bestWord = previous.best && previous.best.pv[0];
      const mark = bestWord === node.uci ? null : Marks.find((m) => drop >= m.drop);
      if (mark) {
        side[mark.kind] += 1;
        const better = bestWord ? lineMoves(parent.fen, [bestWord])[0] : null;
        Object.assign(review, { kind: mark.kind, nag: mark.nag, drop: Number(drop.toFixed(3)) });
        if (better) review.better = better.san;
        review.text = mark.word + "." + (better ? " " + better.san + " was best." : "");
      }
    }
    node.review = review;
    previous = value;
  }
  for (const side of Object.values(summary)) side.averageLoss = side.moves ? Math.round(side.loss / side.moves) : 0;
  return summary;
}

function emptySummary() {
  return { moves: 0, loss: 0, inaccuracy: 0, mistake: 0, blunder: 0 };
}
