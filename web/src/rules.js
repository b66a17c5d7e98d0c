// The rules of chess as the page needs them: chess.js for the moves and SAN,
// and castling done here, so that Chess960 castles as standard chess does.
// chess.js knows only castling from e1/e8 with rooks in the corners; it is
// given every position without castling rights, and this module adds the
// castlings itself, keeps the rights, and writes them into the FEN.
//
// A castling right is the file of its rook. The FEN's castling field is read
// as KQkq (the outermost rook on that side of the king), Shredder-FEN (the
// rooks' files, "HAha") or X-FEN (KQkq, with a file letter for a rook that
// has another rook further out); it is written as KQkq where that says it,
// else as the rook's file. Castling as a UCI word is the king taking its own
// rook ("e1h1"), the form that names every Chess960 castling and which the
// engine reads with or without UCI_Chess960; the king's two-square step
// ("e1g1") is read too.
import { Chess, DEFAULT_POSITION } from "./vendor/chess.js/chess.js";

export const StartFen = DEFAULT_POSITION;
const Files = "abcdefgh";

// ---- the position as fields ----

// { board: [64] (a1 = 0, h8 = 63; "P", "k", ... or null), turn, rights:
// { w: [files], b: [files] }, ep, halfmove, fullmove }, or throws an Error
// with the problem in chess terms.
export function parse(fen) {
  const fields = String(fen).trim().split(/\s+/);
  if (fields.length < 4) throw new Error("A FEN has at least four fields.");
  const [placement, turn, castling, ep, half = "0", full = "1"] = fields;
  const board = Array(64).fill(null);
  const rows = placement.split("/");
  if (rows.length !== 8) throw new Error("The board has " + rows.length + " ranks; a board has eight.");
  rows.forEach((row, r) => {
    let file = 0;
    for (const c of row) {
      if (/[1-8]/.test(c)) file += Number(c);
      else if (/[pnbrqkPNBRQK]/.test(c) && file < 8) board[8 * (7 - r) + file++] = c;
      else throw new Error(`"${c}" on the board is not a piece.`);
    }
    if (file !== 8) throw new Error("A rank of the board does not have eight squares.");
  });
  if (turn !== "w" && turn !== "b") throw new Error(`"${turn}" is not a side to move.`);
  const rights = parseRights(board, castling);
  return { board, turn, rights, ep, halfmove: Number(half), fullmove: Number(full) };
}

// The castling field as rook files per side; a right whose king or rook is
// missing from the back rank is dropped (see dropped in checkFen).
function parseRights(board, castling) {
  const rights = { w: [], b: [] };
  if (castling === "-") return rights;
  if (!/^[KQkqA-Ha-h]+$/.test(castling) || new Set(castling).size !== castling.length) {
    throw new Error(`"${castling}" is not a set of castling rights.`);
  }
  for (const c of castling) {
    const side = c === c.toUpperCase() ? "w" : "b";
    const rank = side === "w" ? 0 : 7;
    const rook = side === "w" ? "R" : "r";
    const king = kingFile(board, side);
    if (king === null) continue;
    const lower = c.toLowerCase();
    let file = null;
    if (lower === "k" || lower === "q") {
      const range = lower === "k" ? [7, 6, 5, 4, 3, 2, 1].filter((f) => f > king) : [0, 1, 2, 3, 4, 5, 6].filter((f) => f < king);
      file = range.find((f) => board[8 * rank + f] === rook) ?? null;
    } else {
      file = Files.indexOf(lower);
      if (board[8 * rank + file] !== rook) file = null;
    }
    if (file !== null && !rights[side].includes(file)) rights[side].push(file);
  }
  for (const side of ["w", "b"]) {
    const king = kingFile(board, side);
    const east = rights[side].filter((f) => f > king).length;
    const west = rights[side].filter((f) => f < king).length;
    if (east > 1 || west > 1) throw new Error(`"${castling}" gives one king two castlings on the same side.`);
    rights[side].sort((a, b) => b - a);
  }
  return rights;
}

// The file of side's king on its back rank, or null.
function kingFile(board, side) {
  const rank = side === "w" ? 0 : 7;
  const at = board.slice(8 * rank, 8 * rank + 8).indexOf(side === "w" ? "K" : "k");
  return at < 0 ? null : at;
}

