// Reading the engine's "info" lines.

// The fields of one "info" line, or null for an "info string". A line
// without a principal variation (the current move, the once-a-second
// progress line) has an empty pv.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== "info") return null;
  const info = { multipv: 1, pv: [] };
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word === "pv") {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === "string") return null;
    if (word === "wdl") {
      info.wdl = words.slice(i + 1, i + 4).map(Number);
      i += 3;
      continue;
    }
    if (word === "score") {
      const kind = words[i + 1];
      const value = Number(words[i + 2]);
      if (kind === "cp") info.scoreCp = value;
      else if (kind === "mate") info.mate = value;
      i += 2;
      if (words[i + 1] === "lowerbound" || words[i + 1] === "upperbound") info.bound = words[++i];
      continue;
    }
    if (["depth", "seldepth", "multipv", "nodes", "nps", "time", "hashfull"].includes(word)) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}
