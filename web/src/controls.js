// The page's controls: every button, select and key wired to the
// controller's actions, and the engine's options offered once it has
// announced them. Nothing here changes the game itself; each handler calls
// the controller (app.js), which makes the change and redraws.
import { COLOR } from "./vendor/cm-chessboard/src/Chessboard.js";
import { runBench } from "./engine.js";
import * as T from "./tree.js";
import * as R from "./rules.js";
import { NagText } from "./pgn.js";

const $ = (id) => document.getElementById(id);
const MaxLinesOffered = 5;

// page: the controller's state and actions (see app.js, where it is made).
export function createControls(page) {
  const { ctrl, board, conductor, session, node, TimeControls } = page;
  const { chooseTab, scheduleSave, stopEngine, think, redraw, redrawEngine, changed, startPlay, takeback, resign, offerDraw,
    setAnalysing, startReview, jump, forward, loadFen, copyText, say, currentPgn, importPgnText, pgnSource } = page;

  function fillSelect(select, entries, value) {
    select.replaceChildren(...entries.map(([v, label]) => new Option(label, v)));
    if (value !== undefined) select.value = String(value);
  }

  // The settings that depend on what the engine announced in its uci reply:
  // only the options it has are offered.
  function offerEngineOptions() {
    $("engine-name").textContent = session().name;
    // The evaluation bar shows win/draw/loss odds when the engine gives them.
    conductor.configure({ UCI_ShowWDL: "true" });
    const multiPv = session().option("MultiPV");
    $("multipv-label").hidden = !multiPv;
    if (multiPv) {
      const max = Math.min(MaxLinesOffered, multiPv.max);
      fillSelect($("multipv"), Array.from({ length: max }, (_, i) => [i + 1, String(i + 1)]), Math.min(ctrl.settings.multiPv, max));
    }
    const limit = session().option("UCI_LimitStrength");
    const elo = session().option("UCI_Elo");
    $("level-label").hidden = !(limit && elo);
    if (limit && elo) {
      const levels = [["full", "full strength"]];
      const step = Math.max(50, Math.round((elo.max - elo.min) / 8 / 50) * 50);
      for (let value = elo.min; value <= elo.max; value += step) levels.push([String(value), "Elo " + value]);
      fillSelect($("level"), levels, ctrl.settings.level);
      if ($("level").value !== ctrl.settings.level) ctrl.settings.level = "full";
    }
    const box = $("engine-options");
    const controls = [];
    const hash = session().option("Hash");
    if (hash) {
      const sizes = [16, 32, 64, 128, 256, 512].filter((mb) => mb >= hash.min && mb <= hash.max);
      const select = document.createElement("select");
      select.id = "hash";
      fillSelect(select, sizes.map((mb) => [mb, mb + " MB"]), ctrl.settings.hash ?? hash.default);
      select.addEventListener("change", () => {
        ctrl.settings.hash = Number(select.value);
        stopEngine();
        conductor.configure({ Hash: select.value });
        scheduleSave();
        think();
      });
      const label = document.createElement("label");
      label.append("Hash ", select);
      controls.push(label);
      if (ctrl.settings.hash && ctrl.settings.hash !== hash.default) conductor.configure({ Hash: ctrl.settings.hash });
    }
    const threads = session().option("Threads");
    if (threads && threads.max > 1) {
      const select = document.createElement("select");
      select.id = "threads";
      const counts = [1, 2, 4, 8].filter((n) => n <= threads.max);
      fillSelect(select, counts.map((n) => [n, String(n)]), ctrl.settings.threads ?? 1);
      select.addEventListener("change", () => {
        ctrl.settings.threads = Number(select.value);
        scheduleSave();
        if (ctrl.mode === "analysing") {
          stopEngine();
          think();
        }
      });
      const label = document.createElement("label");
      label.append("Threads ", select);
      controls.push(label);
    }
    box.replaceChildren(...controls);
  }

  function wireControls() {
    fillSelect($("time-control"), Object.entries(TimeControls).map(([key, c]) => [key, c.label]), ctrl.settings.control);
    fillSelect($("glyph"), [["", "add a glyph…"], ...Object.entries(NagText).map(([nag, text]) => [nag, text]), ["clear", "clear glyphs"]]);
    fillSelect($("start-960"), [["", "Chess960 start…"], ["random", "a random one"], ["518", "518 (the standard start)"],
      ...Array.from({ length: 960 }, (_, n) => [String(n), "position " + n])]);
    $("colour").value = ctrl.settings.colour;
    $("review-depth").value = ctrl.settings.reviewGo;
    for (const tab of document.querySelectorAll("[data-mode-tab]")) {
      tab.addEventListener("click", () => chooseTab(tab.dataset.modeTab));
    }
    const setting = (id, key, after = () => {}) =>
      $(id).addEventListener("change", () => {
        ctrl.settings[key] = key === "multiPv" ? Number($(id).value) : $(id).value;
        scheduleSave();
        after();
      });
    setting("colour", "colour");
    setting("time-control", "control");
    setting("level", "level");
    setting("review-depth", "reviewGo");
    setting("multipv", "multiPv", () => {
      if (ctrl.mode === "analysing") {
        stopEngine();
        think();
      }
      redrawEngine();
    });
    $("show-thinking").addEventListener("change", () => {
      ctrl.settings.showThinking = $("show-thinking").checked;
      scheduleSave();
      redraw();
    });
    $("new-game").addEventListener("click", () => startPlay({ fresh: true }));
    $("takeback").addEventListener("click", takeback);
    $("resign").addEventListener("click", resign);
    $("offer-draw").addEventListener("click", offerDraw);
    $("analyse").addEventListener("click", () => setAnalysing(true));
    $("stop").addEventListener("click", () => setAnalysing(false));
    $("review").addEventListener("click", startReview);
    $("first").addEventListener("click", () => jump(""));
    $("back").addEventListener("click", () => jump(T.parentPath(ctrl.path)));
    $("forward").addEventListener("click", forward);
    $("last").addEventListener("click", () => jump(T.mainlineFrom(ctrl.tree, ctrl.path)));
    $("flip").addEventListener("click", () => {
      ctrl.settings.orientation = board.getOrientation() === COLOR.white ? "b" : "w";
      board.setOrientation(ctrl.settings.orientation === "w" ? COLOR.white : COLOR.black);
      scheduleSave();
      redraw();
    });
    $("promote").addEventListener("click", () => {
      T.promoteAt(ctrl.tree, ctrl.path);
      changed();
    });
    $("delete").addEventListener("click", () => {
      const path = ctrl.path;
      ctrl.path = T.parentPath(path);
      T.deleteAt(ctrl.tree, path);
      changed();
    });
    $("comment").addEventListener("change", () => {
      T.setComment(ctrl.tree, ctrl.path, $("comment").value);
      changed();
    });
    $("glyph").addEventListener("change", () => {
      const value = $("glyph").value;
      if (!value) return;
      const n = node();
      let nags = n.nags || [];
      if (value === "clear") nags = [];
      else {
        const nag = Number(value);
        const moveNag = nag <= 6;
        // One judgement of the move at most; the person's replaces the review's.
        nags = nags.includes(nag) ? nags.filter((x) => x !== nag) : [...nags.filter((x) => !(moveNag && x <= 6)), nag];
        if (moveNag && n.review && n.review.kind) T.setReview(ctrl.tree, ctrl.path, { eval: n.review.eval });
      }
      T.setGlyphs(ctrl.tree, ctrl.path, nags);
      changed();
    });
    $("load-fen").addEventListener("click", () => loadFen($("fen").value));
    $("copy-fen").addEventListener("click", () => copyText(node().fen, "fen"));
    $("start-960").addEventListener("change", () => {
      const value = $("start-960").value;
      if (!value) return;
      const n = value === "random" ? Math.floor(Math.random() * 960) : Number(value);
      $("start-960").value = "";
      loadFen(R.chess960Fen(n), { chess960: true }).then(() => say("fen", "Chess960 start position " + n + " loaded."));
    });
    $("pgn-box").addEventListener("toggle", () => {
      if ($("pgn-box").open && !$("pgn-text").value) $("pgn-text").value = currentPgn();
    });
    $("pgn-import").addEventListener("click", () => importPgnText($("pgn-text").value));
    $("pgn-games").addEventListener("change", () => importPgnText(pgnSource(), Number($("pgn-games").value)));
    $("pgn-file").addEventListener("change", async () => {
      const file = $("pgn-file").files[0];
      if (file) importPgnText(await file.text());
      $("pgn-file").value = "";
    });
    $("pgn-copy").addEventListener("click", () => {
      const pgn = currentPgn();
      $("pgn-text").value = pgn;
      copyText(pgn, "pgn");
    });
    $("pgn-download").addEventListener("click", () => {
      const pgn = currentPgn();
      $("pgn-text").value = pgn;
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([pgn], { type: "application/x-chess-pgn" }));
      link.download = "game.pgn";
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    });
    $("engine-box").addEventListener("toggle", () => {
      $("engine-log").textContent = ctrl.log.join("\n");
    });
    $("bench").addEventListener("click", async () => {
      $("bench").disabled = true;
      $("bench-result").textContent = "running bench…";
      try {
        const result = await runBench();
        ctrl.lastBench = result;
        $("bench-result").textContent = result.nodes + " nodes, " + result.nps.toLocaleString("en") + " nodes per second";
      } catch (error) {
        $("bench-result").textContent = "bench failed: " + error.message;
      }
      $("bench").disabled = false;
    });
    document.addEventListener("keydown", (event) => {
      const target = event.target;
      if (target instanceof HTMLInputElement || target instanceof HTMLSelectElement || target instanceof HTMLTextAreaElement) return;
      const keys = {
        ArrowLeft: () => jump(T.parentPath(ctrl.path)),
        ArrowRight: forward,
        Home: () => jump(""),
        End: () => jump(T.mainlineFrom(ctrl.tree, ctrl.path)),
      };
      if (keys[event.key]) {
        event.preventDefault();
        keys[event.key]();
      }
    });
  }

  return { wireControls, offerEngineOptions };
}
