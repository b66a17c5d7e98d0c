// The page's model without a browser: the game tree, FEN checking, PGN in
// and out, engine output on nodes and the review's marks. The modules are
// imported from the built site (they import chess.js from its vendor/
// folder), given by QUENDREL_SITE or build-web/site.
//
//   node --test web/test/model.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const site = process.env.QUENDREL_SITE || path.resolve(here, "..", "..", "build-web", "site");
const load = (name) => import(pathToFileURL(path.join(site, name)).href);
const T = await load("tree.js");
const { checkFen } = await load("fen.js");
const { exportPgn, importPgn, listGames } = await load("pgn.js");
const { withInfo, sortedLines, bestMoveKind, winningChances, percentages, wdlText } = await load("evaluation.js");
const { parseInfo } = await load("uci-info.js");
const { reviewMarks, reviewPositions, reviewRuns, summarise, moveAccuracy } = await load("review.js");
const R = await load("rules.js");
const G = await load("game.js");
const { Conductor } = await load("conductor.js");
const { formatClock, clockTag, parseClockTag } = await load("clock.js");

// The review as the controller runs it: marks computed, then stored.
function reviewGame(tree) {
  for (const { path, review } of reviewMarks(tree)) T.setReview(tree, path, review);
  return summarise(tree);
}

const Start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

function play(tree, path, ...moves) {
  for (const move of moves) {
    const next = T.addNode(tree, path, move);
    assert.notEqual(next, null, move + " is legal after " + path);
    path = next;
  }
  return path;
}

test("a move played again is reused; another starts a variation; nothing else is lost", () => {
  const tree = T.createTree(Start);
  const main = play(tree, "", "e2e4", "e7e5", "g1f3");
  assert.equal(play(tree, "", "e2e4", "e7e5"), main.slice(0, 4), "the same moves reuse the same nodes");
  const side = play(tree, main.slice(0, 2), "c7c5");
  assert.equal(T.nodeAtPath(tree, main.slice(0, 2)).children.length, 2);
  assert.equal(T.mainlinePath(tree), main, "the main line is still the first line");
  assert.equal(T.isMainline(tree, side), false);
  T.promoteAt(tree, side);
  assert.equal(T.mainlinePath(tree), side, "promoted to the main line");
  assert.equal(T.nodeAtPath(tree, main).san, "Nf3", "the old main line is kept as a variation");
  assert.equal(T.deleteAt(tree, side), true);
  assert.equal(T.mainlinePath(tree), main);
  assert.equal(T.addNode(tree, "", "e2e5"), null, "an illegal move is refused");
  assert.equal(T.validPath(tree, main + "zz"), main);
  assert.equal(T.nodeList(tree, main).map((n) => n.san).join(" "), [null, "e4", "e5", "Nf3"].join(" "));
  assert.equal(T.positionCommand(tree, main), "fen " + Start + " moves e2e4 e7e5 g1f3");
  // Promotions are different moves, with different ids.
  const promo = T.createTree("8/P6k/8/8/8/8/8/K7 w - - 0 1");
  assert.notEqual(T.addNode(promo, "", "a7a8q"), T.addNode(promo, "", "a7a8n"));
  assert.equal(promo.children.length, 2);
});

test("finished positions", () => {
  const cases = [
    ["6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1", [], "0-1", "checkmate"],
    ["7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", [], "1/2-1/2", "stalemate"],
    ["8/8/4k3/8/8/3NK3/8/8 w - - 0 1", [], "1/2-1/2", "insufficient"],
    ["4k3/8/8/8/8/8/8/R3K3 w Q - 100 80", [], "1/2-1/2", "fifty"],
    [Start, ["g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"], "1/2-1/2", "repetition"],
    [Start, ["g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"], null, null],
    // The first of the three comes right after a pawn move: the look back
    // must reach it.
    [Start, ["e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"], "1/2-1/2", "repetition"],
    // A position from before a pawn move is not the same one again.
    [Start, ["g1f3", "g8f6", "f3g1", "f6g8", "e2e3", "e7e6", "g1f3", "g8f6", "f3g1", "f6g8"], null, null],
    ["rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq - 0 2", ["d8h4"], "0-1", "checkmate"],
  ];
  for (const [fen, moves, result, reason] of cases) {
    const tree = T.createTree(fen);
    const end = T.gameEnd(tree, play(tree, "", ...moves));
    assert.equal(end ? end.result : null, result, fen + " " + moves);
    assert.equal(end ? end.reason : null, reason, fen + " " + moves);
  }
});

