// The engine orchestration: what is sent to the engine for each job of the
// page (following the position shown, finding the engine's move in a game,
// judging a position of a review), over the UCI client of session.js that
// the page shares with the npm package.
// Options are sent only between searches: the running search is stopped
// first, and an option goes out only when its value changes.
import { positionCommand } from "./tree.js";

export class Conductor {
  // session() gives the current EngineSession (or null); onMessage(text) an
  // info string the engine wrote for the search.
  constructor({ session, onMessage = () => {} }) {
    this.session = session;
    this.onMessage = onMessage;
    this.sent = {}; // option name (lower case) -> last value sent
    this.job = null; // { kind, path } of the running search
  }

  // A new engine knows none of the options sent to the old one.
  reset() {
    this.sent = {};
    this.job = null;
  }

  get ready() {
    const s = this.session();
    return Boolean(s && s.ready);
  }

  running(kind, path) {
    const s = this.session();
    return Boolean(s && s.searching && this.job && this.job.kind === kind && (path === undefined || this.job.path === path));
  }

  // Stops the running search; its answer is dropped.
  stop() {
    const s = this.session();
    if (s && s.searching) s.stop({ cancel: true });
    this.job = null;
  }

  // Sends the options that differ from what the engine has, after stopping
  // the running search (an option never reaches a search in progress).
  // Options the engine does not offer are left out.
  configure(options) {
    const s = this.session();
    const changes = Object.entries(options).filter(([name, value]) => s.option(name) && this.sent[name.toLowerCase()] !== String(value));
    if (changes.length === 0) return;
    this.stop();
    for (const [name, value] of changes) {
      s.setOption(name, value);
      this.sent[name.toLowerCase()] = String(value);
    }
  }

  // Asks the engine whether it takes the position (a FEN, under the Chess960
  // rules or not) once no search runs: resolves with its reason for refusing
  // it, or null.
  async refusal(fen, chess960) {
    const s = this.session();
    this.stop();
    await s.whenIdle();
    this.configure({ UCI_Chess960: chess960 ? "true" : "false" });
    s.send("position fen " + fen);
    const messages = await s.sync();
    return messages.find((message) => message.includes("position unchanged") || /invalid fen/i.test(message)) || null;
  }

  // The thread count for a job: one for a review, which puts several
  // engines side by side instead (review-crew.js); the person's choice for
  // the rest, within the engine's limit. The one place where Threads is
  // decided.
  threadsFor(kind, chosen = 1) {
    const option = this.session().option("Threads");
    if (!option) return undefined;
    const wanted = kind === "review" ? 1 : chosen ?? 1;
    return Math.max(option.min ?? 1, Math.min(option.max ?? 1, wanted));
  }

  // Starts job kind at path of tree with "go <go>"; options as for
  // configure. onInfo(info) for each parsed info line, onBestMove(word)
  // for the answer (not for a search cancelled by the next one), onRefused
  // (error) when the engine refuses the position or a move of it.
  start(kind, tree, path, go, options, { onInfo = () => {}, onBestMove = () => {}, onRefused = () => {} } = {}) {
    const s = this.session();
    const threads = this.threadsFor(kind, options.Threads);
    const all = { ...options, UCI_Chess960: tree.chess960 ? "true" : "false" };
    if (threads !== undefined) all.Threads = threads;
    else delete all.Threads;
    this.configure(all);
    const job = { kind, path };
    this.job = job;
    const done = () => {
      if (this.job === job) this.job = null;
    };
    s.search({
      position: positionCommand(tree, path),
      go,
      replace: true,
      onInfo: (info) => onInfo(info),
      onMessage: (text) => this.onMessage(text),
    }).then(
      ({ bestmove, cancelled }) => {
        done();
        if (!cancelled) onBestMove(bestmove);
      },
      (error) => {
        done();
        if (!s.failed) onRefused(error);
      },
    );
    return job;
  }
}
