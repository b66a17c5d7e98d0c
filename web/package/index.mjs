// The Quendrel chess engine, compiled to WebAssembly, behind a small
// promise-based API: the page's own UCI client (session.js) with searches
// described as a position and limits. The engine runs in a worker (a Web
// Worker in a browser, a worker thread in Node.js) and reads its commands
// from a queue in a SharedArrayBuffer, so stop and isready reach it while it
// searches; in a browser that needs a cross-origin isolated page.
//
//   import { startEngine } from "quendrel";
//   const engine = await startEngine();
//   const { bestmove } = await engine.search({ fen, moves: ["e2e4"], limits: { depth: 12 }, onInfo });
//   await engine.quit(); // or let the program end
import { EngineSession, goCommand } from "./session.js";
import { engineFiles, isolationProblem, processorCount } from "./engine.js";

export { parseInfo, parseOption } from "./uci-info.js";

class QuendrelEngine {
  constructor(session, maxThreads) {
    this.session = session;
    this.maxThreads = maxThreads;
  }

  get name() {
    return this.session.name;
  }

  get options() {
    return this.session.options;
  }

  send(command) {
    if (this.session.failed) throw new Error(this.session.failure);
    this.session.send(command);
  }

  onLine(listener) {
    return this.session.listen(listener);
  }

  isReady() {
    return this.session.sync();
  }

  setOption(name, value) {
    return this.session.setOption(name, value);
  }

  newGame() {
    return this.session.newGame();
  }

  search({ fen, moves = [], limits, onInfo } = {}) {
    let go;
    try {
      go = goCommand(limits);
      if (!Array.isArray(moves) || moves.some((move) => typeof move !== "string" || !/^\S+$/.test(move))) {
        throw new Error("moves must be a list of UCI moves such as e2e4");
      }
      if (fen !== undefined && (typeof fen !== "string" || /[\r\n]/.test(fen) || fen.trim() === "")) {
        throw new Error("fen must be a FEN string on one line");
      }
    } catch (error) {
      return Promise.reject(error);
    }
    const position = (fen === undefined ? "startpos" : "fen " + fen.trim()) + (moves.length ? " moves " + moves.join(" ") : "");
    return this.session.search({ position, go, onInfo }).then(({ bestmove, ponder, lines }) => ({ bestmove, ponder, lines }));
  }

  stop() {
    this.session.stop();
  }

  quit() {
    return this.session.quit();
  }
}

// Starts an engine and resolves once it has answered "uci". options.threads
// bounds the Threads option (default: every logical processor);
// options.baseUrl is the folder of the engine's files and
// options.locateFile(name) the URL of any one of them ("engine-worker.js",
// "line-queue.js", "quendrel.js", "quendrel.wasm", "quendrel.worker.js"),
// for a bundler that moves them.
export async function startEngine(options = {}) {
  const problem = isolationProblem();
  if (problem) throw new Error("quendrel cannot start: " + problem + ".");
  const threads = Math.max(1, Math.floor(options.threads ?? (await processorCount())));
  const files = engineFiles({ base: options.baseUrl, locate: options.locateFile });
  const session = new EngineSession({ threads, files });
  await session.started;
  return new QuendrelEngine(session, threads);
}
