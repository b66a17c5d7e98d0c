// The Quendrel chess engine as WebAssembly: a promise-based API over UCI.

/** An option as the engine announces it in its "uci" reply. */
export interface EngineOption {
  name: string;
  type: "spin" | "check" | "button" | "combo" | "string";
  default?: string;
  min?: number;
  max?: number;
  vars: string[];
}

/** One "info" line, parsed. The score is from the side to move's view. */
export interface Info {
  depth?: number;
  seldepth?: number;
  multipv?: number;
  score?: { cp?: number; mate?: number; bound?: "lowerbound" | "upperbound" };
  wdl?: [number, number, number];
  nodes?: number;
  nps?: number;
  time?: number;
  hashfull?: number;
  currmove?: string;
  /** The principal variation, UCI moves ("e2e4", "e7e8q"). */
  pv?: string[];
  [field: string]: unknown;
}

export interface Limits {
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
}

export interface SearchRequest {
  /** The position's FEN; the start position when left out. */
  fen?: string;
  /** UCI moves played from it. */
  moves?: string[];
  limits?: Limits;
  /** Each info line as it arrives, parsed, and the line itself. */
  onInfo?: (info: Info, line: string) => void;
}

export interface SearchResult {
  /** The move to play, in UCI form. */
  bestmove: string;
  ponder?: string;
  /** The last info line with a variation, for each multipv index. */
  lines: Info[];
}

export interface QuendrelEngine {
  /** From "id name". */
  readonly name: string;
  /** The options the engine announced, by name. */
  readonly options: Record<string, EngineOption>;
  /** Writes one UCI command as it is. */
  send(command: string): void;
  /** Every line the engine writes; returns a function that stops listening. */
  onLine(listener: (line: string) => void): () => void;
  /** Resolves when the engine has read everything before it, with its info strings meanwhile. */
  isReady(): Promise<string[]>;
  /** Sets an option; resolves with the engine's info strings (a refused value is explained there). */
  setOption(name: string, value?: string | number | boolean): Promise<string[]>;
  newGame(): Promise<string[]>;
  search(request?: SearchRequest): Promise<SearchResult>;
  /** Ends the running search; its promise resolves with the move found. */
  stop(): void;
  /** Ends the engine; resolves with its exit code. */
  quit(): Promise<number>;
}

/** Starts an engine in a worker and resolves once it has answered "uci". */
export function startEngine(): Promise<QuendrelEngine>;

/** Parses one "info" line; null for "info string" and other lines. */
export function parseInfo(line: string): Info | null;
