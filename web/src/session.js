// The conversation with one engine, for the page and the npm package alike:
// the UCI handshake, then searches one at a time, each answered by exactly
// one "bestmove". A search waits in a queue until the one before it has
// answered; then its position goes out with an "isready", and only when the
// engine has read the position without refusing it does "go" follow (a
// refused position or move rejects the search with the engine's words,
// instead of a search of whatever position the engine kept). Commands the
// engine must not get during a search (setoption) stop the running one first.
import { Engine, engineFiles } from "./engine.js";
import { parseInfo, parseOption, positionRefusal } from "./uci-info.js";

const LoadTimeoutMs = 30000;

export class EngineSession {
  // onReady(ms) once the engine has answered "uci"; onFailure(message) when
  // it cannot start or stops unexpectedly; onTraffic(line) for every line
  // both ways (commands with ">> "). threads bounds its Threads option;
  // files are those of engineFiles(); connect(handlers) makes the engine
  // process (an Engine by default; a test gives a stand-in).
  constructor({
    onReady = () => {},
    onFailure = () => {},
    onTraffic = () => {},
    threads = Number(globalThis.navigator?.hardwareConcurrency) || 1,
    files,
    connect = (handlers) => new Engine({ threads, files: files || engineFiles(), ...handlers }),
    loadTimeoutMs = LoadTimeoutMs,
  } = {}) {
    this.onReady = onReady;
    this.onFailure = onFailure;
    this.onTraffic = onTraffic;
    this.listeners = new Set();
    this.searches = []; // the first is the one the engine is on
    this.readyWaiters = [];
    this.idleWaiters = [];
    this.options = {}; // announced by the engine: name -> { type, default, min, max, vars }
    this.name = "";
    this.ready = false;
    this.failed = false;
    this.quitting = null;
    this.startedAt = performance.now();
    this.started = new Promise((resolve, reject) => {
      this.startResolve = resolve;
      this.startReject = reject;
    });
    this.started.catch(() => {}); // also reported through onFailure
    this.loadTimer = setTimeout(
      () => this.fail("the engine did not answer within " + loadTimeoutMs / 1000 + " seconds"),
      loadTimeoutMs,
    );
    try {
      this.engine = connect({
        onLine: (line) => this.receive(line),
        onFailure: (message) => this.fail(message),
        onExit: (code) => this.exited(code),
      });
    } catch (error) {
      this.engine = null;
      this.fail(error.message);
      return;
    }
    this.send("uci");
    this.hold();
  }

  // Writes one command as it is.
  send(line) {
    if (this.failed) return;
    this.onTraffic(">> " + line);
    this.engine.send(line);
  }

