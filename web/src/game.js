// The game on the page: its start position, its moves and the position
// shown, which may be an earlier one while stepping through. Scores are kept
// per position for the evaluation graph.
import { Chess, DEFAULT_POSITION } from "./vendor/chess.js/chess.js";
import { moveToUci } from "./uci-info.js";

export const game = {
  startFen: DEFAULT_POSITION,
  moves: [], // chess.js moves, each with its .before and .after FEN
  ply: 0, // the position shown: after this many moves
  scores: [], // White's score in centipawns of the position after each ply
  result: null, // text once a played game has ended
};

export const fenAt = (ply) => (ply === 0 ? game.startFen : game.moves[ply - 1].after);
export const sideAt = (ply) => fenAt(ply).split(" ")[1];
export const atEnd = () => game.ply === game.moves.length;

// The whole game so far in chess.js, which then knows repetitions too.
export function replay(ply) {
  const chess = new Chess(game.startFen);
  for (const move of game.moves.slice(0, ply)) chess.move(move.san);
  return chess;
}

export function positionCommand(ply) {
  const moves = game.moves.slice(0, ply).map(moveToUci);
  return "fen " + game.startFen + (moves.length ? " moves " + moves.join(" ") : "");
}

// Plays move (chess.js form) in the position shown. A move other than the
// game's next one replaces the rest of the game.
export function playMove(move) {
  const chess = new Chess(fenAt(game.ply));
  const played = chess.move(move);
  const next = game.moves[game.ply];
  if (!next || moveToUci(next) !== moveToUci(played)) {
    game.moves = game.moves.slice(0, game.ply).concat(played);
    game.scores = game.scores.slice(0, game.ply + 1);
  }
  game.ply += 1;
}

export function gameOverText(chess) {
  if (chess.isCheckmate()) return (chess.turn() === "w" ? "Black" : "White") + " wins by checkmate";
  if (chess.isStalemate()) return "Draw by stalemate";
  if (chess.isThreefoldRepetition()) return "Draw by repetition";
  if (chess.isInsufficientMaterial()) return "Draw: insufficient material";
  if (chess.isDrawByFiftyMoves()) return "Draw by the fifty-move rule";
  return null;
}
