// The engine in a Node.js worker thread. The WebAssembly build is made for
// a Web Worker, so the few things it takes from one are given here: self and
// its location (where the engine looks for its files) and the .wasm bytes,
// read from beside this file. Messages go to the parent as the browser's
// worker posts them: { type: "line" | "stderr" | "started" | "exit" | "error" }.
"use strict";
const { parentPort, workerData } = require("node:worker_threads");
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

globalThis.self = globalThis;
globalThis.location = { href: pathToFileURL(__dirname + path.sep).href };
require("./line-queue.js");
const createQuendrel = require("./quendrel.js");

const post = (type, fields) => parentPort.postMessage({ type, ...fields });
let started = false;
createQuendrel({
  arguments: workerData.args || [],
  lineInput: new globalThis.LineQueue.LineReader(workerData.input),
  wasmBinary: fs.readFileSync(path.join(__dirname, "quendrel.wasm")),
  print: (line) => post("line", { line }),
  printErr: (line) => post("stderr", { line }),
  onRuntimeInitialized: () => {
    started = true;
    post("started", {});
  },
  onExit: (code) => post("exit", { code }),
  onAbort: (what) => post("error", { message: (started ? "the engine stopped: " : "the engine did not start: ") + what }),
}).catch((error) => post("error", { message: "the engine did not start: " + (error && error.message ? error.message : error) }));