  // Every line the engine writes; returns a function that stops listening.
  listen(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  get searching() {
    return this.searches.length > 0;
  }

  // The option as the engine announced it (names compare without case), or
  // undefined.
  option(name) {
    const key = Object.keys(this.options).find((known) => known.toLowerCase() === name.toLowerCase());
    return key === undefined ? undefined : this.options[key];
  }

  // Resolves once the engine has read every command sent before it, with
  // the info strings it wrote meanwhile (a refused value is explained there).
  sync() {
    if (this.failed) return Promise.reject(new Error(this.failure));
    return new Promise((resolve, reject) => {
      this.readyWaiters.push({ resolve, reject, messages: [] });
      this.send("isready");
      this.hold();
    });
  }

  // Sets an option once no search runs: a running search is stopped first
  // (it answers with the move it has). Resolves as sync() does.
  setOption(name, value) {
    this.stopRunning();
    this.send("setoption name " + name + (value === undefined || value === null ? "" : " value " + value));
    return this.sync();
  }

  // "ucinewgame" (the tables cleared), also only once no search runs.
  newGame() {
    this.stopRunning();
    this.send("ucinewgame");
    return this.sync();
  }

  stopRunning() {
    const running = this.searches[0];
    if (running && running.state === "running") this.sendStop(running);
  }

  // Queues a search of position (the text after "position": "startpos
  // moves e2e4", "fen <fen> moves ...") with go (the text after "go").
  // onInfo(info, line) gets each info line parsed and as written,
  // onMessage(text) each info string. With replace, the searches sent before
  // are cancelled. Resolves with { bestmove, ponder, lines, messages,
  // cancelled }: lines holds the last line with a variation for each multipv
  // index; a cancelled search resolves with cancelled true and its move, if
  // any, is no answer. Rejects with the engine's reason when it refuses the
  // position or a move, and when the engine fails.
  search({ position, go, onInfo = () => {}, onMessage = () => {}, replace = false }) {
    if (this.failed) return Promise.reject(new Error(this.failure));
    if (this.quitting) return Promise.reject(new Error("the engine has quit"));
    if (replace) this.stop({ cancel: true });
    return new Promise((resolve, reject) => {
      const search = { position, go, onInfo, onMessage, resolve, reject, state: "queued", cancelled: false, lines: [], messages: [] };
      this.searches.push(search);
      if (this.searches.length === 1) this.begin(search);
      this.hold();
    });
  }

  // Ends the running search, which answers with its move; with cancel,
  // every search sent is cancelled (see search()).
  stop({ cancel = false } = {}) {
    if (cancel) for (const search of this.searches) search.cancelled = true;
    const running = this.searches[0];
    if (!running) return;
    if (running.state === "running") this.sendStop(running);
    else running.stopWanted = true;
  }

  // Resolves when every search sent has answered.
  whenIdle() {
    if (!this.searching) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  // Ends the engine; resolves with its exit code. A search still running
  // is stopped, and rejects.
  quit() {
    if (this.quitting) return this.quitting.promise;
    if (this.failed) return Promise.resolve(-1);
    let resolve;
    const promise = new Promise((done) => (resolve = done));
    this.quitting = { promise, resolve };
    this.send("quit");
    this.hold();
    return promise;
  }

  // ---- the engine's side ----

  receive(line) {
    this.onTraffic(line);
    for (const listener of this.listeners) listener(line);
    if (!this.ready) {
      if (line.startsWith("option name ")) {
        const option = parseOption(line);
        if (option) this.options[option.name] = option;
        return;
      }
      if (line.startsWith("id name ")) {
        this.name = line.slice("id name ".length).trim();
        return;
      }
      if (line === "uciok") {
        this.ready = true;
        clearTimeout(this.loadTimer);
        this.uciokMs = performance.now() - this.startedAt;
        this.hold();
        this.startResolve(this);
        this.onReady(this.uciokMs);
        return;
      }
    }
    const search = this.searches[0];
    if (line === "readyok") {
      const waiter = this.readyWaiters.shift();
      if (waiter) waiter.resolve(waiter.messages);
      this.hold();
    } else if (line.startsWith("bestmove")) {
      // A bestmove without a search of ours answers a "go" sent by hand.
      if (search && (search.state === "running" || search.state === "stopping")) {
        const [, bestmove, , ponder] = line.trim().split(/\s+/);
        this.finish(search, () =>
          search.resolve({
            bestmove,
            ponder,
            lines: search.lines.filter(Boolean),
            messages: search.messages,
            cancelled: search.cancelled,
          }),
        );
      }
    } else if (line.startsWith("info string ")) {
      const text = line.slice("info string ".length);
      for (const waiter of this.readyWaiters) waiter.messages.push(text);
      if (search && search.state !== "queued" && !search.cancelled) {
        search.messages.push(text);
        search.onMessage(text);
      }
    } else if (line.startsWith("info ")) {
      if (!search || search.cancelled || (search.state !== "running" && search.state !== "stopping")) return;
      const info = parseInfo(line);
      if (!info) return;
      if (info.pv.length > 0) search.lines[info.multipv - 1] = info;
      search.onInfo(info, line);
    }
  }

  // The search at the head of the queue goes out: its position, checked
  // with an isready before "go" follows.
  begin(search) {
    if (search.cancelled) {
      this.finish(search, () => search.resolve({ bestmove: undefined, lines: [], messages: [], cancelled: true }));
      return;
    }
    search.state = "checking";
    this.send("position " + search.position);
    this.sync().then(
      (messages) => {
        if (this.searches[0] !== search) return;
        const refusal = messages.map(positionRefusal).find(Boolean);
        if (search.cancelled) {
          this.finish(search, () => search.resolve({ bestmove: undefined, lines: [], messages, cancelled: true }));
        } else if (refusal) {
          this.finish(search, () => search.reject(new Error("the engine refused the position: " + refusal)));
        } else {
          search.state = "running";
          this.send("go" + (search.go ? " " + search.go : ""));
          if (search.stopWanted) this.sendStop(search);
        }
      },
      () => {}, // a failure rejects the search itself
    );
  }

  sendStop(search) {
    search.state = "stopping";
    this.send("stop");
  }

  finish(search, settle) {
    if (this.searches[0] === search) this.searches.shift();
    settle();
    if (this.searches.length > 0) this.begin(this.searches[0]);
    else for (const resolve of this.idleWaiters.splice(0)) resolve();
    this.hold();
  }

  // A Node.js program stays up while the engine owes it an answer.
  hold() {
    if (!this.engine || !this.engine.hold) return;
    const busy = !this.failed && (!this.ready || this.searches.length > 0 || this.readyWaiters.length > 0 || Boolean(this.quitting));
    if (busy !== this.held) {
      this.held = busy;
      this.engine.hold(busy);
    }
  }

  exited(code) {
    if (this.quitting) {
      this.settleAll(new Error("the engine quit before it answered"));
      this.failed = true;
      this.failure = "the engine has quit";
      if (this.engine) this.engine.terminate();
      this.hold();
      this.quitting.resolve(code);
      return;
    }
    this.fail("the engine exited (code " + code + ")");
  }

  fail(message) {
    if (this.failed) return;
    this.failed = true;
    this.failure = message;
    clearTimeout(this.loadTimer);
    if (this.engine) this.engine.terminate();
    this.settleAll(new Error(message));
    this.startReject(new Error(message));
    if (this.quitting) this.quitting.resolve(-1);
    this.onFailure(message);
  }

  settleAll(error) {
    for (const search of this.searches.splice(0)) search.reject(error);
    for (const waiter of this.readyWaiters.splice(0)) waiter.reject(error);
    for (const resolve of this.idleWaiters.splice(0)) resolve();
  }
}

const LimitWords = ["depth", "nodes", "movetime", "wtime", "btime", "winc", "binc", "movestogo", "mate"];

// The text after "go" for limits ({ depth, nodes, movetime, wtime, btime,
// winc, binc, movestogo, mate } or { infinite: true }, and searchmoves, a
// list of moves). A search with no limit would never end by itself: that
// needs infinite, and is otherwise an error, as are limits that are not
// whole numbers of at least 0.
export function goCommand(limits = {}) {
  const words = [];
  for (const word of LimitWords) {
    const value = limits[word];
    if (value === undefined) continue;
    if (!Number.isFinite(value) || value < 0) throw new Error("the limit " + word + " must be a number of at least 0, not " + value);
    words.push(word + " " + Math.round(value));
  }
  const timed = words.some((word) => /^[wb]time /.test(word));
  if (limits.infinite) words.push("infinite");
  else if (words.length === 0 || (!timed && words.every((word) => /^([wb]inc|movestogo) /.test(word)))) {
    throw new Error("a search needs a limit (depth, nodes, movetime, mate, wtime/btime) or infinite: true");
  }
  if (limits.searchmoves && limits.searchmoves.length > 0) words.push("searchmoves " + limits.searchmoves.join(" "));
  return words.join(" ");
}
