#pragma once
// The command-line tools beside the UCI engine: "quendrel perft DEPTH [FEN]",
// "quendrel eval" (FEN lines on stdin), "quendrel bench [DEPTH]" and
// "quendrel tbprobe FOLDERS FEN" (what the Syzygy tables say). Each
// returns the process exit code; the tables are built before they run.

namespace quendrel {

int runTool(int argc, char** argv);

int runPerftTool(int argc, char** argv);
int runEvalTool(int argc, char** argv);
int runBenchTool(int argc, char** argv);
int runTablebaseTool(int argc, char** argv);

}  // namespace quendrel
