// The game clock of Play: each side's time left, the moment (wall-clock
// milliseconds, so that a reload can go on from it) the side to move began
// its turn, and the increment added after every move. A time per move has
// no clock: then nothing runs and nothing is charged.
export class GameClock {
  constructor(now = () => Date.now()) {
    this.now = now;
    this.reset({});
  }

  // control: { baseMs, incMs } for a clock, anything else for none.
  reset(control) {
    this.enabled = control.baseMs !== undefined;
    this.baseMs = control.baseMs ?? 0;
    this.incMs = control.incMs ?? 0;
    this.left = { w: this.baseMs, b: this.baseMs };
    this.startTurn();
  }

  startTurn() {
    this.turnStartedAt = this.now();
  }

  // Time left for side, counting the turn in progress when it is side's.
  remaining(side, running) {
    return this.left[side] - (running ? this.now() - this.turnStartedAt : 0);
  }

  // Takes the turn's time from side's clock and adds the increment, unless
  // the time ran out. True while side still has time.
  charge(side) {
    if (!this.enabled) return true;
    this.left[side] -= this.now() - this.turnStartedAt;
    if (this.left[side] <= 0) {
      this.left[side] = 0;
      return false;
    }
    this.left[side] += this.incMs;
    return true;
  }

  flag(side) {
    this.left[side] = 0;
  }

  // Sets both clocks, as after a takeback, and starts the turn anew.
  set(left) {
    this.left = { ...left };
    this.startTurn();
  }

  toJSON() {
    return { enabled: this.enabled, baseMs: this.baseMs, incMs: this.incMs, left: this.left, turnStartedAt: this.turnStartedAt };
  }

  // The clock as stored: the turn in progress goes on from its stored start,
  // so the time the page was closed counts against the side to move.
  restore(data) {
    if (!data || typeof data !== "object" || !data.left) return false;
    this.enabled = Boolean(data.enabled);
    this.baseMs = Number(data.baseMs) || 0;
    this.incMs = Number(data.incMs) || 0;
    this.left = { w: Number(data.left.w) || 0, b: Number(data.left.b) || 0 };
    this.turnStartedAt = Number(data.turnStartedAt) || this.now();
    return true;
  }
}

// "4:05" for a clock, whole seconds rounded up; under ten seconds with
// tenths, "0:08.4", rounded down so that 0.0 is the flag.
export function formatClock(ms) {
  if (ms < 10000) {
    const tenths = Math.max(0, Math.floor(ms / 100));
    return "0:0" + Math.floor(tenths / 10) + "." + (tenths % 10);
  }
  const total = Math.ceil(ms / 1000);
  return Math.floor(total / 60) + ":" + String(total % 60).padStart(2, "0");
}

// The clock as PGN's [%clk] writes it: "0:02:55" (tenths under ten seconds).
export function clockTag(ms) {
  const tenths = Math.max(0, Math.floor(ms / 100));
  const seconds = Math.floor(tenths / 10);
  const text = Math.floor(seconds / 3600) + ":" + String(Math.floor(seconds / 60) % 60).padStart(2, "0") + ":" +
    String(seconds % 60).padStart(2, "0");
  return ms < 10000 ? text + "." + (tenths % 10) : text;
}

// [%clk] back to milliseconds, or null.
export function parseClockTag(text) {
  const match = /^(\d+):(\d\d):(\d\d(?:\.\d+)?)$/.exec(String(text));
  return match ? Math.round(1000 * (3600 * Number(match[1]) + 60 * Number(match[2]) + Number(match[3]))) : null;
}
