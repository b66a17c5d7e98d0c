// The views drawn from the tree and the current path: the move list, the
// engine lines and the evaluation bar. They keep no game of their own; the
// controller calls them after every change.
import { sortedLines, scoreText, whiteShare, wdlText, lineMoves } from "./evaluation.js";
import { NagText, exportedNags } from "./pgn.js";

const el = (tag, className, text) => {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
};
// The move's glyphs as shown: the review's mark in place of its own
// judgement, then the position's glyphs, as in the exported PGN.
export const glyphText = (node) => exportedNags(node).map((nag) => NagText[nag] || "$" + nag).join("");

// ---- the move list: the main line as rows of two columns, the variations
// as indented blocks under the move they replace ----

export function renderMoves(container, tree, currentPath, { onJump, result }) {
  const cells = [];
  const moveButton = (node, path) => {
    const button = el("button", "move", node.san + glyphText(node));
    button.type = "button";
    button.dataset.path = path;
    if (node.review && node.review.kind) button.classList.add(node.review.kind);
    if (path === currentPath) button.classList.add("current");
    button.addEventListener("click", () => onJump(path));
    return button;
  };
  const number = (ply) => Math.floor((ply + 1) / 2);

  let node = tree;
  let path = "";
  let openRow = false; // a white move waits for its black partner in the row
  while (node.children.length > 0) {
    const [main, ...variations] = node.children;
    const mainPath = path + main.id;
    const white = main.ply % 2 === 1;
    if (white) {
      cells.push(el("span", "index", number(main.ply) + "."));
      cells.push(moveButton(main, mainPath));
      openRow = true;
    } else {
      if (!openRow) {
        cells.push(el("span", "index", number(main.ply) + "."));
        cells.push(el("span", "empty", "…"));
      }
      cells.push(moveButton(main, mainPath));
      openRow = false;
    }
    if (variations.length > 0 || main.comment) {
      if (openRow) {
        cells.push(el("span", "empty", "…"));
        openRow = false;
      }
      const block = el("div", "variations");
      if (main.comment) block.append(el("div", "comment", main.comment));
      for (const variation of variations) block.append(variationLine(variation, path + variation.id, moveButton, 0));
      cells.push(block);
      if (white && main.children.length > 0) {
        cells.push(el("span", "index", number(main.ply) + "."));
        cells.push(el("span", "empty", "…"));
        openRow = true;
      }
    }
    node = main;
    path = mainPath;
  }
  if (openRow) cells.push(el("span", "empty", ""));
  if (tree.comment) cells.unshift(el("div", "comment game-comment", tree.comment));
  if (result) cells.push(el("div", "result", result));
  container.replaceChildren(...cells);
  const current = container.querySelector(".current");
  if (current) current.scrollIntoView({ block: "nearest" });
}

// One variation as a paragraph: its moves, then its own sub-variations in
// parentheses after the move they replace.
function variationLine(first, firstPath, moveButton, depth) {
  const line = el("div", "variation");
  line.style.setProperty("--depth", depth);
  let node = first;
  let path = firstPath;
  let needNumber = true;
  for (;;) {
    const white = node.ply % 2 === 1;
    const n = Math.floor((node.ply + 1) / 2);
    if (white) line.append(el("span", "index", n + "."));
    else if (needNumber) line.append(el("span", "index", n + "…"));
    line.append(moveButton(node, path));
    needNumber = false;
    if (node.comment) {
      line.append(el("span", "comment", node.comment));
      needNumber = true;
    }
    if (node.children.length === 0) break;
    const [main, ...others] = node.children;
    for (const other of others) {
      const nested = variationLine(other, path + other.id, moveButton, depth + 1);
      nested.classList.add("nested");
      line.append(nested);
      needNumber = true;
    }
    node = main;
    path += main.id;
  }
  return line;
}

// ---- the engine lines of the current node ----

export function renderLines(container, summary, node, { onPlayLine, onPreview, multiPv, show }) {
  const lines = show ? sortedLines(node).slice(0, multiPv) : [];
  container.replaceChildren(
    ...lines.map((line) => {
      const item = el("li", "pv-line");
      item.append(el("span", "score", scoreText(line)), el("span", "depth", "d" + line.depth));
      const moves = lineMoves(node.fen, line.pv);
      moves.forEach((move, i) => {
        if (move.color === "w") item.append(el("span", "index", move.number + "."));
        else if (i === 0) item.append(el("span", "index", move.number + "…"));
        const button = el("button", "pv-move", move.san);
        button.type = "button";
        button.title = "play the line to here";
        button.addEventListener("click", () => onPlayLine(line.pv.slice(0, i + 1)));
        button.addEventListener("mouseenter", () => onPreview(move));
        button.addEventListener("mouseleave", () => onPreview(null));
        item.append(button);
      });
      return item;
    }),
  );
  const ev = node.eval;
  if (!show || !ev) {
    summary.textContent = "";
    return;
  }
  const parts = [];
  if (ev.depth) parts.push("depth " + ev.depth);
  if (ev.nodes !== undefined) parts.push(ev.nodes.toLocaleString("en") + " nodes");
  if (ev.nps) parts.push((ev.nps / 1e6).toFixed(2) + " Mnps");
  const wdl = lines[0] ? wdlText(lines[0]) : "";
  if (wdl) parts.push(wdl);
  summary.textContent = parts.join(" · ");
}

// ---- the evaluation bar: White's share from the bottom (or the top when
// the board is turned), the score written at the winning side's end ----

export function renderEvalBar(bar, node, { end, show, whiteAtBottom }) {
  const fill = bar.querySelector(".white-share");
  const label = bar.querySelector(".bar-label");
  let share = 0.5;
  let text = "";
  let title = "";
  if (end) {
    share = end.result === "1-0" ? 1 : end.result === "0-1" ? 0 : 0.5;
    text = end.result === "1/2-1/2" ? "½" : end.result;
    title = end.text;
  } else if (show) {
    const best = sortedLines(node)[0];
    if (best) {
      share = whiteShare(best);
      text = barText(best);
      title = scoreText(best) + (best.wdl ? " · " + wdlText(best) : "");
    }
  }
  bar.classList.toggle("flipped", !whiteAtBottom);
  bar.classList.toggle("black-ahead", share < 0.5);
  bar.classList.toggle("wdl", Boolean(!end && show && sortedLines(node)[0]?.wdl));
  fill.style.height = (100 * share).toFixed(1) + "%";
  label.textContent = text;
  bar.title = title;
  bar.dataset.share = share.toFixed(3);
}

// The bar is narrow: one decimal, none from ten pawns on, mates as #N.
function barText(line) {
  if (line.mate !== undefined) return scoreText(line);
  const pawns = Math.abs(line.cp) / 100;
  return (line.cp < 0 ? "-" : "") + (pawns >= 10 ? Math.round(pawns) : pawns.toFixed(1));
}
