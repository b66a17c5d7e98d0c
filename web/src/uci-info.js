// Reading the engine's lines: its options ("option name ...") and its search
// reports ("info ..."), in the one shape the page and the npm package share.

const OptionWords = new Set(["default", "min", "max", "var"]);

// "option name Hash type spin default 32 min 1 max 8192" as
// { name, type, default, min, max, vars }, or null for another line. Names
// and values may hold spaces (a value runs up to the next keyword); a spin's
// numbers are numbers, a check's default a boolean, a string's "<empty>" "".
export function parseOption(line) {
  const match = /^option name (.+?) type (\w+)(?:\s+(.*))?$/.exec(line.trim());
  if (!match) return null;
  const option = { name: match[1], type: match[2], vars: [] };
  const words = (match[3] || "").split(/\s+/).filter(Boolean);
  for (let i = 0; i < words.length; ) {
    const key = words[i++];
    if (!OptionWords.has(key)) continue;
    const value = [];
    while (i < words.length && !OptionWords.has(words[i])) value.push(words[i++]);
    const text = value.join(" ");
    if (key === "var") option.vars.push(text);
    else if (key === "default") option.default = text;
    else option[key] = Number(text);
  }
  if (option.type === "spin" && option.default !== undefined) option.default = Number(option.default);
  else if (option.type === "check" && option.default !== undefined) option.default = option.default === "true";
  else if (option.type === "string" && option.default === "<empty>") option.default = "";
  return option;
}

const NumberWords = new Set([
  "depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull", "tbhits", "currmovenumber", "cpuload", "sbhits",
]);

// The fields of one "info" line, or null for an "info string" or another
// line: { multipv (1 when not given), pv (empty without a variation),
// score: { cp } or { mate } from the side to move's view with bound
// "lowerbound" or "upperbound" when the score is only a bound, wdl as
// [win, draw, loss] per mille, depth, seldepth, nodes, nps, time, hashfull,
// currmove, ... }. A line without a principal variation (the current move,
// the once-a-second progress line) keeps an empty pv.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== "info" || words[1] === "string") return null;
  const info = { multipv: 1, pv: [] };
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word === "pv") {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === "string") break; // the rest of the line is free text
    if (word === "score") {
      const kind = words[i + 1];
      const value = Number(words[i + 2]);
      if ((kind === "cp" || kind === "mate") && words[i + 2] !== undefined && !Number.isNaN(value)) {
        info.score = { [kind]: value };
        i += 2;
        if (words[i + 1] === "lowerbound" || words[i + 1] === "upperbound") info.score.bound = words[++i];
      }
    } else if (word === "wdl") {
      const wdl = words.slice(i + 1, i + 4).map(Number);
      if (wdl.length === 3 && wdl.every(Number.isFinite)) info.wdl = wdl;
      i += 3;
    } else if (word === "currmove" && i + 1 < words.length) {
      info.currmove = words[++i];
    } else if (NumberWords.has(word) && i + 1 < words.length && Number.isFinite(Number(words[i + 1]))) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}

// The message of a "position" command the engine refused (it keeps its
// previous position, or the moves before a refused one, and says so), or null.
export function positionRefusal(message) {
  return /position unchanged|^illegal move .* refused/.test(message) ? message : null;
}
