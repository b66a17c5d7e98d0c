// The engines of a game review. The page's own engine takes part, and where
// the browser offers more cores, one more engine per core (up to
// MaxReviewEngines), started for the review and ended with it. Each searches
// with one thread: engines side by side, one position each, get through a
// game sooner than one engine whose threads share a table, because the
// threads of one search repeat much of each other's work; and a search with
// one thread gives the same result every time.
//
// The positions come in runs (review.js's reviewRuns). A free engine takes
// the next run, clears its tables and walks the run, its warm-up first (whose
// results are not kept: they are another run's to give); a run depends on
// nothing else, so the verdicts are the same whichever engine searches
// which run. An engine that fails during the review hands its run back, to
// be searched again from its start.
import { Conductor } from "./conductor.js";

export const MaxReviewEngines = 8;

// How many engines review a game of positions positions on a browser
// offering cores.
export function reviewEngineCount(cores, positions) {
  return Math.max(1, Math.min(MaxReviewEngines, Math.floor(Number(cores)) || 1, positions));
}

export class ReviewCrew {
  // main: the page's Conductor. openSession(handlers): a new single-threaded
  // EngineSession with handlers { onReady, onFailure }. count: the engines
  // in all (main included). runs: reviewRuns' runs of paths of tree, each
  // searched with "go <go>" and options (for Conductor.start); helperOptions
  // go only to the engines started here (what the page's engine has been
  // told outside its searches: Hash, UCI_ShowWDL).
  // onSearch(path) before a position's search, onInfo(path, info) for each of
  // its info lines, onProgress(searched) when a position is done (searched:
  // how many are), onFinished() after the last, onRefused(error) when an
  // engine refuses a position (the review then stops).
  constructor({ main, openSession, count, tree, runs, go, options = {}, helperOptions = {}, onSearch = () => {},
    onInfo = () => {}, onProgress = () => {}, onFinished = () => {}, onRefused = () => {} }) {
    Object.assign(this, { main, openSession, count, tree, runs, go, options, helperOptions, onSearch, onInfo, onProgress,
      onFinished, onRefused });
    this.waiting = runs.map((_, index) => index); // runs no engine has taken
    this.done = new Set(); // paths whose search has ended, in runs still held or finished
    this.runsLeft = runs.length;
    this.members = [];
    this.stopped = false;
  }

  get positions() {
    return this.runs.reduce((sum, run) => sum + run.paths.length, 0);
  }

  get searched() {
    return this.done.size;
  }

  // The engines at work now (the page's and the helpers that have started).
  get working() {
    return this.members.filter((m) => m.alive && m.ready).length;
  }

  start() {
    const main = { conductor: this.main, session: null, alive: true, ready: true, run: null };
    this.members.push(main);
    for (let i = 1; i < this.count; ++i) this.addHelper();
    this.next(main);
    if (this.runs.length === 0) this.finish();
  }

  // Stops every search; the helpers are ended.
  stop() {
    if (this.stopped) return;
    this.stopped = true;
    for (const member of this.members) {
      member.conductor.stop();
      if (member.session) member.session.quit().catch(() => {});
    }
  }

  addHelper() {
    const member = { conductor: null, session: null, alive: true, ready: false, run: null };
    member.session = this.openSession({
      onReady: () => {
        member.ready = true;
        if (this.stopped) return;
        member.conductor.configure(this.helperOptions);
        this.next(member);
      },
      onFailure: () => this.lost(member),
    });
    const session = member.session;
    member.conductor = new Conductor({ session: () => session });
    this.members.push(member);
  }

  // The member takes the next run, if any is left.
  async next(member) {
    if (this.stopped || !member.alive) return;
    const index = this.waiting.shift();
    if (index === undefined) {
      member.run = null;
      return;
    }
    member.run = index;
    try {
      await member.conductor.session().newGame();
    } catch {
      return; // the engine failed: lost() has handed the run back
    }
    if (!this.stopped && member.alive && member.run === index) this.search(member, index, 0);
  }

  // The at-th search of run index: its warm-up, then its own positions.
  search(member, index, at) {
    const { warmUp, paths } = this.runs[index];
    if (at === warmUp.length + paths.length) {
      member.run = null;
      --this.runsLeft;
      if (this.runsLeft === 0) this.finish();
      else this.next(member);
      return;
    }
    const kept = at >= warmUp.length;
    const path = kept ? paths[at - warmUp.length] : warmUp[at];
    if (kept) this.onSearch(path);
    member.conductor.start("review", this.tree, path, this.go, this.options, {
      onInfo: (info) => {
        if (kept && !this.stopped && member.alive) this.onInfo(path, info);
      },
      onBestMove: () => {
        if (this.stopped || !member.alive || member.run !== index) return;
        if (kept) {
          this.done.add(path);
          this.onProgress(this.searched);
        }
        this.search(member, index, at + 1);
      },
      onRefused: (error) => {
        if (this.stopped) return;
        this.stop();
        this.onRefused(error);
      },
    });
  }

  // A helper that failed (out of memory, say): its run goes back to the
  // front of the queue, for the next engine that is free, or a free one now.
  lost(member) {
    if (!member.alive) return;
    member.alive = false;
    if (this.stopped || member.run === null) return;
    for (const path of this.runs[member.run].paths) this.done.delete(path);
    this.waiting.unshift(member.run);
    member.run = null;
    this.onProgress(this.searched);
    const idle = this.members.find((m) => m.alive && m.ready && m.run === null);
    if (idle) this.next(idle);
  }

  finish() {
    if (this.stopped) return;
    this.stop();
    this.onFinished();
  }
}
