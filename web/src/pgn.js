// PGN in and out of the game tree: the headers, the moves with their
// variations in parentheses, comments in braces, glyphs as NAGs, the clock
// as "[%clk 0:02:55]", and the review's marks as NAGs ($2 ?, $4 ??, $6 ?!)
// with the evaluation as "[%eval 0.35]" and "Mistake. Nc6 was best.", which
// an import reads back as the review's marks.
import { StartFen } from "./rules.js";
import { createTree, addNode, nodeAtPath, setComment, setGlyphs, setPgnEval, setClock, setReview } from "./tree.js";
import { checkFen } from "./fen.js";
import { Marks, markText } from "./review.js";
import { play } from "./rules.js";

const DEFAULT_POSITION = StartFen;
// The glyphs a person can set, in the order of the menu: the move's own
// judgement (one of the first six at most), then the position's.
export const NagText = { 1: "!", 2: "?", 3: "!!", 4: "??", 5: "!?", 6: "?!", 10: "=", 13: "∞", 14: "⩲", 15: "⩱", 16: "±", 17: "∓",
  18: "+−", 19: "−+", 22: "⨀", 36: "↑", 40: "→", 132: "⇆", 146: "N" };
const isMoveNag = (nag) => nag >= 1 && nag <= 6;
const TextNag = Object.fromEntries(Object.entries(NagText).map(([nag, text]) => [text, Number(nag)]));
const Results = ["1-0", "0-1", "1/2-1/2", "*"];

// ---- out ----

export function exportPgn(tree, headers = {}, { evals = true } = {}) {
  const tags = { Event: "?", Site: "?", Date: "????.??.??", Round: "?", White: "?", Black: "?", Result: "*", ...headers };
  if (tree.fen !== DEFAULT_POSITION) {
    tags.SetUp = "1";
    tags.FEN = tree.fen;
  }
  const head = Object.entries(tags)
    .map(([key, value]) => `[${key} "${String(value).replace(/\\/g, "\\\\").replace(/"/g, '\\"')}"]`)
    .join("\n");
  const tokens = [];
  // The start position's evaluation too, so that the first move can be judged.
  const rootEval = evals && tree.eval && tree.eval.lines && tree.eval.lines[0] ? pgnEvalText(tree.eval.lines[0]) : tree.pgnEval;
  const lead = [rootEval && evals ? `[%eval ${rootEval}]` : "", tree.comment || ""].filter(Boolean).join(" ");
  if (lead) tokens.push(commentToken(lead));
  writeLine(tree, tokens, true, evals);
  tokens.push(tags.Result);
  return head + "\n\n" + wrap(tokens) + "\n";
}

// Writes the moves after node: its first child, then the other children as
// variations, then the main line on.
function writeLine(node, tokens, forceNumber, evals) {
  let force = forceNumber;
  while (node.children.length > 0) {
    const [main, ...variations] = node.children;
    writeMove(main, tokens, force, evals);
    force = false;
    for (const variation of variations) {
      tokens.push("(");
      writeMove(variation, tokens, true, evals);
      writeLine(variation, tokens, false, evals);
      tokens.push(")");
      force = true;
    }
    node = main;
  }
}

function writeMove(node, tokens, forceNumber, evals) {
  const white = node.ply % 2 === 1;
  const number = Math.floor((node.ply + 1) / 2);
  let text = "";
  if (white) text = number + ". ";
  else if (forceNumber) text = number + "... ";
  tokens.push([text + node.san, ...exportedNags(node).map((nag) => "$" + nag)].join(" "));
  const parts = [];
  // The review's evaluation, else one read from an imported PGN.
  const evalText = node.review && node.review.eval ? node.review.eval : node.pgnEval;
  if (evals && evalText) parts.push(`[%eval ${evalText}]`);
  if (node.clock) parts.push(`[%clk ${node.clock}]`);
  if (node.review && node.review.text) parts.push(node.review.text);
  if (node.comment) parts.push(node.comment);
  if (parts.length > 0) tokens.push(commentToken(parts.join(" ")));
}

// The move's NAGs as written: a review mark takes the place of the move's own
// judgement (a move is not "!!" and "?" at once); other glyphs stay.
export function exportedNags(node) {
  const own = node.nags || [];
  if (!(node.review && node.review.nag)) return own;
  return [node.review.nag, ...own.filter((nag) => !isMoveNag(nag))];
}