function placementOf(board) {
  const rows = [];
  for (let r = 7; r >= 0; --r) {
    let row = "";
    let empty = 0;
    for (let f = 0; f < 8; ++f) {
      const p = board[8 * r + f];
      if (!p) ++empty;
      else {
        if (empty) row += empty;
        empty = 0;
        row += p;
      }
    }
    rows.push(row + (empty ? empty : ""));
  }
  return rows.join("/");
}

// The castling field: K or Q for the outermost rook of its side, else the file.
function rightsText(board, rights) {
  let text = "";
  for (const side of ["w", "b"]) {
    const king = kingFile(board, side);
    const rook = side === "w" ? "R" : "r";
    const rank = side === "w" ? 0 : 7;
    for (const file of rights[side]) {
      const outward = file > king ? [file + 1, 8] : [0, file];
      const outermost = !board.slice(8 * rank + outward[0], 8 * rank + outward[1]).includes(rook);
      const letter = outermost ? (file > king ? "k" : "q") : Files[file];
      text += side === "w" ? letter.toUpperCase() : letter;
    }
  }
  return text || "-";
}

export function format({ board, turn, rights, ep, halfmove, fullmove }) {
  return [placementOf(board), turn, rightsText(board, rights), ep, halfmove, fullmove].join(" ");
}

// The FEN with its castling field written this module's way.
export const normalise = (fen) => format(parse(fen));

const withoutRights = (fen) => {
  const fields = String(fen).trim().split(/\s+/);
  fields[2] = "-";
  return fields.join(" ");
};

const chessOf = (fen) => new Chess(withoutRights(fen));

// ---- attacks, for the castling rules ----

const sq = (file, rank) => (file >= 0 && file < 8 && rank >= 0 && rank < 8 ? 8 * rank + file : -1);

// Whether side by ("w" or "b") attacks square s on board.
function attacked(board, s, by) {
  const f = s % 8;
  const r = Math.floor(s / 8);
  const own = (p, type) => p && (by === "w" ? p === type.toUpperCase() : p === type);
  const pawnRank = by === "w" ? r - 1 : r + 1;
  for (const df of [-1, 1]) if (own(board[sq(f + df, pawnRank)], "p") && sq(f + df, pawnRank) >= 0) return true;
  for (const [df, dr] of [[1, 2], [2, 1], [-1, 2], [-2, 1], [1, -2], [2, -1], [-1, -2], [-2, -1]]) {
    const t = sq(f + df, r + dr);
    if (t >= 0 && own(board[t], "n")) return true;
  }
  for (let df = -1; df <= 1; ++df) {
    for (let dr = -1; dr <= 1; ++dr) {
      const t = sq(f + df, r + dr);
      if ((df || dr) && t >= 0 && own(board[t], "k")) return true;
    }
  }
  const rays = [[1, 0, "r"], [-1, 0, "r"], [0, 1, "r"], [0, -1, "r"], [1, 1, "b"], [1, -1, "b"], [-1, 1, "b"], [-1, -1, "b"]];
  for (const [df, dr, kind] of rays) {
    for (let i = 1; ; ++i) {
      const t = sq(f + df * i, r + dr * i);
      if (t < 0) break;
      const p = board[t];
      if (!p) continue;
      if (own(p, kind) || own(p, "q")) return true;
      break;
    }
  }
  return false;
}

// ---- castling ----

// The castlings legal in the position: [{ from, rookFrom, to, rookTo, side }]
// with squares as indices, side "h" (towards the h-file, O-O) or "a".
function castlings(pos) {
  const out = [];
  const side = pos.turn;
  const enemy = side === "w" ? "b" : "w";
  const rank = side === "w" ? 0 : 7;
  const king = kingFile(pos.board, side);
  if (king === null) return out;
  const from = 8 * rank + king;
  if (attacked(pos.board, from, enemy)) return out;
  for (const file of pos.rights[side]) {
    const wing = file > king ? "h" : "a";
    const kingTo = 8 * rank + (wing === "h" ? 6 : 2);
    const rookTo = 8 * rank + (wing === "h" ? 5 : 3);
    const rookFrom = 8 * rank + file;
    // Every square either piece crosses or lands on is empty but for the two.
    const span = [from, kingTo, rookFrom, rookTo];
    const low = Math.min(...span);
    const high = Math.max(...span);
    let clear = true;
    for (let s = low; s <= high; ++s) if (s !== from && s !== rookFrom && pos.board[s]) clear = false;
    if (!clear) continue;
    // The king crosses no attacked square and lands on none, the rook where
    // it ends up (it may shield the king's square along the rank).
    const after = [...pos.board];
    after[from] = null;
    after[rookFrom] = null;
    after[rookTo] = pos.board[rookFrom];
    after[kingTo] = pos.board[from];
    const step = Math.sign(kingTo - from);
    let safe = !attacked(after, kingTo, enemy);
    for (let s = from + step; step !== 0 && s !== kingTo && safe; s += step) {
      const passing = [...pos.board];
      passing[from] = null;
      if (attacked(passing, s, enemy)) safe = false;
    }
    if (safe) out.push({ from, rookFrom, to: kingTo, rookTo, side: wing, after });
  }
  return out;
}

