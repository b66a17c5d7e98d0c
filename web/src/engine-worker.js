// The engine's worker, the same script in a browser's Web Worker and in a
// Node.js worker thread (where engine.js gives it a Web Worker's globals).
// The first message hands over the shared command queue, the program's
// arguments (none for the UCI engine, ["bench"] for the benchmark), where
// the engine's files are, and how many threads to set aside for its search;
// the worker then loads the WebAssembly module and runs its main, which keeps
// this thread until the engine exits. Every line the engine writes is posted
// as it is written.
"use strict";

function post(type, fields) {
  postMessage(Object.assign({ type }, fields));
}

// Why a file of the engine did not load, in words: not there, an error page
// in its place, or not what it should be.
async function whyNotLoaded(url, magic) {
  const file = String(url).replace(/^.*\//, "");
  let response;
  try {
    response = await fetch(url, { cache: "no-store" });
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
  const { input, args, files } = event.data;
  const threads = Math.max(1, Math.floor(event.data.threads) || 1);
  try {
    importScripts(files.queue, files.engine);
  } catch (error) {
    (async () => (await whyNotLoaded(files.queue, null)) || (await whyNotLoaded(files.engine, null)))().then((why) =>
      post("error", { message: "The engine did not load: " + (why || "quendrel.js did not run (" + error.message + ").") }),
    );
    return;
  }
  let started = false;
  let reported = false;
  const startFailed = async (error) => {
    if (reported) return;
    reported = true;
    const why = await whyNotLoaded(files.wasm, [0x00, 0x61, 0x73, 0x6d]);
    post("error", {
      message: "The engine did not start: " + (why || String(error && error.message ? error.message : error) + "."),
    });
  };
  createQuendrel({
    arguments: args || [],
    lineInput: new LineQueue.LineReader(input),
    // The search's helper threads are workers made before main runs: a
    // worker made later would start only once this thread returned to its
    // event loop, which the engine's command loop never does.
    // (At least one: the runtime waits for the pool to load before main.)
    threadPoolSize: Math.max(1, threads - 1),
    threadLimit: threads,
    locateFile: (name) => (name.endsWith(".wasm") ? files.wasm : name.endsWith(".worker.js") ? files.pthread : name),
    mainScriptUrlOrBlob: files.engine,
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
