// The game clock of Play: each side's time left, the moment the side to move
// began its turn, and the increment added after every move. A time per move
// has no clock: then nothing runs and nothing is charged.
export class GameClock {
  constructor() {
    this.reset({});
  }

  // control: { baseMs, incMs } for a clock, anything else for none.
  reset(control) {
    this.enabled = control.baseMs !== undefined;
    this.incMs = control.incMs ?? 0;
    this.left = { w: control.baseMs ?? 0, b: control.baseMs ?? 0 };
    this.startTurn();
  }

  startTurn() {
    this.turnStartedAt = performance.now();
  }

  // Time left for side, counting the turn in progress when it is side's.
  remaining(side, running) {
    return this.left[side] - (running ? performance.now() - this.turnStartedAt : 0);
  }

  // Takes the turn's time from side's clock and adds the increment, unless
  // the time ran out. True while side still has time.
  charge(side) {
    if (!this.enabled) return true;
    this.left[side] -= performance.now() - this.turnStartedAt;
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
}

// "4:05" for a clock, whole seconds rounded up.
export function formatClock(ms) {
  const total = Math.max(0, Math.ceil(ms / 1000));
  return Math.floor(total / 60) + ":" + String(total % 60).padStart(2, "0");
}
