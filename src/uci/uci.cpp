#include "uci/uci.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/clock.h"
#include "core/output.h"
#include "core/version.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"
#include "search/report.h"
#include "search/root.h"
#include "search/threads.h"
#include "search/tt.h"
#include "uci/chess960_option.h"
#include "uci/diagnostics.h"
#include "uci/input.h"
#include "uci/go_command.h"
#include "uci/options.h"
#include "uci/tablebase_tool.h"
#include "uci/tokens.h"

namespace quendrel {

namespace {

constexpr const char* EngineAuthor = "Tolvane";

// A FEN has six fields; the last two, the move counters, may be missing.
constexpr size_t FenFields = 6;
// "position startpos moves" with at most two moves (five words) is how a
// GUI starts a game, and the only sign of a new game the engine takes.
constexpr size_t NewGameMaxTokens = 5;
// The history may run this far past its cap before it is trimmed, so that
// a long game does not rebuild the repetition table at every move.
constexpr size_t HistorySlack = 64;

std::string firstWord(const std::string& line) {
    const auto tokens = splitTokens(line);
    return tokens.empty() ? std::string() : tokens[0];
}

// A "go" that starts a search (a "go perft" counts and is none).
bool isSearchLine(const std::string& line) {
    const std::vector<std::string> tokens = splitTokens(line);
    return !tokens.empty() && tokens[0] == "go" && !isPerftCommand(tokens);
}

// ---- input while a command runs ----

// A "stop", "ponderhit" or "isready" refers to the latest "go" sent. While a
// later "go" waits in the queue, such a line belongs to it and waits as
// well, so that a script's commands are carried out, and answered, in
// their order.
bool goIsPending(const SearchSession& session) {
    return std::any_of(session.pending.begin(), session.pending.end(),
                       [](const std::string& line) { return firstWord(line) == "go"; });
}

void requestStop(SearchSession& session) {
    session.stopRequested = true;
    session.holdBestMove = false;
}

// Whether the running command must end now, though nobody asked it to stop.
// "quit" ends a search, running or queued: a GUI that sends it wants the
// engine gone, not its answer. A perft is a count, not a search: it runs to
// its end, which is what a script of counts piped in is for, and only "stop"
// ends it early. The end of input leaves nobody to send "stop", so it ends
// at once a search that has no end of its own; otherwise it takes its turn
// as a final "quit" would, once no later "go" waits: every search before
// the last runs to its end and the last one is cut short, as the strong
// engines answer a script of searches piped in.
bool nobodyWaitsForTheAnswer(const SearchSession& session, const LineInput& input) {
    if (!session.searching) return false;
    if (session.quitRequested) return true;
    if (!inputEnded(input)) return false;
    return session.holdBestMove || !session.endsByItself || !goIsPending(session);
}

bool actsDuringCommand(const std::string& word) {
    return word == "isready" || word == "stop" || word == "ponderhit";
}

void actDuringCommand(SearchSession& session, const std::string& word) {
    if (word == "isready") sendLine("readyok");
    if (word == "stop") requestStop(session);
    if (word == "ponderhit") {
        // The opponent played the expected move: the search goes on as the
        // engine's own, and the time it pondered counts as time spent.
        session.ponderhit = true;
        session.holdBestMove = false;
    }
}

void handleLineDuringCommand(SearchSession& session, const std::string& line) {
    const std::string word = firstWord(line);
    if (word.empty()) return;
    if (word == "quit") {
        session.quitRequested = true;
    } else if (actsDuringCommand(word) && !goIsPending(session)) {
        actDuringCommand(session, word);
    } else {
        session.pending.push_back(line);
    }
}

// A new command, perhaps one that waited in the queue: the lines queued
// behind it, up to the next "go", came while it waited and are taken as if
// they had come now. A "stop" ends the taking, as it ends reading.
void beginCommand(SearchSession& session, bool searching, bool holdBestMove, bool endsByItself) {
    session.searching = searching;
    session.holdBestMove = holdBestMove;
    session.endsByItself = endsByItself;
    session.stopRequested = false;
    session.ponderhit = false;
    for (auto it = session.pending.begin(); it != session.pending.end() && !session.stopRequested;) {
        const std::string word = firstWord(*it);
        if (word == "go") break;
        if (actsDuringCommand(word)) {
            it = session.pending.erase(it);
            actDuringCommand(session, word);
        } else {
            ++it;
        }
    }
}

// Reads every line that has arrived, without blocking, up to a "stop" or
// "quit": the lines after those wait, unread, until the command has given
// the answer they are owed, so that an "isready" after a "stop" is answered
// after the "bestmove", and nothing after a "quit" is read at all.
void readDuringCommand(SearchSession& session, LineInput& input) {
    std::string line;
    while (!session.stopRequested && !session.quitRequested && pollLine(input, line)) {
        handleLineDuringCommand(session, line);
    }
    if (!session.stopRequested && nobodyWaitsForTheAnswer(session, input)) requestStop(session);
}

// After "go infinite" or "go ponder" the answer waits for "stop",
// "ponderhit" or "quit", even when the search has ended by itself; at the
// end of input nobody is left to release it.
void waitForRelease(SearchSession& session, LineInput& input) {
    std::string line;
    while (session.holdBestMove) {
        if (session.quitRequested || !readLine(input, line)) {
            requestStop(session);
            break;
        }
        handleLineDuringCommand(session, line);
    }
}

bool pollPerftInput(void* owner) {
    Engine& engine = *static_cast<Engine*>(owner);
    readDuringCommand(engine.session, engine.input);
    return engine.session.stopRequested;
}

// ---- "position" ----

// Rebuilds the repetition table from the last keep keys of the history.
void rebuildRepetitions(Position& pos, std::vector<uint64_t>& history, size_t keep) {
    if (history.size() > keep) history.erase(history.begin(), history.end() - static_cast<std::ptrdiff_t>(keep));
    clearRepetitions(pos);
    for (const uint64_t key : history) pushRepetition(pos, key);
}

// Plays a legal move and keeps the history of positions that can still
// recur: a capture, a pawn move or lost castling rights make every earlier
// position unreachable, so the history and the table start afresh.
bool playMove(Position& pos, Move m, std::vector<uint64_t>& history) {
    const uint64_t keyBefore = pos.hashKey;
    const int32_t rightsBefore = pos.castleRights;
    const bool irreversible = typeOf(pos.board[moveFrom(m)]) == Pawn || pos.board[moveTo(m)] != NoPiece;
    UndoRecord undo;
    if (!makeMove(pos, m, undo)) return false;
    if (irreversible || pos.castleRights != rightsBefore) {
        history.clear();
        clearRepetitions(pos);
    } else {
        history.push_back(keyBefore);
        if (history.size() > MaxHistoryKeys + HistorySlack) rebuildRepetitions(pos, history, MaxHistoryKeys);
    }
    return true;
}

void playMoves(Position& pos, const std::vector<std::string>& tokens, size_t first) {
    std::vector<uint64_t> history;
    for (size_t i = first; i < tokens.size(); ++i) {
        const std::string& text = tokens[i];
        // The move text is read against the legal list: a move it finds is
        // legal, and a word too short to be a move finds none.
        const Move m = textToMove(pos, text);
        if (m == NoMove || !playMove(pos, m, history)) {
            sendInfo("illegal move " + text + " refused; the moves after it are ignored");
            break;
        }
    }
    if (history.size() > MaxHistoryKeys) rebuildRepetitions(pos, history, MaxHistoryKeys);
}

// The reply the principal variation expects to the best move, as text, or
// empty when the line has no second move.
std::string expectedReply(const TranspositionTable& table, Position& pos, Move best) {
    if (best == NoMove) return {};
    const std::vector<std::string> line = splitTokens(variationAfter(table, pos, best, 2));
    return line.size() == 2 ? line[1] : std::string();
}

}  // namespace

Engine::Engine() {
    allocateHash(table);
    main.table = &table;
}

// ---- the commands ----

void sendIdentity() {
    sendLine(std::string("id name ") + engineName());
    sendLine(std::string("id author ") + EngineAuthor);
    sendOptions();
    sendLine("uciok");
}

// "position startpos|fen <fields> [moves <move>...]". The new position is
// built aside and replaces the current one only when the line is sound; a
// refused move keeps the moves before it.
void setPosition(Engine& engine, const std::vector<std::string>& tokens) {
    Position& scratch = engine.scratch;
    size_t next;
    if (tokens.size() < 2) {
        sendInfo("position needs startpos or fen; position unchanged");
        return;
    }
    const bool startpos = tokens[1] == "startpos";
    if (startpos) {
        setStartPosition(scratch, engine.options.chess960);
        next = 2;
    } else if (tokens[1] == "fen") {
        next = 2;
        while (next < tokens.size() && next - 2 < FenFields && tokens[next] != "moves") ++next;
        const std::string fen = joinTokens(tokens, 2, next);
        const FenResult result = loadUnderRules(scratch, fen, engine.options.chess960);
        if (!result.ok) {
            sendInfo("invalid fen (" + result.error + "); position unchanged");
            return;
        }
    } else {
        sendInfo("position needs startpos or fen, not " + tokens[1] + "; position unchanged");
        return;
    }
    if (canCaptureKing(scratch)) {
        sendInfo("the side to move can capture the king; position unchanged");
        return;
    }
    if (next < tokens.size() && tokens[next] != "moves") {
        sendInfo("expected moves, not " + tokens[next] + "; position unchanged");
        return;
    }
    if (startpos && next < tokens.size() && tokens.size() <= NewGameMaxTokens) startNewGame(engine);
    playMoves(scratch, tokens, next + 1);
    engine.position = scratch;
}

void startNewGame(Engine& engine) {
    clearSearchMemory(engine);
    resetHashAge(engine.table);
    restartChoices(engine);
}

void go(Engine& engine, const std::vector<std::string>& tokens) {
    Worker& ctx = engine.main;
    SearchSession& session = engine.session;
    const int64_t readUs = nowUs();  // the clock runs from here, whatever the set-up costs
    // Without an input poll no "ponderhit" or "stop" could come: such a
    // search runs on the budget at once, its answer is not held, and a
    // perft runs to its end.
    const bool live = ctx.pollInput != nullptr;
    if (isPerftCommand(tokens)) {
        beginCommand(session, false, false, true);
        engine.scratch = engine.position;  // counted on a copy: the game is no command's work area
        goPerft(engine.scratch, tokens, live ? pollPerftInput : nullptr, &engine);
        session.searching = false;
        return;
    }
    const GoParameters params =
        parseGoParameters(tokens, engine.position.sideToMove, engine.options.moveOverheadMs);
    for (const std::string& warning : params.warnings) sendInfo(warning);
    // The search reads the request until it has answered.
    engine.request = searchRequest(params, engine.position, engine.options, engine.choices,
                                   {readUs, live, session.silent});
    const bool held = (params.limits.infinite || params.limits.ponder) && live;
    beginCommand(session, true, held, endsByItself(engine.request));
    ctx.limits = &engine.request;
    ctx.position = engine.position;  // the worker searches a copy of the game's position
    ctx.tablebases = &engine.tablebases;
    const Move best = searchWithThreads(engine.threads, ctx, engine.options.threads);
    waitForRelease(session, engine.input);
    session.searching = false;
    ctx.limits = &NoLimits;
    std::string answer = "bestmove " + moveToText(best);
    const std::string reply = expectedReply(engine.table, engine.position, best);
    if (!reply.empty()) answer += " ponder " + reply;
    sendLine(answer);
}

bool handleCommand(Engine& engine, const std::string& line) {
    const std::vector<std::string> tokens = splitTokens(line);
    if (tokens.empty()) return true;
    const std::string& word = tokens[0];
    if (word == "uci") {
        sendIdentity();
    } else if (word == "isready") {
        finishHashMapping(engine.table);  // "readyok" promises a first search at full speed
        sendLine("readyok");
    } else if (word == "setoption") {
        setOption(engine, tokens);
    } else if (word == "position") {
        setPosition(engine, tokens);
    } else if (word == "ucinewgame") {
        startNewGame(engine);
    } else if (word == "go") {
        go(engine, tokens);
    } else if (word == "d") {
        showBoard(engine.position);
    } else if (word == "eval") {
        showEvaluation(engine.position);
    } else if (word == "tb") {
        showTablebase(engine.tablebases, engine.position);
    } else if (word == "quit") {
        return false;
    }
    return true;
}

void pollSearchInput(Worker& ctx) {
    Engine& engine = *static_cast<Engine*>(ctx.pollOwner);
    SearchSession& session = engine.session;
    readDuringCommand(session, engine.input);
    if (session.stopRequested) ctx.searching = 0;
    if (session.ponderhit && ctx.time.pondering) switchToOwnTime(ctx.time, *ctx.limits);
}

bool nextLine(Engine& engine, std::string& line) {
    SearchSession& session = engine.session;
    while (!session.pending.empty()) {
        line = std::move(session.pending.front());
        session.pending.pop_front();
        // After "quit" the searches still waiting are dropped unanswered;
        // the rest runs, so that a perft before the "quit" still counts in
        // the position its script set up.
        if (!session.quitRequested || !isSearchLine(line)) return true;
    }
    return !session.quitRequested && readLine(engine.input, line);
}

void listenToInput(Engine& engine) {
    engine.main.pollInput = pollSearchInput;
    engine.main.pollOwner = &engine;
}

void resetEngine(Engine& engine, bool silent) {
    engine.session = SearchSession{};
    engine.session.silent = silent;
    engine.options = EngineOptions{};
    tb::resetTablebases(engine.tablebases);
    engine.main.pollInput = nullptr;
    engine.main.pollOwner = nullptr;
    setStartPosition(engine.position);
}

void uciLoop(Engine& engine) {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::fflush(nullptr);
    setStartPosition(engine.position);
    listenToInput(engine);

    std::string line;
    while (nextLine(engine, line) && handleCommand(engine, line)) {
    }
    engine.session.pending.clear();
}

}  // namespace quendrel