// A line's score as [%eval] writes it: pawns from White's side, or #N.
const pgnEvalText = (line) => (line.mate !== undefined ? "#" + line.mate : (line.cp / 100).toFixed(2));

const commentToken = (text) => "{ " + text.replace(/}/g, ")") + " }";

// Lines of at most 80 characters, breaking only between tokens, so that a
// move number stays with its move.
function wrap(tokens) {
  const lines = [];
  let line = "";
  for (const token of tokens) {
    const glue = line === "" || line.endsWith("(") || token === ")" ? "" : " ";
    if (line.length + glue.length + token.length > 80 && line !== "") {
      lines.push(line);
      line = token;
    } else {
      line += glue + token;
    }
  }
  if (line) lines.push(line);
  return lines.join("\n");
}

// ---- in ----

// The games of a PGN text: [{ headers, start }], start being where its
// tokens begin, for listGames and importPgn's index.
function games(tokens) {
  const out = [];
  let inMoves = true;
  tokens.forEach((token, i) => {
    if (token.type === "header" && inMoves) {
      out.push({ start: i, headers: {} });
      inMoves = false;
    } else if (token.type !== "header") {
      if (out.length === 0) out.push({ start: i, headers: {} });
      inMoves = true;
    }
    if (token.type === "header") out[out.length - 1].headers[token.key] = token.value;
  });
  return out;
}

// The games of a PGN text, each as its headers, for a list to choose from.
export function listGames(text) {
  return games(tokenize(text)).map((game) => game.headers);
}

// Reads game index (the first by default) of a PGN text: { tree, headers,
// path } with path the end of its main line, or throws an Error whose
// message names the move and the problem.
export function importPgn(text, index = 0) {
  const all = tokenize(text);
  const found = games(all);
  if (found.length === 0) throw new Error("No moves were found in this PGN.");
  if (index < 0 || index >= found.length) throw new Error("This PGN has no game " + (index + 1) + ".");
  const tokens = all.slice(found[index].start);
  const headers = {};
  let i = 0;
  while (i < tokens.length && tokens[i].type === "header") {
    headers[tokens[i].key] = tokens[i].value;
    ++i;
  }
  let fen = DEFAULT_POSITION;
  if (headers.FEN) {
    const check = checkFen(headers.FEN);
    if (!check.ok) throw new Error("The FEN header is not a position this page can use: " + check.error);
    fen = check.fen;
  }
  const tree = createTree(fen, { chess960: /960|fischer/i.test(headers.Variant || "") });
  // The stack holds, for each open variation, the path of the node its
  // moves follow and the path of the last move read.
  let before = "";
  let last = "";
  const stack = [];
  let moves = 0;
  for (; i < tokens.length; ++i) {
    const token = tokens[i];
    if (token.type === "header") break; // the next game
    if (token.type === "comment") {
      const { comment, evalText, clock } = splitComment(token.value);
      const node = nodeAtPath(tree, last);
      if (evalText !== null) setPgnEval(tree, last, evalText);
      if (clock !== null) setClock(tree, last, clock);
      if (comment) setComment(tree, last, node.comment ? node.comment + " " + comment : comment);
    } else if (token.type === "nag") {
      const node = nodeAtPath(tree, last);
      if (last !== "") setGlyphs(tree, last, [...(node.nags || []), token.value]);
    } else if (token.type === "open") {
      if (last === "") throw new Error("A variation opens before the first move.");
      stack.push({ before, last });
      last = before;
    } else if (token.type === "close") {
      if (stack.length === 0) throw new Error("A variation closes that was never opened.");
      ({ before, last } = stack.pop());
    } else if (token.type === "result") {
      if (stack.length === 0) {
        if (!headers.Result) headers.Result = token.value;
        break;
      }
    } else if (token.type === "move") {
      const san = token.value.replace(/[!?]+$/, "");
      const path = addNode(tree, last, san.replace(/^0-0-0/, "O-O-O").replace(/^0-0/, "O-O"));
      if (path === null) {
        const node = nodeAtPath(tree, last);
        const number = Math.floor(node.ply / 2) + 1;
        throw new Error(`${number}${node.ply % 2 === 0 ? "." : "..."} ${san} is not a legal move in that position.`);
      }
      const suffix = token.value.slice(san.length);
      if (suffix && TextNag[suffix]) setGlyphs(tree, path, [...(nodeAtPath(tree, path).nags || []), TextNag[suffix]]);
      before = last;
      last = path;
      ++moves;
    }
  }
  if (stack.length > 0) throw new Error("A variation opened with ( is never closed.");
  if (moves === 0 && !headers.FEN) throw new Error("No moves were found in this PGN.");
  readReviewMarks(tree, "");
  let path = "";
  for (let node = tree; node.children.length > 0; node = node.children[0]) path += node.children[0].id;
  return { tree, headers, path };
}