const name = (s) => Files[s % 8] + (Math.floor(s / 8) + 1);
const index = (square) => Files.indexOf(square[0]) + 8 * (Number(square[1]) - 1);

// The rights left after a move from one square to another: a king that moves
// gives up both, a rook that leaves or is taken on its square its own.
function rightsAfter(pos, from, to) {
  const rights = { w: [...pos.rights.w], b: [...pos.rights.b] };
  const piece = pos.board[from];
  if (piece === "K") rights.w = [];
  if (piece === "k") rights.b = [];
  for (const [side, rank] of [["w", 0], ["b", 7]]) {
    rights[side] = rights[side].filter((file) => 8 * rank + file !== from && 8 * rank + file !== to);
  }
  return rights;
}

// ---- moves ----

// Plays move in fen: { fen, uci, san, check, colour, number }, or null when
// the move is not legal there. move: a UCI word, a SAN word or
// { from, to, promotion }.
export function play(fen, move) {
  let pos;
  try {
    pos = parse(fen);
  } catch {
    return null;
  }
  const castles = castlings(pos);
  const colour = pos.turn;
  const number = pos.fullmove;
  const done = (after, uci, san) => {
    const check = chessOf(after).inCheck();
    const mate = check && isCheckmate(after);
    return { fen: after, uci, san: san + (mate ? "#" : check ? "+" : ""), check, colour, number };
  };
  const castle = (c) => {
    const next = { board: c.after, turn: colour === "w" ? "b" : "w", rights: { ...pos.rights, [colour]: [] }, ep: "-",
      halfmove: pos.halfmove + 1, fullmove: pos.fullmove + (colour === "b" ? 1 : 0) };
    return done(format(next), name(c.from) + name(c.rookFrom), c.side === "h" ? "O-O" : "O-O-O");
  };
  let from;
  let to;
  let promotion;
  if (typeof move === "string" && /^O-O(-O)?[+#]?[!?]*$|^0-0(-0)?[+#]?[!?]*$/.test(move)) {
    const wing = /^(O-O-O|0-0-0)/.test(move) ? "a" : "h";
    const c = castles.find((x) => x.side === wing);
    return c ? castle(c) : null;
  }
  if (typeof move === "string" && /^[a-h][1-8][a-h][1-8][qrbnQRBN]?$/.test(move)) {
    [from, to, promotion] = [move.slice(0, 2), move.slice(2, 4), move[4] && move[4].toLowerCase()];
  } else if (move && typeof move === "object") {
    ({ from, to, promotion } = move);
  } else if (typeof move === "string") {
    return playSan(fen, pos, move.replace(/[!?]+$/, ""));
  } else {
    return null;
  }
  // The king onto its own rook, or its step to the g- or c-file when that is
  // no ordinary king move.
  const c = castles.find((x) => x.from === index(from) && (x.rookFrom === index(to) || (x.to === index(to) && !ordinary(fen, from, to))));
  if (c) return castle(c);
  return playSan(fen, pos, { from, to, promotion });
}

function ordinary(fen, from, to) {
  return chessOf(fen).moves({ square: from, verbose: true }).some((m) => m.to === to);
}

function playSan(fen, pos, move) {
  const chess = chessOf(fen);
  let played;
  try {
    played = chess.move(move);
  } catch {
    return null;
  }
  const next = parse(chess.fen());
  next.rights = rightsAfter(pos, index(played.from), index(played.to));
  const after = format(next);
  const check = chess.inCheck();
  const mate = check && isCheckmate(after);
  const san = played.san.replace(/[+#]$/, "") + (mate ? "#" : check ? "+" : "");
  return { fen: after, uci: played.from + played.to + (played.promotion || ""), san, check, colour: pos.turn, number: pos.fullmove };
}

// Where the piece on square may go, as squares a person may drop it on: its
// moves, and for a king each castling as its rook's square and, when free,
// the square the king lands on.
export function targets(fen, square) {
  const pos = parse(fen);
  const out = chessOf(fen).moves({ square, verbose: true }).map((m) => m.to);
  for (const c of castlings(pos)) {
    if (name(c.from) !== square) continue;
    out.push(name(c.rookFrom));
    if (!out.includes(name(c.to))) out.push(name(c.to));
  }
  return [...new Set(out)];
}

export function isPromotion(fen, from, to) {
  return chessOf(fen).moves({ square: from, verbose: true }).some((m) => m.to === to && m.promotion);
}

export function legalMoveCount(fen) {
  return chessOf(fen).moves().length + castlings(parse(fen)).length;
}

export const isCheck = (fen) => chessOf(fen).inCheck();
export const sideToMove = (fen) => String(fen).trim().split(/\s+/)[1];

function isCheckmate(fen) {
  return chessOf(fen).isCheckmate();
}

export function kingSquare(fen, side) {
  const board = parse(fen).board;
  const at = board.indexOf(side === "w" ? "K" : "k");
  return at < 0 ? null : name(at);
}

// How the position itself ends the game, or null: { result, reason, text }.
// The graph, the move list and the review ask this of every position of the
// game at each redraw, and the answer depends on the FEN alone: it is
// remembered (a bounded cache, emptied when full).
const outcomes = new Map();
const OutcomeCacheSize = 4096;

export function outcomeOf(fen) {
  if (outcomes.has(fen)) return outcomes.get(fen);
  if (outcomes.size >= OutcomeCacheSize) outcomes.clear();
  const outcome = computeOutcome(fen);
  outcomes.set(fen, outcome);
  return outcome;
}

function computeOutcome(fen) {
  const chess = chessOf(fen);
  if (chess.isCheckmate()) {
    const winner = chess.turn() === "w" ? "Black" : "White";
    return { result: winner === "White" ? "1-0" : "0-1", reason: "checkmate", text: winner + " wins by checkmate" };
  }
  // A castling is never played out of check, so only a stalemate can hide one.
  if (chess.isStalemate() && castlings(parse(fen)).length === 0) {
    return { result: "1/2-1/2", reason: "stalemate", text: "Draw by stalemate" };
  }
  if (chess.isInsufficientMaterial()) return { result: "1/2-1/2", reason: "insufficient", text: "Draw: neither side can mate" };
  return null;
}

// Whether the position's castling rights need the Chess960 rules: a king off
// the e-file or a rook off its corner.
export function needsChess960(fen) {
  const pos = parse(fen);
  return ["w", "b"].some((side) => pos.rights[side].length > 0 &&
    (kingFile(pos.board, side) !== 4 || pos.rights[side].some((file) => file !== 0 && file !== 7)));
}

// The Chess960 start position number n (0..959) in the standard numbering,
// where 518 is the usual start: the bishops, the queen and the knights take
// their files from n's digits, and rook, king, rook fill the rest in order.
export function chess960Fen(n) {
  const rank = Array(8).fill(null);
  let rest = n;
  rank[2 * (rest % 4) + 1] = "b";
  rest = Math.floor(rest / 4);
  rank[2 * (rest % 4)] = "b";
  rest = Math.floor(rest / 4);
  const free = () => rank.map((p, i) => (p ? -1 : i)).filter((i) => i >= 0);
  rank[free()[rest % 6]] = "q";
  rest = Math.floor(rest / 6);
  const Knights = [[0, 1], [0, 2], [0, 3], [0, 4], [1, 2], [1, 3], [1, 4], [2, 3], [2, 4], [3, 4]];
  const empty = free();
  for (const i of Knights[rest]) rank[empty[i]] = "n";
  const last = free();
  rank[last[0]] = "r";
  rank[last[1]] = "k";
  rank[last[2]] = "r";
  const back = rank.join("");
  return normalise(`${back}/pppppppp/8/8/8/8/PPPPPPPP/${back.toUpperCase()} w KQkq - 0 1`);
}
