// The conversation with one engine: the UCI handshake, then searches one at
// a time. Each "go" gets exactly one "bestmove", in order, so the searches
// sent wait in a queue and the oldest one owns the info lines that arrive;
// starting a new search stops the running one, whose late lines and answer
// are dropped.
import { Engine } from "./engine.js";

const LoadTimeoutMs = 30000;

export class EngineSession {
  constructor({ onReady = () => {}, onFailure = () => {}, onTraffic = () => {} } = {}) {
    this.onReady = onReady;
    this.onFailure = onFailure;
    this.onTraffic = onTraffic;
    this.searches = [];
    this.readyWaiters = [];
    this.idleWaiters = [];
    this.infoStrings = [];
    this.options = {}; // announced by the engine: name -> { type, default, min, max, vars }
    this.name = "";
    this.ready = false;
    this.failed = false;
    this.startedAt = performance.now();
    this.loadTimer = setTimeout(
      () => this.fail("the engine did not answer within " + LoadTimeoutMs / 1000 + " seconds"),
      LoadTimeoutMs,
    );
    this.engine = new Engine({
      onLine: (line) => this.receive(line),
      onFailure: (message) => this.fail(message),
      onExit: (code) => this.fail("the engine exited (code " + code + ")"),
    });
    this.send("uci");
  }

  send(line) {
    if (this.failed) return;
    this.onTraffic(">> " + line);
    this.engine.send(line);
  }

  fail(message) {
    if (this.failed) return;
    this.failed = true;
    clearTimeout(this.loadTimer);
    this.engine.terminate();
    this.onFailure(message);
  }

  receive(line) {
    this.onTraffic(line);
    if (!this.ready && line.startsWith("option name ")) {
      const option = parseOption(line);
      if (option) this.options[option.name] = option;
    } else if (!this.ready && line.startsWith("id name ")) {
      this.name = line.slice("id name ".length).trim();
    } else if (line === "uciok" && !this.ready) {
      this.ready = true;
      clearTimeout(this.loadTimer);
      this.uciokMs = performance.now() - this.startedAt;
      this.onReady(this.uciokMs);
    } else if (line === "readyok") {
      const waiter = this.readyWaiters.shift();
      if (waiter) waiter(this.infoStrings.splice(0));
    } else if (line.startsWith("bestmove")) {
      const search = this.searches.shift();
      if (search && !search.cancelled) search.onBestMove(line.split(/\s+/)[1]);
      if (!this.searching) for (const resolve of this.idleWaiters.splice(0)) resolve();
    } else if (line.startsWith("info string ")) {
      const text = line.slice("info string ".length);
      if (this.readyWaiters.length > 0) this.infoStrings.push(text);
      const search = this.searches[0];
      if (search && !search.cancelled) search.onMessage(text);
    } else if (line.startsWith("info ")) {
      const search = this.searches[0];
      if (search && !search.cancelled) search.onInfo(line);
    }
  }

  get searching() {
    return this.searches.length > 0;
  }

  // Resolves when every search sent has answered.
  whenIdle() {
    if (!this.searching) return Promise.resolve();
    return new Promise((resolve) => this.idleWaiters.push(resolve));
  }

  // Sends "isready"; resolves with the info strings written before readyok.
  // Call it when no search runs, so that it answers after every command sent.
  sync() {
    return new Promise((resolve) => {
      this.readyWaiters.push(resolve);
      this.infoStrings = [];
      this.send("isready");
    });
  }

  // The option as the engine announced it (names compare without case), or
  // undefined.
  option(name) {
    const key = Object.keys(this.options).find((known) => known.toLowerCase() === name.toLowerCase());
    return key === undefined ? undefined : this.options[key];
  }

  setOption(name, value) {
    this.send("setoption name " + name + " value " + value);
  }

  // Starts a search, stopping any running one. position is the text after
  // "position" (e.g. "fen <fen> moves e2e4"), go the text after "go".
  search({ position, go, onInfo = () => {}, onBestMove = () => {}, onMessage = () => {} }) {
    this.stop({ cancel: true });
    const search = { onInfo, onBestMove, onMessage, cancelled: false };
    this.searches.push(search);
    this.send("position " + position);
    this.send("go " + go);
    return search;
  }

  // Ends the running search; its bestmove still arrives unless cancelled.
  stop({ cancel = false } = {}) {
    if (!this.searching) return;
    if (cancel) for (const search of this.searches) search.cancelled = true;
    this.send("stop");
  }
}

// "option name Hash type spin default 32 min 1 max 8192" as
// { name, type, default, min, max, vars }. Names may hold spaces.
export function parseOption(line) {
  const match = /^option name (.+?) type (\w+)(.*)$/.exec(line.trim());
  if (!match) return null;
  const option = { name: match[1], type: match[2], vars: [] };
  const rest = match[3].trim().split(/\s+/).filter(Boolean);
  for (let i = 0; i < rest.length; ++i) {
    const word = rest[i];
    if (word === "default") option.default = rest[++i];
    else if (word === "min") option.min = Number(rest[++i]);
    else if (word === "max") option.max = Number(rest[++i]);
    else if (word === "var") option.vars.push(rest[++i]);
  }
  if (option.type === "spin") option.default = Number(option.default);
  return option;
}
