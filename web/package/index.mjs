// The Quendrel chess engine, compiled to WebAssembly, behind a small
// promise-based API. The engine runs in a worker (a Web Worker in a
// browser, a worker thread in Node.js) and reads its UCI commands from a
// queue in a SharedArrayBuffer, so stop and isready reach it while it
// searches. In a browser that needs a cross-origin isolated page (the
// headers Cross-Origin-Opener-Policy: same-origin and
// Cross-Origin-Embedder-Policy: require-corp).
//
//   import { startEngine } from "quendrel";
//   const engine = await startEngine();
//   const { bestmove } = await engine.search({ fen, moves: ["e2e4"], limits: { depth: 12 }, onInfo });
//   await engine.quit();
import "./line-queue.js";

const isNode = typeof process === "object" && Boolean(process.versions && process.versions.node) && typeof window === "undefined";

// The worker and its messages, the same shape in both places.
async function openWorker(input, args) {
  if (isNode) {
    const { Worker } = await import("node:worker_threads");
    const { fileURLToPath } = await import("node:url");
    const worker = new Worker(fileURLToPath(new URL("./node-worker.js", import.meta.url)), { workerData: { input, args } });
    return {
      listen: (onMessage, onError) => {
        worker.on("message", onMessage);
        worker.on("error", onError);
      },
      terminate: () => worker.terminate(),
    };
  }
  if (typeof SharedArrayBuffer !== "function" || globalThis.crossOriginIsolated === false) {
    throw new Error(
      "quendrel needs a cross-origin isolated page (Cross-Origin-Opener-Policy: same-origin and " +
        "Cross-Origin-Embedder-Policy: require-corp) for its SharedArrayBuffer",
    );
  }
  const worker = new Worker(new URL("./engine-worker.js", import.meta.url));
  worker.postMessage({ input, args });
  return {
    listen: (onMessage, onError) => {
      worker.onmessage = (event) => onMessage(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        onError(new Error(event.message || "the engine worker failed"));
      };
    },
    terminate: () => worker.terminate(),
  };
}

// "option name Hash type spin default 32 min 1 max 8192" as an object.
function parseOption(line) {
  const match = /^option name (.+?) type (\w+)(.*)$/.exec(line.trim());
  if (!match) return null;
  const option = { name: match[1], type: match[2], vars: [] };
  const rest = match[3].trim().split(/\s+/).filter(Boolean);
  for (let i = 0; i < rest.length; ++i) {
    if (rest[i] === "default") option.default = rest[++i];
    else if (rest[i] === "min") option.min = Number(rest[++i]);
    else if (rest[i] === "max") option.max = Number(rest[++i]);
    else if (rest[i] === "var") option.vars.push(rest[++i]);
  }
  return option;
}

// The fields of an info line: numbers as numbers, the score as
// { cp } or { mate } from the side to move, pv as a list of moves.
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== "info" || words[1] === "string") return null;
  const info = {};
  for (let i = 1; i < words.length; ++i) {
    const word = words[i];
    if (word === "pv") {
      info.pv = words.slice(i + 1);
      break;
    } else if (word === "score") {
      info.score = { [words[i + 1]]: Number(words[i + 2]) };
      i += 2;
      if (words[i + 1] === "lowerbound" || words[i + 1] === "upperbound") info.score.bound = words[++i];
    } else if (word === "wdl") {
      info.wdl = words.slice(i + 1, i + 4).map(Number);
      i += 3;
    } else if (word === "currmove") {
      info.currmove = words[++i];
    } else if (i + 1 < words.length && /^-?\d+$/.test(words[i + 1])) {
      info[word] = Number(words[++i]);
    }
  }
  return info;
}

const LimitWords = ["depth", "nodes", "movetime", "wtime", "btime", "winc", "binc", "movestogo", "mate"];

class QuendrelEngine {
  constructor() {
    this.name = "";
    this.options = {};
    this.exitCode = null;
    this.listeners = new Set();
    this.searches = [];
    this.readyWaiters = [];
    this.messages = [];
  }

