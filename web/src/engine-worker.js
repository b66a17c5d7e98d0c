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

// Why a file of the site did not load, in words: not there, an error page
// in its place, or not what it should be.
async function whyNotLoaded(file, magic) {
  let response;
  try {
    response = await fetch(file, { cache: "no-store" });
  } catch (error) {
    return file + " could not be fetched (" + error.message + "): the network or the server is down.";
  }
  if (response.status === 404) return file + " was not found on the server (HTTP 404): the site is incomplete.";
  if (!response.ok) return "the server answered HTTP " + response.status + " for " + file + ".";
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (magic && !magic.every((byte, i) => bytes[i] === byte)) {
    const text = new TextDecoder().decode(bytes.slice(0, 200)).toLowerCase();
    if (text.includes("<html") || text.includes("<!doctype")) {
      return "the server sent a web page where " + file + " should be: the file is missing from the site.";
    }
    return file + " is damaged: it is not a WebAssembly file (" + bytes.length + " bytes).";
  }
  return null;
}

self.onmessage = (event) => {
  self.onmessage = null;
  const { input, args } = event.data;
  try {
    importScripts("quendrel.js");
  } catch (error) {
    whyNotLoaded("quendrel.js", null).then((why) =>
      post("error", { message: "The engine did not load: " + (why || "quendrel.js did not run (" + error.message + ").") }),
    );
    return;
  }
  let started = false;
  let reported = false;
  const startFailed = async (error) => {
    if (reported) return;
    reported = true;
    const why = await whyNotLoaded("quendrel.wasm", [0x00, 0x61, 0x73, 0x6d]);
    post("error", {
      message: "The engine did not start: " + (why || String(error && error.message ? error.message : error) + "."),
    });
  };
  createQuendrel({
    arguments: args || [],
    lineInput: new LineQueue.LineReader(input),
    print: (line) => post("line", { line }),
    printErr: (line) => post("stderr", { line }),
    onRuntimeInitialized: () => {
      started = true;
      post("started", {});
    },
    onExit: (code) => post("exit", { code }),
    onAbort: (what) => {
      if (!started) startFailed(what);
      else post("error", { message: "The engine stopped: " + what + "." });
    },
  }).catch(startFailed);
};
