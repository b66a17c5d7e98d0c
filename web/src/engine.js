// The handle on one engine process: a worker running the WebAssembly build,
// UCI text in and out line by line. In a browser it is a Web Worker; in
// Node.js a worker thread given a Web Worker's globals, so that the same
// worker script (engine-worker.js) and the same engine build run in both.
// Commands travel through the shared queue of line-queue.js, so that they
// reach the engine while it searches.
import "./line-queue.js";

const inNode = typeof globalThis.Worker !== "function" && Boolean(globalThis.process?.versions?.node);

// The files an engine needs, as URLs: its worker script, the command queue,
// the engine's script and .wasm, and the script of its search's helper
// threads. By default they lie beside this module (or beside base, a URL of
// a folder); locate(name) may place any of them elsewhere, as a bundler that
// renames its assets needs.
export function engineFiles({ base, locate } = {}) {
  const folder = new URL(base ?? "./", import.meta.url);
  const at = (name) => String(new URL((locate && locate(name)) || name, folder));
  return {
    worker: at("engine-worker.js"),
    queue: at("line-queue.js"),
    engine: at("quendrel.js"),
    wasm: at("quendrel.wasm"),
    pthread: at("quendrel.worker.js"),
  };
}

// Why no engine can run here, as a sentence for a developer, or null. The
// shared queue (and the threads' shared memory) is a SharedArrayBuffer,
// which a browser gives only to a cross-origin isolated page.
export function isolationProblem() {
  if (typeof WebAssembly !== "object") return "this JavaScript runtime has no WebAssembly, which the engine is built in";
  if (inNode) return null;
  if (typeof Worker !== "function") return "this browser does not run Web Workers, where the engine runs";
  if (typeof SharedArrayBuffer !== "function" || globalThis.crossOriginIsolated === false) {
    return (
      "the page is not cross-origin isolated, so the browser gives it no SharedArrayBuffer, which the engine's " +
      "command queue and threads need: serve the page with the headers Cross-Origin-Opener-Policy: same-origin and " +
      "Cross-Origin-Embedder-Policy: require-corp (or register a service worker that adds them), over HTTPS or from localhost"
    );
  }
  return null;
}

// What keeps the engine from running on the page, as a sentence for its
// user, or null when nothing does.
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
  return null;
}

// The threads an engine may search with here: the browser's or the
// machine's logical processors.
export async function processorCount() {
  if (inNode) {
    const os = await import("node:os");
    return os.availableParallelism ? os.availableParallelism() : os.cpus().length;
  }
  return Math.max(1, Number(globalThis.navigator?.hardwareConcurrency) || 1);
}

// One engine process. onLine gets every line the engine writes; onFailure
// gets a sentence when the engine cannot load or stops unexpectedly; onExit
// gets the exit code when its main returns (after "quit", or a tool's end).
// threads bounds the Threads option (the helper threads are set aside at
// start); files are those of engineFiles().
export class Engine {
  constructor({ args = [], threads = 1, files = engineFiles(), onLine = () => {}, onFailure = () => {}, onExit = () => {} } = {}) {
    const problem = isolationProblem();
    if (problem) throw new Error("The engine cannot run here: " + problem + ".");
    this.writer = new LineQueue.LineWriter();
    this.exited = false;
    this.terminated = false;
    this.held = true;
    const handlers = {
      message: (message) => {
        if (message.type === "line" || message.type === "stderr") onLine(message.line);
        else if (message.type === "error") onFailure(message.message);
        else if (message.type === "exit") {
          this.exited = true;
          onExit(message.code);
        }
      },
      error: (message) => onFailure("the engine worker failed: " + (message || "unknown error")),
    };
    const start = { input: this.writer.buffer, args, files, threads };
    this.worker = inNode ? null : openWebWorker(files.worker, handlers);
    if (this.worker) this.worker.postMessage(start);
    else {
      this.opening = openNodeWorker(files.worker, handlers).then(
        (worker) => {
          this.worker = worker;
          if (this.terminated) worker.terminate();
          else {
            worker.postMessage(start);
            this.hold(this.held);
          }
        },
        (error) => handlers.error(error.message),
      );
    }
  }