  async start(args) {
    const { LineWriter } = globalThis.LineQueue;
    this.writer = new LineWriter();
    this.worker = await openWorker(this.writer.buffer, args);
    this.exited = new Promise((resolve) => {
      this.resolveExit = resolve;
    });
    const uciok = new Promise((resolve, reject) => {
      this.failStart = reject;
      this.worker.listen(
        (message) => this.message(message, resolve),
        (error) => this.fail(error),
      );
    });
    this.send("uci");
    await uciok;
    this.failStart = null;
    return this;
  }

  message(message, uciok) {
    if (message.type === "line" || message.type === "stderr") {
      this.line(message.line, uciok);
    } else if (message.type === "exit") {
      this.exitCode = message.code;
      this.worker.terminate();
      this.resolveExit(message.code);
    } else if (message.type === "error") {
      this.fail(new Error(message.message));
    }
  }

  fail(error) {
    if (this.exitCode !== null) return; // the runtime's own end after exit
    if (this.failStart) this.failStart(error);
    for (const search of this.searches.splice(0)) search.reject(error);
    for (const waiter of this.readyWaiters.splice(0)) waiter.reject(error);
    this.exitCode = -1;
    this.worker.terminate();
    this.resolveExit(-1);
  }

  line(line, uciok) {
    for (const listener of this.listeners) listener(line);
    if (line.startsWith("id name ")) this.name = line.slice(8).trim();
    else if (line.startsWith("option name ")) {
      const option = parseOption(line);
      if (option) this.options[option.name] = option;
    } else if (line === "uciok") uciok();
    else if (line === "readyok") {
      const waiter = this.readyWaiters.shift();
      if (waiter) waiter.resolve(this.messages.splice(0));
    } else if (line.startsWith("info string ")) {
      this.messages.push(line.slice(12));
    } else if (line.startsWith("info ")) {
      const search = this.searches[0];
      if (search) {
        const info = parseInfo(line);
        if (info && info.pv) search.lines[(info.multipv || 1) - 1] = info;
        if (info && search.onInfo) search.onInfo(info, line);
      }
    } else if (line.startsWith("bestmove")) {
      const search = this.searches.shift();
      const [, bestmove, , ponder] = line.split(/\s+/);
      if (search) search.resolve({ bestmove, ponder, lines: search.lines.filter(Boolean) });
    }
  }

  // Writes one UCI command as it is.
  send(command) {
    if (this.exitCode !== null) throw new Error("the engine has exited");
    this.writer.send(command);
  }

  // Every line the engine writes; returns a function that stops listening.
  onLine(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Resolves once the engine has read every command before it, with the
  // info strings it wrote meanwhile (a refused option or position says so).
  isReady() {
    return new Promise((resolve, reject) => {
      this.readyWaiters.push({ resolve, reject });
      this.messages = [];
      this.send("isready");
    });
  }

  async setOption(name, value) {
    this.send("setoption name " + name + (value === undefined ? "" : " value " + value));
    return this.isReady();
  }

  async newGame() {
    this.send("ucinewgame");
    return this.isReady();
  }

  // Searches fen (or the start position) after moves, within limits
  // ({ depth, nodes, movetime, wtime, btime, winc, binc, movestogo, mate }
  // or { infinite: true }, which runs until stop()). onInfo gets each info
  // line parsed, and the line itself. Resolves with { bestmove, ponder,
  // lines }: the last line of each multipv index.
  search({ fen, moves = [], limits = {}, onInfo } = {}) {
    const position = (fen ? "position fen " + fen : "position startpos") + (moves.length ? " moves " + moves.join(" ") : "");
    const words = LimitWords.filter((word) => limits[word] !== undefined).map((word) => word + " " + Math.round(limits[word]));
    if (limits.infinite) words.push("infinite");
    return new Promise((resolve, reject) => {
      this.searches.push({ resolve, reject, onInfo, lines: [] });
      this.send(position);
      this.send("go" + (words.length ? " " + words.join(" ") : ""));
    });
  }

  // Ends the running search, whose promise then resolves with its move.
  stop() {
    if (this.searches.length > 0) this.send("stop");
  }

  // Ends the engine; resolves with its exit code.
  async quit() {
    if (this.exitCode === null) this.send("quit");
    const code = await this.exited;
    this.writer.close();
    return code;
  }
}

// Starts an engine and resolves once it has answered "uci".
export async function startEngine() {
  return new QuendrelEngine().start([]);
}
