// The Quendrel chess engine as WebAssembly: a promise-based API over UCI.

/** An option as the engine announces it in its "uci" reply. */
export interface EngineOption {
  name: string;
  type: "spin" | "check" | "button" | "combo" | "string";
  /** A number for a spin, a boolean for a check, text otherwise. */
  default?: string | number | boolean;
  min?: number;
  max?: number;
  vars: string[];
}

/** One "info" line, parsed. The score is from the side to move's view. */
export interface Info {
  /** 1 when the line names none. */
  multipv: number;
  depth?: number;
  seldepth?: number;
  /** Centipawns, or moves to mate (negative: the side to move is mated); bound when the score is only a bound. */
  score?: { cp?: number; mate?: number; bound?: "lowerbound" | "upperbound" };
  /** Win, draw and loss per mille (with the option UCI_ShowWDL). */
  wdl?: [number, number, number];
  nodes?: number;
  nps?: number;
  time?: number;
  hashfull?: number;
  tbhits?: number;
  currmove?: string;
  currmovenumber?: number;
  /** The principal variation, UCI moves ("e2e4", "e7e8q"); empty on a progress line. */
  pv: string[];
}

/** The limits a search may take besides its one required limit. */
export interface LimitFields {
  depth?: number;
  nodes?: number;
  movetime?: number;
  wtime?: number;
  btime?: number;
  winc?: number;
  binc?: number;
  movestogo?: number;
  mate?: number;
  /** Search until stop(). */
  infinite?: boolean;
  /** Only these moves at the root. */
  searchmoves?: string[];
}

/**
 * What ends a search: at least one of depth, nodes, movetime, mate, wtime or
 * btime, or infinite: true (which runs until stop()). A search without any
 * rejects, since it would never end.
 */
export type Limits = LimitFields &
  ({ depth: number } | { nodes: number } | { movetime: number } | { mate: number } | { wtime: number } | { btime: number } | { infinite: true });

export interface SearchRequest {
  /** The position's FEN; the start position when left out. */
  fen?: string;
  /** UCI moves played from it. */
  moves?: string[];
  limits: Limits;
  /** Each info line as it arrives, parsed, and the line itself. */
  onInfo?: (info: Info, line: string) => void;
}

export interface SearchResult {
  /** The move to play, in UCI form ("(none)" when the side to move has none). */
  bestmove: string;
  ponder?: string;
  /** The last info line with a variation, for each multipv index. */
  lines: Info[];
}

export interface StartOptions {
  /**
   * The most threads the engine may search with (its Threads option's
   * maximum): every logical processor by default. Their workers are made at
   * start.
   */
  threads?: number;
  /** The URL of the folder that holds the engine's files; beside the module by default. */
  baseUrl?: string | URL;
  /**
   * The URL of one of the engine's files, for a bundler that renames or moves
   * them: "engine-worker.js", "line-queue.js", "quendrel.js", "quendrel.wasm"
   * or "quendrel.worker.js". Undefined keeps the file in baseUrl.
   */
  locateFile?: (name: string) => string | URL | undefined;
}

export interface QuendrelEngine {
  /** From "id name". */
  readonly name: string;
  /** The options the engine announced, by name. */
  readonly options: Record<string, EngineOption>;
  /** The threads set aside at start: the Threads option's maximum. */
  readonly maxThreads: number;
  /** Writes one UCI command as it is. */
  send(command: string): void;
  /** Every line the engine writes; returns a function that stops listening. */
  onLine(listener: (line: string) => void): () => void;
  /** Resolves when the engine has read everything before it, with its info strings meanwhile. */
  isReady(): Promise<string[]>;
  /**
   * Sets an option (a running search is stopped first, and resolves with its
   * move); resolves with the engine's info strings (a refused value is explained there).
   */
  setOption(name: string, value?: string | number | boolean): Promise<string[]>;
  /** "ucinewgame" (a running search is stopped first); resolves as setOption does. */
  newGame(): Promise<string[]>;
  /**
   * Searches one position. Searches run one at a time, in order. Rejects with
   * the engine's reason when it refuses the FEN or a move, and when limits
   * give the search no end.
   */
  search(request: SearchRequest): Promise<SearchResult>;
  /** Ends the running search; its promise resolves with the move found. */
  stop(): void;
  /** Ends the engine; resolves with its exit code. Node.js exits without it once the program is done. */
  quit(): Promise<number>;
}

/**
 * Starts an engine in a worker and resolves once it has answered "uci".
 * Rejects in a browser page that is not cross-origin isolated, which has no
 * SharedArrayBuffer.
 */
export function startEngine(options?: StartOptions): Promise<QuendrelEngine>;

/** Parses one "info" line; null for "info string" and other lines. */
export function parseInfo(line: string): Info | null;

/** Parses one "option" line; null for other lines. */
export function parseOption(line: string): EngineOption | null;
