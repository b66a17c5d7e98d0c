// The page's handle on the engine: a Web Worker running the WebAssembly
// build, UCI text in and out line by line. Commands travel through the
// shared queue of line-queue.js (loaded by the page before this module), so
// that they reach the engine while it searches.

// What keeps the engine from running here, as a sentence, or null when
// nothing does.
export function missingFeature() {
  if (typeof WebAssembly !== "object") return "This browser does not run WebAssembly, which the engine is built in.";
  if (typeof Worker !== "function") return "This browser does not run Web Workers, where the engine runs.";
  if (typeof SharedArrayBuffer !== "function" || !globalThis.crossOriginIsolated) {
    const worker = "serviceWorker" in navigator
      ? "and the service worker that would add them did not take over the page"
      : "and this browser (or this mode of it, such as a private window) offers no service worker to add them";
    return (
      "The server sent this page without the headers Cross-Origin-Opener-Policy: same-origin and " +
      "Cross-Origin-Embedder-Policy: require-corp, which the engine's shared memory needs, " + worker + ". " +
      "This is the server's setup, not your browser: serve the site with tools/serve-web, or with those two headers."
    );
  }
  if (typeof globalThis.LineQueue !== "object") return "The page's file line-queue.js did not load.";
  return null;
}

// One engine process. onLine gets every line the engine writes; onFailure
// gets a sentence when the engine cannot load or stops unexpectedly; onExit
// gets the exit code when its main returns (after "quit", or a tool's end).
export class Engine {
  constructor({ args = [], onLine = () => {}, onFailure = () => {}, onExit = () => {} } = {}) {
    this.writer = new LineQueue.LineWriter();
    this.exited = false;
    this.worker = new Worker(new URL("engine-worker.js", import.meta.url));
    this.worker.onmessage = (event) => {
      const message = event.data;
      if (message.type === "line") onLine(message.line);
      else if (message.type === "stderr") onLine(message.line);
      else if (message.type === "error") onFailure(message.message);
      else if (message.type === "exit") {
        this.exited = true;
        onExit(message.code);
      }
    };
    this.worker.onerror = (event) => {
      event.preventDefault();
      onFailure("the engine worker failed: " + (event.message || "unknown error"));
    };
    this.worker.postMessage({ input: this.writer.buffer, args });
  }

  send(line) {
    this.writer.send(line);
  }

  terminate() {
    this.writer.close();
    this.worker.terminate();
  }
}

// Runs "quendrel bench" in a worker of its own; resolves with its output
// lines and the total nodes and nps of its last line.
export function runBench(args = ["bench"]) {
  return new Promise((resolve, reject) => {
    const lines = [];
    const engine = new Engine({
      args,
      onLine: (line) => lines.push(line),
      onFailure: (message) => {
        engine.terminate();
        reject(new Error(message));
      },
      onExit: (code) => {
        engine.terminate();
        const summary = /^(\d+) nodes (\d+) nps$/.exec(lines[lines.length - 1] || "");
        if (code !== 0 || !summary) {
          reject(new Error("bench ended with code " + code + ": " + lines.join(" | ")));
          return;
        }
        resolve({ lines, nodes: Number(summary[1]), nps: Number(summary[2]) });
      },
    });
  });
}
