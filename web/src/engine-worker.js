// The engine's Web Worker. The page's first message hands over the shared
// command queue and the program's arguments (none for the UCI engine,
// ["bench"] for the benchmark); the worker then loads the WebAssembly module
// and runs its main, which keeps this thread until the engine exits. Every
// line the engine writes is posted to the page as it is written.
"use strict";

importScripts("line-queue.js");

function post(type, fields) {
  postMessage(Object.assign({ type }, fields));
}

self.onmessage = (event) => {
  self.onmessage = null;
  const { input, args } = event.data;
  try {
    importScripts("quendrel.js");
  } catch (error) {
    post("error", { message: "the engine script quendrel.js did not load (" + error.message + ")" });
    return;
  }
  createQuendrel({
    arguments: args || [],
    lineInput: new LineQueue.LineReader(input),
    print: (line) => post("line", { line }),
    printErr: (line) => post("stderr", { line }),
    onRuntimeInitialized: () => post("started", {}),
    onExit: (code) => post("exit", { code }),
    onAbort: (what) => post("error", { message: "the engine stopped: " + what }),
  }).catch((error) => {
    post("error", { message: "the engine did not start (" + (error && error.message ? error.message : error) + ")" });
  });
};
