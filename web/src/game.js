// Play's decisions that need no page: the engine's answer to a draw offer,
// the delay that gives a level a natural time on the clock, how a game's end
// reads, and the clocks a takeback goes back to.
import { nodeList } from "./tree.js";
import { sortedLines } from "./evaluation.js";
import { parseClockTag } from "./clock.js";

// The engine takes a draw when its own score is at most this (centipawns,
// from its side): it is not better, so a draw costs it nothing.
export const DrawAcceptCp = 10;

// Whether the engine, playing side, accepts a draw: its latest score of the
// game, from the last position it searched. Without one it declines.
export function acceptsDraw(root, gamePath, side) {
  const list = nodeList(root, gamePath);
  for (let i = list.length - 1; i >= 0; --i) {
    const best = sortedLines(list[i])[0];
    if (!best) continue;
    const white = best.mate !== undefined ? (best.mate > 0 ? 1e6 : -1e6) : best.cp;
    return (side === "w" ? white : -white) <= DrawAcceptCp;
  }
  return false;
}

// The least time a level takes for a move, in milliseconds: a share of what
// a person would spend (most of a time per move; on a clock half of a
// fortieth of the time left plus most of the increment), between MinThinkMs
// and MaxThinkMs, and on a clock never more than a twentieth of the time
// left, so that a level's manners never lose it the game on time. The search
// is the same; only its answer waits, so the level plays no better for it.
export const MinThinkMs = 400;
export const MaxThinkMs = 4000;
export function naturalDelayMs(control, leftMs) {
  const clamp = (ms) => Math.max(MinThinkMs, Math.min(MaxThinkMs, ms));
  if (control.moveMs !== undefined) return Math.round(Math.min(control.moveMs, clamp(0.6 * control.moveMs)));
  return Math.round(Math.min(leftMs / 20, clamp(0.5 * (leftMs / 40 + 0.8 * (control.incMs || 0)))));
}

// The clocks after the game's moves up to path: each side's clock as its last
// move left it ([%clk] on the move), else the starting time.
export function clocksAt(root, path, baseMs) {
  const left = { w: baseMs, b: baseMs };
  for (const node of nodeList(root, path).slice(1)) {
    const ms = node.clock ? parseClockTag(node.clock) : null;
    if (ms !== null) left[node.ply % 2 === 1 ? "w" : "b"] = ms;
  }
  return left;
}

// How a result reads when the board does not show it: from the headers'
// Result and Termination ("1-0 · Black resigned", "0-1 · Black wins on
// time", "½-½ · Draw agreed"), or "" when the game goes on.
export function resultWords(headers) {
  const result = headers.Result;
  if (!result || result === "*") return "";
  const termination = String(headers.Termination || "").toLowerCase();
  const shown = result.replace("1/2-1/2", "½-½");
  if (result === "1/2-1/2") return shown + " · " + (termination.includes("time") ? "Draw on time" : "Draw agreed");
  const winner = result === "1-0" ? "White" : "Black";
  const loser = result === "1-0" ? "Black" : "White";
  if (termination.includes("time")) return shown + " · " + winner + " wins on time";
  if (termination.includes("abandon")) return shown + " · " + loser + " left the game";
  return shown + " · " + loser + " resigned";
}