// A review's words at the start of a comment, as this page and others write
// them: "Mistake. Nc6+ was best.", perhaps after "(0.35 → 1.20)".
const ReviewWords = /^(?:\([^)]*\)\s*)?(Inaccuracy|Mistake|Blunder)\.(?:\s+(\S+) was best\.)?\s*/;

// Turns the review's words and NAG on every move below node (at path) back
// into the review mark they were written from.
function readReviewMarks(tree, path) {
  const node = nodeAtPath(tree, path);
  for (const child of node.children) {
    const childPath = path + child.id;
    const words = child.comment && ReviewWords.exec(child.comment);
    if (words) {
      const mark = Marks.find((m) => m.word === words[1]);
      const review = { kind: mark.kind, nag: mark.nag, text: markText(mark, words[2]) };
      if (child.pgnEval) review.eval = child.pgnEval;
      if (words[2]) {
        const better = play(node.fen, words[2]);
        if (better) Object.assign(review, { better: better.san, betterUci: better.uci });
      }
      setReview(tree, childPath, review);
      setComment(tree, childPath, child.comment.slice(words[0].length));
      setGlyphs(tree, childPath, (child.nags || []).filter((nag) => !isMoveNag(nag) || nag !== mark.nag));
    }
    readReviewMarks(tree, childPath);
  }
}

function splitComment(text) {
  let evalText = null;
  let clock = null;
  const comment = text
    .replace(/\[%eval\s+([^\]\s]+)[^\]]*\]/g, (_, value) => {
      evalText = value.replace(/,.*$/, "");
      return "";
    })
    .replace(/\[%clk\s+([^\]\s]+)\s*\]/g, (_, value) => {
      clock = value;
      return "";
    })
    .replace(/\[%[^\]]*\]/g, "")
    .replace(/\s+/g, " ")
    .trim();
  return { comment, evalText, clock };
}

function tokenize(text) {
  const tokens = [];
  const source = String(text).replace(/^\uFEFF/, "");
  let i = 0;
  while (i < source.length) {
    const c = source[i];
    if (/\s/.test(c)) {
      ++i;
    } else if (c === "[") {
      const end = source.indexOf("]", i);
      const match = /^\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]$/.exec(source.slice(i, end + 1));
      if (end < 0 || !match) throw new Error("A header is not of the form [Name \"value\"].");
      tokens.push({ type: "header", key: match[1], value: match[2].replace(/\\(.)/g, "$1") });
      i = end + 1;
    } else if (c === "{") {
      const end = source.indexOf("}", i);
      if (end < 0) throw new Error("A comment opened with { is never closed.");
      tokens.push({ type: "comment", value: source.slice(i + 1, end).trim() });
      i = end + 1;
    } else if (c === ";") {
      const end = source.indexOf("\n", i);
      tokens.push({ type: "comment", value: source.slice(i + 1, end < 0 ? source.length : end).trim() });
      i = end < 0 ? source.length : end;
    } else if (c === "%" && (i === 0 || source[i - 1] === "\n")) {
      const end = source.indexOf("\n", i);
      i = end < 0 ? source.length : end;
    } else if (c === "(") {
      tokens.push({ type: "open" });
      ++i;
    } else if (c === ")") {
      tokens.push({ type: "close" });
      ++i;
    } else {
      let end = i;
      while (end < source.length && !/[\s{}()[\];]/.test(source[end])) ++end;
      const word = source.slice(i, end);
      i = end;
      if (Results.includes(word)) tokens.push({ type: "result", value: word });
      else if (/^\$\d+$/.test(word)) tokens.push({ type: "nag", value: Number(word.slice(1)) });
      else if (TextNag[word]) tokens.push({ type: "nag", value: TextNag[word] }); // "e5 !?", the glyph apart
      else {
        // "12.", "12...", "12.e4": the number goes, the move stays.
        const move = word.replace(/^\d+\.+/, "");
        if (move !== "" && !/^\d+$/.test(move)) tokens.push({ type: "move", value: move });
      }
    }
  }
  return tokens;
}

// The game's result from the tree and what the page knows of its end.
export function resultOf(end) {
  return end ? end.result : "*";
}

