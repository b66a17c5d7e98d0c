// The game as a tree. A node is one position: the move that led to it, its
// FEN, its ply, its children (the first child continues the main line, the
// others are variations) and what is known about it (engine lines, a review
// mark, a comment). A path names a node: the ids of the moves from the root,
// two characters each, so "" is the root and path.slice(0, -2) the parent.
// The functions below are the only ones that change a tree: adding, promoting
// and deleting moves, and the named setters of what is known about a node
// (its evaluation, review mark, comment, glyphs and clock).
import { play, normalise, isCheck, outcomeOf, needsChess960 } from "./rules.js";

export const IdLength = 2;
const Promotions = "qrbn";
const squareIndex = (square) => (square.charCodeAt(0) - 97) + 8 * (square.charCodeAt(1) - 49);

// Two characters from a UCI move: the from square, and the to square with
// the promotion piece folded in (0 none, 1-4 q r b n).
export function moveId(uci) {
  const promotion = uci.length > 4 ? Promotions.indexOf(uci[4].toLowerCase()) + 1 : 0;
  return String.fromCharCode(35 + squareIndex(uci.slice(0, 2)), 35 + squareIndex(uci.slice(2, 4)) + 64 * promotion);
}

export const parentPath = (path) => path.slice(0, -IdLength);
export const isAncestor = (ancestor, path) => path.startsWith(ancestor);

// A tree of one position. chess960: the game is played under the Chess960
// castling rules (so the engine is told UCI_Chess960); a position whose
// castling rights only those rules allow is always one.
export function createTree(fen, { chess960 = false } = {}) {
  const start = normalise(fen);
  return { id: "", ply: plyOfFen(start), fen: start, uci: null, san: null, check: isCheck(start), children: [],
    chess960: chess960 || needsChess960(start) };
}

function plyOfFen(fen) {
  const fields = fen.split(" ");
  return 2 * (Number(fields[5]) - 1) + (fields[1] === "b" ? 1 : 0);
}

// The node at path, or undefined when the path leads nowhere.
export function nodeAtPath(root, path) {
  let node = root;
  for (let i = 0; i < path.length && node; i += IdLength) {
    const id = path.slice(i, i + IdLength);
    node = node.children.find((child) => child.id === id);
  }
  return node;
}

// The nodes from the root to the node at path, both included; shorter when
// the path leads nowhere past some node.
export function nodeList(root, path) {
  const list = [root];
  for (let i = 0; i < path.length; i += IdLength) {
    const id = path.slice(i, i + IdLength);
    const next = list[list.length - 1].children.find((child) => child.id === id);
    if (!next) break;
    list.push(next);
  }
  return list;
}

// The longest path that exists along path.
export function validPath(root, path) {
  return nodeList(root, path).slice(1).map((node) => node.id).join("");
}

// The main line below the node at path: its first children, down to the end.
export function mainlineFrom(root, path) {
  let node = nodeAtPath(root, path);
  let end = path;
  while (node && node.children.length > 0) {
    node = node.children[0];
    end += node.id;
  }
  return end;
}

export const mainlinePath = (root) => mainlineFrom(root, "");

export function isMainline(root, path) {
  const list = nodeList(root, path);
  return list.every((node, i) => i === 0 || list[i - 1].children[0] === node);
}

// Plays move (a UCI word, a SAN word or { from, to, promotion }) in the
// position at path.
// An existing child with the same move is reused, never duplicated. Returns
// the path of the node reached, or null when the move is not legal there.
export function addNode(root, path, move) {
  const parent = nodeAtPath(root, path);
  if (!parent) return null;
  const played = play(parent.fen, move);
  if (!played) return null;
  const id = moveId(played.uci);
  if (!parent.children.some((child) => child.id === id)) {
    parent.children.push({ id, ply: parent.ply + 1, fen: played.fen, uci: played.uci, san: played.san, check: played.check,
      children: [] });
  }
  return path + id;
}

export function uciMove(word) {
  return { from: word.slice(0, 2), to: word.slice(2, 4), promotion: word.length > 4 ? word[4].toLowerCase() : undefined };
}

// Applies fn to the node at path; false when there is none. Only the named
// setters below use it.
function updateAt(root, path, fn) {
  const node = nodeAtPath(root, path);
  if (!node) return false;
  fn(node);
  return true;
}