  send(line) {
    this.writer.send(line);
  }

  // Whether the engine keeps a Node.js program running: held while it has
  // work to answer, let go when idle, so that a program that is done exits
  // without quitting the engine. A browser's worker keeps no page open.
  hold(busy) {
    this.held = busy;
    if (this.worker && this.worker.hold) this.worker.hold(busy);
  }

  terminate() {
    this.terminated = true;
    this.writer.close();
    if (this.worker) this.worker.terminate();
  }
}

function openWebWorker(url, handlers) {
  const worker = new Worker(url);
  worker.onmessage = (event) => handlers.message(event.data);
  worker.onerror = (event) => {
    event.preventDefault();
    handlers.error(event.message);
  };
  return worker;
}

async function openNodeWorker(url, handlers) {
  const { Worker: NodeWorker } = await import("node:worker_threads");
  const scope = "(" + webWorkerScope.toString() + ")()";
  const worker = new NodeWorker(scope, { eval: true, workerData: { script: url, scope } });
  worker.on("message", handlers.message);
  worker.on("error", (error) => handlers.error(error.message));
  return {
    postMessage: (message) => worker.postMessage(message),
    hold: (busy) => (busy ? worker.ref() : worker.unref()),
    terminate: () => worker.terminate(),
  };
}

// Runs inside a Node.js worker thread (as the source of an eval'd script):
// the globals of a Web Worker that the worker script and the Emscripten
// runtime use (self, location, importScripts, postMessage, onmessage,
// Worker for the search's helper threads, fetch of file: URLs), then the
// script workerData.script. A helper thread's worker is made the same way.
function webWorkerScope() {
  const { parentPort, workerData, Worker: NodeWorker } = require("node:worker_threads");
  const fs = require("node:fs");
  const vm = require("node:vm");
  const { fileURLToPath } = require("node:url");
  const { script, scope } = workerData;
  const run = (url) => {
    const file = fileURLToPath(new URL(url, script));
    vm.runInThisContext(fs.readFileSync(file, "utf8"), { filename: file });
  };
  const webFetch = globalThis.fetch;
  globalThis.fetch = async (url, init) => {
    const address = new URL(String(url), script);
    if (address.protocol !== "file:") return webFetch(url, init);
    let bytes;
    try {
      bytes = fs.readFileSync(fileURLToPath(address));
    } catch {
      return new Response("not found", { status: 404 });
    }
    const type = address.pathname.endsWith(".wasm") ? "application/wasm" : "text/javascript";
    return new Response(bytes, { status: 200, headers: { "Content-Type": type } });
  };
  globalThis.self = globalThis;
  globalThis.location = { href: script };
  globalThis.importScripts = (...urls) => urls.forEach(run);
  globalThis.postMessage = (message, transfer) => parentPort.postMessage(message, transfer);
  parentPort.on("message", (data) => {
    if (typeof self.onmessage === "function") self.onmessage({ data });
  });
  globalThis.Worker = class {
    constructor(url) {
      this.worker = new NodeWorker(scope, { eval: true, workerData: { script: String(new URL(url, script)), scope } });
      this.worker.on("message", (data) => this.onmessage && this.onmessage({ data }));
      this.worker.on("error", (error) => this.onerror && this.onerror(error));
    }
    postMessage(message, transfer) {
      this.worker.postMessage(message, transfer);
    }
    terminate() {
      this.worker.terminate();
    }
  };
  run(script);
}

// Runs "quendrel bench" in an engine of its own; resolves with its output
// lines and the total nodes and nps of its last line.
export function runBench(args = ["bench"], options = {}) {
  return new Promise((resolve, reject) => {
    const lines = [];
    const engine = new Engine({
      ...options,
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
