// The evaluation over the game as a graph: one point per position, White's
// advantage upwards. Scores are squashed so that a few pawns already fill
// most of the height and a mate touches the edge; positions not yet
// evaluated are bridged by the line between their neighbours.

// Half the height is reached at this many centipawns.
const HalfHeightCp = 250;
const Margin = 6;

export function squash(cp) {
  return 2 / (1 + Math.exp((-cp * Math.log(3)) / HalfHeightCp)) - 1;
}

export class EvalGraph {
  constructor(canvas, { onPick = () => {} } = {}) {
    this.canvas = canvas;
    canvas.addEventListener("click", (event) => {
      if (this.count < 2) return;
      const box = canvas.getBoundingClientRect();
      const fraction = (event.clientX - box.left - Margin) / (box.width - 2 * Margin);
      onPick(Math.max(0, Math.min(this.count - 1, Math.round(fraction * (this.count - 1)))));
    });
    this.count = 0;
  }

  // scores[i]: White's score in centipawns after ply i (undefined: unknown);
  // count positions in all; current: the ply shown on the board.
  draw(scores, count, current) {
    this.count = count;
    const ctx = this.canvas.getContext("2d");
    const { width, height } = this.canvas;
    const middle = height / 2;
    const xOf = (ply) => Margin + (count > 1 ? (ply * (width - 2 * Margin)) / (count - 1) : 0);
    const yOf = (cp) => middle - squash(cp) * (middle - Margin);

    ctx.fillStyle = "#3a3a3a";
    ctx.fillRect(0, 0, width, height);
    // White's share of the height: the area under the curve through every
    // position evaluated so far.
    const known = [];
    for (let ply = 0; ply < count; ++ply) if (scores[ply] !== undefined) known.push(ply);
    ctx.fillStyle = "#e8e8e8";
    if (known.length === 1) {
      ctx.beginPath();
      ctx.arc(xOf(known[0]), yOf(scores[known[0]]), 3, 0, 2 * Math.PI);
      ctx.fill();
    } else if (known.length > 1) {
      ctx.beginPath();
      ctx.moveTo(xOf(known[0]), height);
      for (const ply of known) ctx.lineTo(xOf(ply), yOf(scores[ply]));
      ctx.lineTo(xOf(known[known.length - 1]), height);
      ctx.closePath();
      ctx.fill();
    }

    ctx.strokeStyle = "#888";
    ctx.beginPath();
    ctx.moveTo(0, middle);
    ctx.lineTo(width, middle);
    ctx.stroke();

    ctx.strokeStyle = "#d33";
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(xOf(current), 0);
    ctx.lineTo(xOf(current), height);
    ctx.stroke();
    ctx.lineWidth = 1;
  }
}
