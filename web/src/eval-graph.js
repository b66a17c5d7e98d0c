// The evaluation over the main line: one point per position, White's winning
// chances upwards (the scale of the evaluation bar, so a few pawns already
// fill most of the height and a mate touches the edge), with the pawn values
// on the left axis, move numbers along the bottom, the review's marks as
// dots, and the value of the position under the pointer.
import { winningChances } from "./evaluation.js";

const Left = 34;
const Right = 8;
const Top = 8;
const Bottom = 20;
const Ticks = [1000, 300, 100, 0, -100, -300, -1000];
const MarkColours = { blunder: "#c0392b", mistake: "#e67e22", inaccuracy: "#d4ac0d" };

export class EvalGraph {
  // onPick(index) when a position is clicked; describe(index) gives the
  // text shown for the position under the pointer.
  constructor(canvas, tip, { onPick = () => {}, describe = () => "" } = {}) {
    this.canvas = canvas;
    this.tip = tip;
    this.points = [];
    this.current = 0;
    canvas.addEventListener("click", (event) => {
      const index = this.indexAt(event);
      if (index !== null) onPick(index);
    });
    canvas.addEventListener("mousemove", (event) => {
      const index = this.indexAt(event);
      this.hover = index;
      if (index === null) {
        tip.hidden = true;
      } else {
        tip.hidden = false;
        tip.textContent = describe(index);
        const box = canvas.getBoundingClientRect();
        tip.style.left = Math.min(box.width - 140, Math.max(0, this.x(index) - 60)) + "px";
      }
      this.draw(this.points, this.current);
    });
    canvas.addEventListener("mouseleave", () => {
      this.hover = null;
      tip.hidden = true;
      this.draw(this.points, this.current);
    });
    new ResizeObserver(() => this.draw(this.points, this.current)).observe(canvas);
  }

  indexAt(event) {
    if (this.points.length < 2) return null;
    const box = this.canvas.getBoundingClientRect();
    const fraction = (event.clientX - box.left - Left) / (box.width - Left - Right);
    if (fraction < -0.05 || fraction > 1.05) return null;
    return Math.max(0, Math.min(this.points.length - 1, Math.round(fraction * (this.points.length - 1))));
  }

  x(index) {
    const width = this.canvas.clientWidth;
    return Left + ((width - Left - Right) * index) / Math.max(1, this.points.length - 1);
  }

  y(chances) {
    const height = this.canvas.clientHeight;
    return Top + ((height - Top - Bottom) * (1 - chances)) / 2;
  }

  // points[i]: { line (White's view) or chances, ply, mark } for the i-th
  // position of the main line, null where nothing is known; current: the
  // index shown on the board, or -1 when the board is off the main line;
  // firstPly: the ply of the first position (a game from a FEN at move 4
  // starts at ply 6), which numbers the moves.
  draw(points, current, firstPly = this.firstPly ?? 0) {
    this.points = points;
    this.current = current;
    this.firstPly = firstPly;
    const canvas = this.canvas;
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    if (width === 0 || height === 0) return;
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(height * ratio);
    const ctx = canvas.getContext("2d");
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, height);
    ctx.font = "10px system-ui, sans-serif";
    ctx.fillStyle = "#fff";
    ctx.fillRect(Left, Top, width - Left - Right, height - Top - Bottom);

    // The axis: pawns on the left, a line at equality.
    ctx.textAlign = "right";
    ctx.textBaseline = "middle";
    for (const cp of Ticks) {
      const y = this.y(winningChances({ cp }));
      ctx.strokeStyle = cp === 0 ? "#888" : "#e4e0d8";
      ctx.beginPath();
      ctx.moveTo(Left, y);
      ctx.lineTo(width - Right, y);
      ctx.stroke();
      ctx.fillStyle = "#555";
      ctx.fillText((cp > 0 ? "+" : "") + cp / 100, Left - 4, y);
    }
    // Move numbers: about one label per 40 pixels.
    const count = points.length;
    ctx.textAlign = "center";
    ctx.textBaseline = "top";
    if (count > 1) {
      const moves = Math.ceil((firstPly + count - 1) / 2);
      const every = Math.max(1, Math.ceil(moves / Math.max(1, (width - Left - Right) / 40)));
      for (let i = 0; i < count; ++i) {
        const ply = firstPly + i;
        if (ply % 2 !== 1) continue;
        const number = (ply + 1) / 2;
        if (number % every !== 0 && i > 1) continue;
        ctx.fillText(String(number), this.x(i), height - Bottom + 4);
      }
    }
    if (count < 2) return;

    const known = points.map((point, i) => (point ? { i, chances: point.chances } : null)).filter(Boolean);
    if (known.length > 0) {
      // White's area below the curve.
      ctx.beginPath();
      ctx.moveTo(this.x(known[0].i), this.y(-1));
      for (const { i, chances } of known) ctx.lineTo(this.x(i), this.y(chances));
      ctx.lineTo(this.x(known[known.length - 1].i), this.y(-1));
      ctx.closePath();
      ctx.fillStyle = "#e9e6df";
      ctx.fill();
      ctx.beginPath();
      known.forEach(({ i, chances }, n) => (n === 0 ? ctx.moveTo(this.x(i), this.y(chances)) : ctx.lineTo(this.x(i), this.y(chances))));
      ctx.strokeStyle = "#2f3b45";
      ctx.lineWidth = 1.5;
      ctx.stroke();
      ctx.lineWidth = 1;
      for (const { i, chances } of known) {
        const mark = points[i].mark;
        if (!mark) continue;
        ctx.fillStyle = MarkColours[mark];
        ctx.beginPath();
        ctx.arc(this.x(i), this.y(chances), 4, 0, 2 * Math.PI);
        ctx.fill();
      }
    }
    for (const [index, colour] of [[current, "#2f3b45"], [this.hover, "#999"]]) {
      if (index === null || index === undefined || index < 0) continue;
      ctx.strokeStyle = colour;
      ctx.beginPath();
      ctx.moveTo(this.x(index), Top);
      ctx.lineTo(this.x(index), height - Bottom);
      ctx.stroke();
    }
  }
}
