// The page's commands to the engine, as bytes in a ring inside a
// SharedArrayBuffer. The engine's worker never returns to its event loop
// while the command loop runs, so it cannot take messages; it reads this ring
// instead, between searches (sleeping in Atomics.wait) and at the search's
// checkpoints (two atomic loads), which is how "stop" and "isready" reach a
// running search.
//
// Layout: four 32-bit words, then the ring. Word 0 counts every byte ever
// written, word 1 every byte ever read (both wrap at 2^32; their difference
// is what waits), word 2 is set once the page closes its end. One writer (the
// page), one reader (the worker).
//
// A classic script: the worker loads it with importScripts, the page with a
// script tag; both find it as globalThis.LineQueue.
(function () {
  "use strict";

  const HeaderWords = 4;
  const Written = 0;
  const Read = 1;
  const Closed = 2;
  const DefaultRingBytes = 1 << 16;

  function views(buffer) {
    return {
      header: new Int32Array(buffer, 0, HeaderWords),
      ring: new Uint8Array(buffer, HeaderWords * 4),
    };
  }

  // The page's end. Text that does not fit waits in a backlog and is written
  // as the engine reads; nothing is dropped and the order is kept.
  class LineWriter {
    constructor(ringBytes = DefaultRingBytes) {
      this.buffer = new SharedArrayBuffer(HeaderWords * 4 + ringBytes);
      const { header, ring } = views(this.buffer);
      this.header = header;
      this.ring = ring;
      this.backlog = [];
      this.retryTimer = null;
      this.encoder = new TextEncoder();
    }

    send(line) {
      this.backlog.push(this.encoder.encode(line.replace(/[\r\n]/g, " ") + "\n"));
      this.flush();
    }

    close() {
      Atomics.store(this.header, Closed, 1);
      Atomics.notify(this.header, Written);
    }

    flush() {
      while (this.backlog.length > 0) {
        const bytes = this.backlog[0];
        const written = Atomics.load(this.header, Written);
        const free = this.ring.length - ((written - Atomics.load(this.header, Read)) >>> 0);
        if (bytes.length > free) {
          // A line longer than the whole ring goes in parts.
          if (free === 0 || bytes.length <= this.ring.length) break;
          this.backlog[0] = bytes.subarray(free);
          this.copyIn(bytes.subarray(0, free), written);
          continue;
        }
        this.backlog.shift();
        this.copyIn(bytes, written);
      }
      if (this.backlog.length > 0 && this.retryTimer === null) {
        this.retryTimer = setTimeout(() => {
          this.retryTimer = null;
          this.flush();
        }, 1);
      }
    }

    copyIn(bytes, written) {
      const at = (written >>> 0) % this.ring.length;
      const first = Math.min(bytes.length, this.ring.length - at);
      this.ring.set(bytes.subarray(0, first), at);
      this.ring.set(bytes.subarray(first), 0);
      Atomics.store(this.header, Written, (written + bytes.length) | 0);
      Atomics.notify(this.header, Written);
    }
  }

  // The worker's end, handed to the engine module as Module.lineInput.
  class LineReader {
    constructor(buffer) {
      const { header, ring } = views(buffer);
      this.header = header;
      this.ring = ring;
    }

    waiting() {
      return (
        Atomics.load(this.header, Written) !== Atomics.load(this.header, Read) ||
        Atomics.load(this.header, Closed) !== 0
      );
    }

    // Copies up to capacity bytes into heap at offset, sleeping until some
    // arrive; 0 once the page has closed the queue and it is empty.
    read(heap, offset, capacity) {
      while (true) {
        const written = Atomics.load(this.header, Written);
        const read = Atomics.load(this.header, Read);
        const waiting = (written - read) >>> 0;
        if (waiting > 0) {
          const count = Math.min(waiting, capacity);
          const at = (read >>> 0) % this.ring.length;
          const first = Math.min(count, this.ring.length - at);
          heap.set(this.ring.subarray(at, at + first), offset);
          heap.set(this.ring.subarray(0, count - first), offset + first);
          Atomics.store(this.header, Read, (read + count) | 0);
          return count;
        }
        if (Atomics.load(this.header, Closed) !== 0) return 0;
        Atomics.wait(this.header, Written, written);
      }
    }
  }

  globalThis.LineQueue = { LineWriter, LineReader };
})();