// Sets a field of what is known about the node at path (undefined, null or
// an empty text or list removes it); false when there is no such node.
const setter = (field, empty) => (root, path, value) =>
  updateAt(root, path, (node) => {
    if (value === undefined || value === null || empty(value)) delete node[field];
    else node[field] = value;
  });

// The engine's output for the position: { fen, depth, nodes, nps, lines }.
export const setEval = setter("eval", () => false);
// The review's judgement of the move: { kind, nag, text, better, betterUci, drop }.
export const setReview = setter("review", () => false);
// The evaluation an imported PGN gave ("0.35", "#-3").
export const setPgnEval = setter("pgnEval", (v) => v === "");
// The person's or the PGN's comment on the move.
export const setComment = setter("comment", (v) => String(v).trim() === "");
// The move's glyphs as NAG numbers ($1 !, $2 ?, ...).
export const setGlyphs = setter("nags", (v) => v.length === 0);
// The clock after the move, from a PGN's [%clk] or the game on the page: "0:02:55".
export const setClock = setter("clock", (v) => v === "");

// Makes the line through path the main line: at every node on it that is
// not its parent's first child, it moves to the front.
export function promoteAt(root, path) {
  const list = nodeList(root, path);
  for (let i = 1; i < list.length; ++i) {
    const siblings = list[i - 1].children;
    const at = siblings.indexOf(list[i]);
    if (at > 0) siblings.unshift(...siblings.splice(at, 1));
  }
}

// Removes the node at path and everything after it.
export function deleteAt(root, path) {
  if (path === "") return false;
  const parent = nodeAtPath(root, parentPath(path));
  if (!parent) return false;
  const before = parent.children.length;
  parent.children = parent.children.filter((child) => child.id !== path.slice(-IdLength));
  return parent.children.length < before;
}

// ---- what the position itself says ----

// A finished position: { result: "1-0" | "0-1" | "1/2-1/2", reason } or
// null. The line from the root is needed for repetitions.
export function gameEnd(root, path) {
  const list = nodeList(root, path);
  const node = list[list.length - 1];
  const outcome = outcomeOf(node.fen);
  if (outcome) return outcome;
  // Only the positions since the last capture or pawn move can come again
  // (the halfmove clock counts them), so the look back stops there.
  const key = positionKey(node.fen);
  const since = list.slice(Math.max(0, list.length - 1 - (Number(node.fen.split(" ")[4]) || 0)));
  if (since.filter((other) => positionKey(other.fen) === key).length >= 3) {
    return { result: "1/2-1/2", reason: "repetition", text: "Draw by threefold repetition" };
  }
  if (Number(node.fen.split(" ")[4]) >= 100) {
    return { result: "1/2-1/2", reason: "fifty", text: "Draw by the fifty-move rule" };
  }
  return null;
}

// The parts of a FEN that make two positions the same for a repetition.
// (An en passant square counts only when a capture there is possible; the
// FENs here come from chess.js, which writes it only then, through rules.js.)
const positionKey = (fen) => fen.split(" ").slice(0, 4).join(" ");

// The UCI moves from the root to path, for "position fen ... moves ...".
export function positionCommand(root, path) {
  const moves = nodeList(root, path).slice(1).map((node) => node.uci);
  return "fen " + root.fen + (moves.length ? " moves " + moves.join(" ") : "");
}

// ---- storage ----

// A plain copy for JSON. Engine lines are kept only as far as the review
// and the graph use them (the best line's score and first move).
export function serialise(node) {
  const out = { id: node.id, ply: node.ply, fen: node.fen, uci: node.uci, san: node.san, check: node.check };
  if (node.chess960) out.chess960 = true;
  if (node.comment) out.comment = node.comment;
  if (node.clock) out.clock = node.clock;
  if (node.nags) out.nags = node.nags;
  if (node.pgnEval) out.pgnEval = node.pgnEval;
  if (node.review) out.review = node.review;
  if (node.eval) out.eval = { depth: node.eval.depth, lines: node.eval.lines.slice(0, 1) };
  out.children = node.children.map(serialise);
  return out;
}

export function deserialise(data) {
  if (!data || typeof data.fen !== "string" || !Array.isArray(data.children)) throw new Error("not a stored game");
  return { ...data, children: data.children.map(deserialise) };
}