test("FEN: completed and tidied, or refused with the reason in chess terms", () => {
  const accepted = [
    ["4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", /castling KQkq dropped/],
    ["r3k2r/8/8/8/8/8/8/R3K2R b KQkq", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", /move counters 0 1 assumed/],
    ["4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", /White to move assumed/],
    ["4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", null],
    ["4k3/8/8/8/8/8/4P3/4K3 b - e3 0 1", "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", /en passant e3 cleared/],
    ["  " + Start + "  ", Start, null],
  ];
  for (const [input, fen, note] of accepted) {
    const result = checkFen(input);
    assert.equal(result.ok, true, input + ": " + result.error);
    assert.equal(result.fen, fen);
    if (note) assert.match(result.notes.join("; "), note);
    else assert.deepEqual(result.notes, []);
  }
  const refused = [
    ["", /empty/],
    ["rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1", /7 ranks/],
    ["4k3/8/8/8/8/PPP5/PPPPPPPP/4K3 w - - 0 1", /White has 11 pawns/],
    ["4k3/8/8/8/8/8/8/P3K3 w - - 0 1", /pawn stands on the 1st rank/],
    ["4k3/8/8/8/8/8/8/8 w - - 0 1", /White has no king/],
    ["4k3/8/8/8/8/8/4Q3/4K3 w - - 0 1", /Black is in check with White to move/],
    ["3k4/3K4/8/8/8/8/8/8 w - - 0 1", /kings stand next to each other/],
    ["4k3/8/8/8/8/8/8/4K2X w - - 0 1", /"X" on the 1st rank is not a piece/],
    ["4k3/8/8/8/8/8/8/4K3 x - - 0 1", /not a side to move/],
    ["4k3/8/8/8/8/8/8/4K3 w KK - 0 1", /not a set of castling rights/],
    ["qqqqkqqq/qqq5/8/8/8/8/8/4K3 w - - 0 1", /Black has 0 pawns and 9 promoted pieces/],
  ];
  for (const [input, error] of refused) {
    const result = checkFen(input);
    assert.equal(result.ok, false, input);
    assert.match(result.error, error, input);
  }
});

test("PGN: headers, variations, comments and NAGs round trip; errors name the move", () => {
  const pgn = [
    '[Event "Club \\"A\\" championship"]', '[White "Ann"]', '[Black "Bob"]', '[Result "1-0"]', "",
    "1.e4 {the king's pawn} e5 (1... c5 2. Nf3 (2. c3 d5) d6 $1) 2. Nf3 Nc6 3. Bb5!? a6 4. 0-0 1-0",
  ].join("\n");
  const { tree, headers, path } = importPgn(pgn);
  assert.equal(headers.Event, 'Club "A" championship');
  assert.equal(T.nodeList(tree, path).map((n) => n.san).slice(1).join(" "), "e4 e5 Nf3 Nc6 Bb5 a6 O-O");
  assert.equal(T.nodeAtPath(tree, path.slice(0, 2)).comment, "the king's pawn");
  assert.deepEqual(T.nodeAtPath(tree, path.slice(0, 10)).nags, [5], "!? read as $5");
  const out = exportPgn(tree, headers);
  assert.match(out, /\[Event "Club \\"A\\" championship"\]/);
  assert.match(out.replace(/\s+/g, " "), /1\. e4 \{ the king's pawn \} e5 \(1\.\.\. c5 2\. Nf3 \(2\. c3 d5\) 2\.\.\. d6 \$1\) 2\. Nf3/);
  const again = importPgn(out);
  assert.equal(exportPgn(again.tree, again.headers), out, "a second round trip changes nothing");
  // Evaluations read from a PGN are written out again, and kept in storage.
  const withEvals = importPgn("1. e4 { [%eval 0.31] good } e5 { [%eval #-3] } *");
  assert.match(exportPgn(withEvals.tree, {}).replace(/\s+/g, " "), /1\. e4 \{ \[%eval 0\.31\] good \} e5 \{ \[%eval #-3\] \}/);
  const stored = T.deserialise(JSON.parse(JSON.stringify(T.serialise(withEvals.tree))));
  assert.equal(exportPgn(stored, {}), exportPgn(withEvals.tree, {}));
  // A game from a set-up position.
  const fromFen = importPgn('[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"]\n\n1... Kd7 2. e4 *');
  assert.match(exportPgn(fromFen.tree, {}), /\[SetUp "1"\][\s\S]*1\.\.\. Kd7 2\. e4 \*/);
  for (const [text, error] of [
    ["1. e4 e5 2. Ke3", /2\. Ke3 is not a legal move/],
    ["1. e4 (1. d4 d5", /never closed|A variation/],
    ["1. e4 { open", /never closed/],
    ["[Event \"x\"]", /No moves/],
  ]) {
    assert.throws(() => importPgn(text), error, text);
  }
});

test("engine lines are stored from White's side and sorted best first for the side to move", () => {
  const tree = T.createTree("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
  for (const line of ["info depth 9 multipv 1 score cp 50 nodes 10 pv e8d7 e2e4", "info depth 9 multipv 2 score mate -3 nodes 12 pv e8f8",
    "info depth 9 multipv 3 score cp -20 wdl 100 800 100 nodes 12 pv e8e7"]) {
    T.setEval(tree, "", withInfo(tree, parseInfo(line), 3));
  }
  assert.deepEqual(sortedLines(tree).map((line) => line.pv[0]), ["e8d7", "e8e7", "e8f8"]);
  assert.equal(tree.eval.lines[0].cp, -50, "Black's +0.50 is White's -0.50");
  assert.equal(tree.eval.lines[1].mate, 3, "Black is mated: White mates");
  assert.equal(winningChances({ mate: 3 }), 1);
  assert.ok(Math.abs(winningChances({ cp: 0 })) < 1e-9);
  const cases = [
    ["a1a1", "none"], ["(none)", "none"], ["0000", "none"], ["e8d7", "move"], ["e2e4", "illegal"], ["e8e6", "illegal"],
  ];
  for (const [word, kind] of cases) assert.equal(bestMoveKind(word, tree.fen), kind, word);
});

test("review: a move is marked by the drop in its side's winning chances, unless it was the best", () => {
  // White's score after each move of 1. e4 e5 2. Nf3 Nc6 3. Bc4 d6, as an
  // engine would have given it; the best first move for each position.
  const moves = ["e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "d7d6"];
  const best = ["e2e4", "e7e5", "d2d4", "g8f6", "f1c4", "g8f6"];
  const cases = [
    // [scores of the 7 positions, best moves, the marks expected]
    [[20, 20, 20, 20, 20, 20, 20], best, [null, null, null, null, null, null]],
    // 2. Nf3 drops White from +0.20 to -1.20: about 0.26, a mistake.
    [[20, 20, 20, -120, -120, -120, -120], best, [null, null, "mistake", null, null, null]],
    // The same drop on the engine's own first choice is no mark.
    [[20, 20, 20, -120, -120, -120, -120], best.map((m, i) => (i === 2 ? "g1f3" : m)), [null, null, null, null, null, null]],
    // Black walks into a lost position: 2... Nc6 from -0.20 to +5.00 (a
    // blunder), then 3... d6 to +8.00 (about 0.17, an inaccuracy).
    [[0, 0, -20, -20, 500, 500, 800], best, [null, null, null, "blunder", null, "inaccuracy"]],
  ];
  for (const [scores, bestMoves, expected] of cases) {
    const tree = T.createTree(Start);
    let path = "";
    const list = [tree];
    for (const move of moves) {
      path = T.addNode(tree, path, move);
      list.push(T.nodeAtPath(tree, path));
    }
    list.forEach((n, i) => {
      T.setEval(tree, T.nodeList(tree, path).slice(1, i + 1).map((x) => x.id).join(""),
        { fen: n.fen, depth: 10, lines: [{ multipv: 1, depth: 10, cp: scores[i], pv: i < 6 ? [bestMoves[i]] : ["a2a3"] }] });
    });
    const summary = reviewGame(tree);
    assert.deepEqual(list.slice(1).map((n) => n.review.kind ?? null), expected, JSON.stringify(scores));
    const marked = list.slice(1).find((n) => n.review.kind);
    if (marked) assert.match(marked.review.text, /was best\.$/);
    const counted = (side) => summary[side].inaccuracy + summary[side].mistake + summary[side].blunder;
    assert.equal(counted("w") + counted("b"), expected.filter(Boolean).length);
  }
});

test("review order: runs of the main line, each from its end back after a warm-up, finished positions left out", () => {
  // The fool's mate with a variation: the variation is not reviewed, and the
  // mate at the end is no search.
  const tree = T.createTree(Start);
  const mate = play(tree, "", "f2f3", "e7e5", "g2g4", "d8h4");
  play(tree, mate.slice(0, T.IdLength), "g7g5", "e2e4");
  const plies = (paths) => paths.map((p) => p.length / T.IdLength);
  const runs = (root, engines) => reviewRuns(root, engines).map((run) => [plies(run.warmUp), plies(run.paths)]);
  assert.deepEqual(plies(reviewPositions(tree)), [0, 1, 2, 3]);
  // One engine walks the whole line from its last position that has a move
  // to find, so that each search finds the next one's results.
  assert.deepEqual(runs(tree, 1), [[[], [3, 2, 1, 0]]]);
  // Several: two runs each (as far as the positions go), each run warmed up
  // by the positions after it.
  assert.deepEqual(runs(tree, 2), [[[3, 2, 1], [0]], [[3, 2], [1]], [[3], [2]], [[], [3]]]);
  assert.deepEqual(runs(tree, 8), runs(tree, 2));
  // A game that stops short of an end: its last position is searched too;
  // runs cut the game from its start, the last one shorter.
  const open = T.createTree(Start);
  play(open, "", "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1");
  assert.deepEqual(runs(open, 2), [[[5, 4, 3], [2, 1, 0]], [[8, 7, 6], [5, 4, 3]], [[9], [8, 7, 6]], [[], [9]]]);
  assert.deepEqual(runs(T.createTree(Start), 4), [[[], [0]]]);
});

test("tree: the named setters are what change a node's knowledge; an empty value removes it", () => {
  const tree = T.createTree(Start);
  const path = play(tree, "", "e2e4");
  const cases = [
    [T.setComment, "comment", "a fine move", "  "],
    [T.setGlyphs, "nags", [1, 16], []],
    [T.setReview, "review", { kind: "mistake", nag: 2 }, null],
    [T.setEval, "eval", { fen: "x", depth: 3, lines: [] }, undefined],
    [T.setPgnEval, "pgnEval", "0.31", ""],
    [T.setClock, "clock", "0:02:55", ""],
  ];
  for (const [set, field, value, empty] of cases) {
    assert.equal(set(tree, path, value), true, field);
    assert.deepEqual(T.nodeAtPath(tree, path)[field], value, field);
    assert.equal(set(tree, path + "zz", value), false, field + " on a missing node");
    set(tree, path, empty);
    assert.equal(field in T.nodeAtPath(tree, path), false, field + " removed");
  }
  assert.equal(T.updateAt, undefined, "no general node writer is exported");
});

const C960 = "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/RK3R2 w FAgb - 0 1";

test("rules: castling both ways in standard chess and Chess960, the king onto its rook or to its square", () => {
  const cases = [
    // [fen, move, uci written, san, the back rank after]
    ["r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "e1h1", "O-O", "R4RK1"],
    ["r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "e1h1", "O-O", "R4RK1"],
    ["r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "O-O-O", "e1a1", "O-O-O", "2KR3R"],
    ["r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "e8a8", "O-O-O", "2kr3r"],
    // Chess960: king b1, rooks a1 and f1 (Shredder-FEN and X-FEN fields).
    [C960, "b1a1", "b1a1", "O-O-O", "2KR1R2"],
    [C960, "b1f1", "b1f1", "O-O", "R4RK1"],
    [C960.replace("FAgb", "KQkq"), "b1f1", "b1f1", "O-O", "R4RK1"],
    [C960.replace(" w ", " b "), "f8g8", "f8g8", "O-O", "1r3rk1"],
    [C960.replace(" w ", " b "), "f8b8", "f8b8", "O-O-O", "2kr2r1"],
    // The king that stays on its square (g1) while the rook crosses it.
    ["4k3/8/8/8/8/8/8/4R1KR w H - 0 1", "g1h1", "g1h1", "O-O", "4RRK1"],
  ];
  for (const [fen, move, uci, san, rank] of cases) {
    const played = R.play(fen, move);
    assert.ok(played, fen + " " + move);
    assert.equal(played.uci, uci, move);
    assert.equal(played.san.replace(/[+#]$/, ""), san, move);
    const ranks = played.fen.split(" ")[0].split("/");
    assert.equal(played.colour === "w" ? ranks[7] : ranks[0], rank, fen + " " + move);
    assert.doesNotMatch(played.fen.split(" ")[2], played.colour === "w" ? /[A-HKQ]/ : /[a-hkq]/, "the mover's rights are gone");
  }
  const refused = [
    ["r3k2r/8/8/8/8/8/8/R2QK2R w KQkq - 0 1", "O-O-O", "a piece in the way"],
    ["r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", "crossing an attacked square"],
    ["4k3/8/8/8/8/8/8/1r2K2R w K - 0 1", "e1a1", "no right on that side"],
    ["1r3kr1/8/8/8/8/8/8/RK3R2 w FA - 0 1", "b1a1", "out of check (the rook on b8)"],
    ["1r3kr1/8/8/8/8/8/8/RK3R2 w FA - 0 1".replace("1r3kr1", "5kr1"), "b1f1", "onto an attacked square (g1)"],
  ];
  for (const [fen, move, why] of refused) assert.equal(R.play(fen, move), null, why);
  assert.deepEqual(R.targets("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1").sort(), ["a1", "c1", "d1", "d2", "e2", "f1", "f2", "g1", "h1"]);
  // A rook that moves or is taken gives up its right, written back as X-FEN.
  assert.equal(R.play("rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1", "g1g8").fen.split(" ")[2], "Qq");
  assert.equal(R.normalise("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"), Start);
  assert.equal(R.needsChess960(Start), false);
  assert.equal(R.needsChess960("1r3kr1/8/8/8/8/8/8/RK3R2 w FAgb - 0 1"), true);
});

test("rules: the 960 start positions in the standard numbering", async () => {
  const fs = await import("node:fs");
  const book = fs.readFileSync(path.resolve(here, "..", "..", "tools", "books", "chess960.epd"), "utf8").trim().split("\n");
  assert.equal(book.length, 960);
  book.forEach((line, n) => assert.equal(R.chess960Fen(n), R.normalise(line.split(" ").slice(0, 4).join(" ") + " 0 1"), "position " + n));
  assert.equal(R.chess960Fen(518), Start);
});

test("odds: whole percentages that add to 100", () => {
  const cases = [
    // [counts, percentages]
    [[384, 336, 280], [38, 34, 28]],
    [[375, 340, 285], [38, 34, 28]],
    [[1, 1, 1], [34, 33, 33]],
    [[0, 1000, 0], [0, 100, 0]],
    [[995, 3, 2], [100, 0, 0]], [[990, 6, 4], [99, 1, 0]],
    [[0, 0, 0], [0, 0, 0]],
  ];
  for (const [counts, expected] of cases) {
    assert.deepEqual(percentages(counts), expected, counts.join(" "));
    if (counts.some(Boolean)) assert.equal(percentages(counts).reduce((a, b) => a + b), 100);
  }
  assert.equal(wdlText({ wdl: [384, 336, 280] }), "White 38% · draw 34% · Black 28%");
});

test("accuracy: 100 for a move that loses nothing, falling with the winning percentage lost", () => {
  const cases = [
    // [mover's winning % before, after, accuracy within 0.1]
    [50, 50, 100], [50, 60, 100], [60, 50, 63.6], [80, 40, 15.0], [100, 0, 0], [55, 54, 95.6],
  ];
  for (const [before, after, expected] of cases) {
    assert.ok(Math.abs(moveAccuracy(before, after) - expected) < 0.1, `${before} → ${after}: ${moveAccuracy(before, after)}`);
  }
  // A side's accuracy is the mean of its moves'; the summary follows the tree.
  const tree = T.createTree(Start);
  const end = play(tree, "", "e2e4", "e7e5", "g1f3");
  const scores = [20, 20, 20, -200];
  T.nodeList(tree, end).forEach((n, i) =>
    T.setEval(tree, end.slice(0, 2 * i), { fen: n.fen, depth: 9, lines: [{ multipv: 1, depth: 9, cp: scores[i], pv: ["a2a3"] }] }));
  const summary = reviewGame(tree);
  assert.equal(summary.w.mistake + summary.w.blunder, 1);
  assert.equal(summary.w.moves, 2);
  assert.ok(summary.w.accuracy < summary.b.accuracy && summary.b.accuracy === 100);
  // Another main line without the marked move: the summary no longer counts it.
  const other = play(tree, end.slice(0, 4), "b1c3");
  T.promoteAt(tree, other);
  T.deleteAt(tree, end);
  const after = summarise(tree);
  assert.equal(after.w.mistake + after.w.blunder, 0, "the deleted mistake is gone from the summary");
});

test("PGN round trips: review marks, clocks, glyphs, several games", () => {
  const tree = T.createTree(Start);
  const end = play(tree, "", "e2e4", "e7e5", "g1f3", "f7f6");
  const scores = [20, 20, 20, 20, 150];
  T.nodeList(tree, end).forEach((n, i) =>
    T.setEval(tree, end.slice(0, 2 * i), { fen: n.fen, depth: 9, lines: [{ multipv: 1, depth: 9, cp: scores[i], pv: i === 3 ? ["b8c6"] : ["a2a3"] }] }));
  T.setGlyphs(tree, end, [3, 16]); // the person's own "!!" and "±" on 2... f6
  T.setClock(tree, end, "0:02:55");
  T.setComment(tree, end, "Weakens the king.");
  const summary = reviewGame(tree);
  const out = exportPgn(tree, { Result: "1-0", Termination: "normal" });
  assert.match(out, /f6 \$2 \$16\s+\{ \[%eval 1\.50\] \[%clk 0:02:55\] Mistake\. Nc6 was best\. Weakens the king\. \}/);
  assert.doesNotMatch(out, /\$3/, "no !! beside the review's ?");
  const back = importPgn(out);
  const node = T.nodeAtPath(back.tree, back.path);
  assert.equal(node.review.kind, "mistake");
  assert.equal(node.review.better, "Nc6");
  assert.equal(node.review.betterUci, "b8c6");
  assert.equal(node.comment, "Weakens the king.");
  assert.equal(node.clock, "0:02:55");
  assert.deepEqual(node.nags, [16]);
  assert.deepEqual(summarise(back.tree), summary, "the summary of the import is the review's, without a new review");
  assert.equal(exportPgn(back.tree, back.headers), out, "and it exports the same again");

  const two = '[White "A"]\n[Black "B"]\n\n1. e4 e5 1-0\n\n[White "C"]\n[Black "D"]\n[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1"]\n\n1... Kd7 *\n';
  assert.deepEqual(listGames(two).map((h) => h.White + "-" + h.Black), ["A-B", "C-D"]);
  assert.equal(importPgn(two, 1).headers.White, "C");
  assert.equal(T.nodeList(importPgn(two, 1).tree, importPgn(two, 1).path).length, 2);
  // A Chess960 game: the variant header, the Shredder-FEN, castling as O-O.
  const c960 = importPgn('[Variant "Chess960"]\n[FEN "1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/RK3R2 w FAgb - 0 1"]\n\n1. O-O O-O-O *');
  assert.equal(c960.tree.chess960, true);
  assert.equal(T.positionCommand(c960.tree, c960.path).split(" moves ")[1], "b1f1 f8b8");
});

test("play: the draw offer, a level's delay, how a result reads, the clocks a takeback returns to", () => {
  const tree = T.createTree(Start);
  const path = play(tree, "", "e2e4", "e7e5");
  const scored = (cp) => T.setEval(tree, path.slice(0, 2), { fen: T.nodeAtPath(tree, path.slice(0, 2)).fen, depth: 9,
    lines: [{ multipv: 1, depth: 9, cp, pv: ["e7e5"] }] });
  const draws = [
    // [White's score at the engine's last search, engine's side, accepts]
    [null, "b", false], [30, "b", true], [-30, "b", false], [5, "w", true], [40, "w", false],
  ];
  for (const [cp, side, accepts] of draws) {
    if (cp === null) T.setEval(tree, path.slice(0, 2), undefined);
    else scored(cp);
    assert.equal(G.acceptsDraw(tree, path, side), accepts, `${cp} for ${side}`);
  }
  const delays = [
    // [control, time left, delay]
    [{ moveMs: 1000 }, 1000, 600], [{ moveMs: 10000 }, 10000, 4000], [{ moveMs: 300 }, 300, 300],
    [{ baseMs: 180000, incMs: 2000 }, 180000, 3050], [{ baseMs: 60000, incMs: 0 }, 60000, 750],
    [{ baseMs: 60000, incMs: 0 }, 4000, 200], [{ baseMs: 600000, incMs: 5000 }, 600000, 4000],
  ];
  for (const [control, left, delay] of delays) assert.equal(G.naturalDelayMs(control, left), delay, JSON.stringify(control) + " " + left);
  const results = [
    [{ Result: "1-0" }, "1-0 · Black resigned"], [{ Result: "0-1", Termination: "time forfeit" }, "0-1 · Black wins on time"],
    [{ Result: "1/2-1/2" }, "½-½ · Draw agreed"], [{ Result: "*" }, ""], [{}, ""],
  ];
  for (const [headers, words] of results) assert.equal(G.resultWords(headers), words, JSON.stringify(headers));
  T.setClock(tree, path.slice(0, 2), "0:00:58");
  T.setClock(tree, path, "0:00:57.5");
  assert.deepEqual(G.clocksAt(tree, path, 60000), { w: 58000, b: 57500 });
  assert.deepEqual(G.clocksAt(tree, path.slice(0, 2), 60000), { w: 58000, b: 60000 });
  for (const [ms, shown, tag] of [[185000, "3:05", "0:03:05"], [9999, "0:09.9", "0:00:09.9"], [50, "0:00.0", "0:00:00.0"], [10001, "0:11", "0:00:10"]]) {
    assert.equal(formatClock(ms), shown, String(ms));
    assert.equal(clockTag(ms), tag, String(ms));
  }
  assert.equal(parseClockTag("1:02:03.5"), 3723500);
});

test("conductor: options go out only between searches, and only when they change", () => {
  // A stand-in for the UCI client: what is sent, in order.
  const sent = [];
  const offered = { MultiPV: { max: 5 }, UCI_Chess960: {}, Threads: { min: 1, max: 8 }, UCI_LimitStrength: {} };
  const session = {
    ready: true,
    searching: false,
    option: (name) => offered[name],
    setOption: (name, value) => sent.push(`setoption ${name} ${value}`),
    stop: () => {
      sent.push("stop");
      session.searching = false;
    },
    search: ({ position, go }) => {
      sent.push("position " + position.split(" moves ")[1], "go " + go);
      session.searching = true;
      return new Promise(() => {});
    },
  };
  const conductor = new Conductor({ session: () => session });
  const tree = T.createTree(Start);
  const path = play(tree, "", "e2e4");
  conductor.start("analyse", tree, path, "infinite", { MultiPV: 3, Threads: 2 });
  conductor.start("analyse", tree, path, "infinite", { MultiPV: 3, Threads: 2 });
  conductor.start("analyse", tree, path, "infinite", { MultiPV: 2, Threads: 2, Hash: 64 });
  assert.deepEqual(sent, [
    "setoption MultiPV 3", "setoption Threads 2", "setoption UCI_Chess960 false", "position e2e4", "go infinite",
    "position e2e4", "go infinite",
    "stop", "setoption MultiPV 2", "position e2e4", "go infinite",
  ]);
  sent.length = 0;
  globalThis.navigator ??= {};
  conductor.start("review", tree, path, "depth 12", { MultiPV: 1 });
  assert.equal(sent[0], "stop", "the running search is stopped before the first option");
  assert.ok(sent.some((line) => /^setoption Threads \d+$/.test(line)), "the review sets its threads");
  assert.equal(conductor.running("review", path), true);
});

test("graph: the moves are numbered from the game's first move number, known values or not", async () => {
  // A canvas that records the text drawn on it.
  const texts = [];
  const noop = () => {};
  const context = new Proxy({}, { get: (_, name) => (name === "fillText" ? (text) => texts.push(text) : noop), set: () => true });
  const canvas = { clientWidth: 600, clientHeight: 120, addEventListener: noop, getContext: () => context, getBoundingClientRect: () => ({}) };
  globalThis.window ??= { devicePixelRatio: 1 };
  globalThis.ResizeObserver ??= class { observe() {} };
  const { EvalGraph } = await load("eval-graph.js");
  const graph = new EvalGraph(canvas, { hidden: true });
  const cases = [
    // [first ply, positions, the first move number written]
    [0, 9, "1"], [6, 9, "4"], [7, 9, "4"], [60, 5, "31"],
  ];
  for (const [firstPly, count, first] of cases) {
    texts.length = 0;
    // Nothing known of the first position: the numbering must not start from it.
    graph.draw([null, ...Array.from({ length: count - 1 }, (_, i) => ({ chances: 0, ply: firstPly + i + 1 }))], 0, firstPly);
    const numbers = texts.filter((t) => /^\d+$/.test(t) && t !== "0"); // "0" is the axis at equality
    assert.equal(numbers[0], first, `from ply ${firstPly}: ${numbers}`);
  }
});
