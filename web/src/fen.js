// Reading a FEN typed or pasted by a person. checkFen returns
// { ok: true, fen, notes } with the FEN completed and tidied (missing move
// counters added, castling rights that the pieces do not allow dropped, an
// impossible en passant square cleared; notes says what changed), or
// { ok: false, error } with the problem in chess terms.
import { Chess } from "./vendor/chess.js/chess.js";
import { parse, format } from "./rules.js";

const Pieces = "pnbrqk";

export function checkFen(text) {
  const fields = String(text).trim().split(/\s+/).filter(Boolean);
  if (fields.length === 0) return fail("The FEN is empty.");
  if (fields.length > 6) return fail("A FEN has at most six fields; this one has " + fields.length + ".");
  const notes = [];
  const [placement, side = "w", castling = "-", enPassant = "-", halfmove = "0", fullmove = "1"] = fields;
  if (fields.length < 2) notes.push("White to move assumed");

  const rows = placement.split("/");
  if (rows.length !== 8) return fail("The board has " + rows.length + " ranks; a board has eight, separated by /.");
  const board = []; // board[rank 0..7 from the 8th][file]
  for (let r = 0; r < 8; ++r) {
    const row = [];
    for (const c of rows[r]) {
      if (/[1-8]/.test(c)) for (let n = 0; n < Number(c); ++n) row.push(null);
      else if (Pieces.includes(c.toLowerCase())) row.push(c);
      else return fail(`"${c}" on the ${ordinal(8 - r)} rank is not a piece (K Q R B N P for White, k q r b n p for Black).`);
    }
    if (row.length !== 8) {
      return fail(`The ${ordinal(8 - r)} rank has ${row.length} squares; a rank has eight.`);
    }
    board.push(row);
  }
  const at = (square) => board[8 - Number(square[1])][square.charCodeAt(0) - 97];
  const count = (piece) => board.flat().filter((p) => p === piece).length;

  for (const [name, upper] of [["White", true], ["Black", false]]) {
    const p = (c) => (upper ? c.toUpperCase() : c);
    const kings = count(p("k"));
    if (kings !== 1) return fail(`${name} has ${kings === 0 ? "no king" : kings + " kings"}; each side has exactly one.`);
    const pawns = count(p("p"));
    if (pawns > 8) return fail(`${name} has ${pawns} pawns; a side has at most eight.`);
    // Every piece beyond the starting set came from a promoted pawn.
    const extra =
      Math.max(0, count(p("q")) - 1) + Math.max(0, count(p("r")) - 2) +
      Math.max(0, count(p("b")) - 2) + Math.max(0, count(p("n")) - 2);
    if (pawns + extra > 8) {
      return fail(`${name} has ${pawns} pawns and ${extra} promoted pieces; a side has only eight pawns to promote.`);
    }
  }
  for (const r of [0, 7]) {
    if (board[r].some((piece) => piece && piece.toLowerCase() === "p")) {
      return fail(`A pawn stands on the ${ordinal(8 - r)} rank, where no pawn can be.`);
    }
  }

  if (side !== "w" && side !== "b") return fail(`"${side}" is not a side to move: write w for White or b for Black.`);

  // KQkq, Shredder-FEN (the rooks' files) or X-FEN: see rules.js. A right
  // without its king and rook on the back rank is dropped.
  if (castling !== "-" && (!/^[KQkqA-Ha-h]+$/.test(castling) || new Set(castling).size !== castling.length)) {
    return fail(`"${castling}" is not a set of castling rights: write some of K Q k q (or the rooks' files, as in Chess960), or -.`);
  }
  let rights = "-";
  try {
    const placed = parse([placement, side, castling, "-"].join(" "));
    rights = format({ ...placed, ep: "-", halfmove: 0, fullmove: 1 }).split(" ")[2];
    const kept = placed.rights.w.length + placed.rights.b.length;
    const asked = castling === "-" ? 0 : castling.length;
    if (kept < asked) notes.push("castling " + castling + " " + (kept ? "read as " + rights : "dropped") + ": a king or rook is not where castling needs it");
  } catch (error) {
    return fail(error.message);
  }

  let ep = enPassant;
  if (ep !== "-") {
    if (!/^[a-h][36]$/.test(ep)) return fail(`"${ep}" is not an en passant square: it is on the 3rd or 6th rank, or -.`);
    const rankOk = side === "w" ? ep[1] === "6" : ep[1] === "3";
    const pawnSquare = ep[0] + (side === "w" ? "5" : "4");
    const pawn = side === "w" ? "p" : "P";
    if (!rankOk || at(pawnSquare) !== pawn) {
      notes.push("en passant " + ep + " cleared: no pawn has just moved two squares past it");
      ep = "-";
    }
  }

  if (!/^\d+$/.test(halfmove)) return fail(`"${halfmove}" is not a count of half-moves since a capture or pawn move.`);
  if (!/^\d+$/.test(fullmove) || Number(fullmove) < 1) return fail(`"${fullmove}" is not a move number (1 or more).`);

  const fen = [placement, side, rights, ep, String(Number(halfmove)), String(Number(fullmove))].join(" ");
  if (fields.length > 1 && fields.length < 6) notes.push("move counters " + (fields.length < 5 ? "0 1" : "1") + " assumed");

  if (kingDistance(board) <= 1) return fail("The two kings stand next to each other.");
  const standIn = side === "w" ? "b" : "w";
  try {
    // Is the side not to move in check? Then its king could be taken.
    const flipped = new Chess(fen.replace(/ [wb] .*$/, ` ${standIn} - - 0 1`), { skipValidation: true });
    if (flipped.inCheck()) {
      return fail(`${side === "w" ? "Black" : "White"} is in check with ${side === "w" ? "White" : "Black"} to move: the king could be taken.`);
    }
    new Chess(fen.replace(/ [wb] \S+ /, (m) => m.slice(0, 3) + "- "));
  } catch (error) {
    return fail("This position cannot be set up: " + error.message.replace(/^Invalid FEN: /, ""));
  }
  return { ok: true, fen, notes };
}

function kingDistance(board) {
  const find = (king) => {
    for (let r = 0; r < 8; ++r) for (let f = 0; f < 8; ++f) if (board[r][f] === king) return [r, f];
    return [0, 0];
  };
  const [a, b] = [find("K"), find("k")];
  return Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1]));
}

function fail(error) {
  return { ok: false, error };
}

function ordinal(n) {
  return n + (n === 1 ? "st" : n === 2 ? "nd" : n === 3 ? "rd" : "th");
}
