/*
 * Plays one game between two engine processes and returns a record of how it ended. playGame sets
 * up the board, plays the opening and readies both engines, then loops: gameIsOver judges the
 * position, the side to move is sent the game so far and both clocks, and its answer is timed,
 * looked up among the legal moves and given to playMove. The record is filled along the way, so an
 * early return still carries what was known at that point. The engine tables must exist before a
 * position is set up, so playGame builds them first.
 */
#include "lib/referee.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>

#include "app/engine.h"
#include "board/attacks.h"
#include "board/makemove.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"

namespace quendrel::tooling {

namespace {

constexpr int64_t NewGameTimeoutMs = 10000;
constexpr int32_t FiftyMoveHalfMoves = 100;
constexpr int32_t RepetitionsForDraw = 3;
constexpr size_t KeptOutputLines = 12;
constexpr int64_t MinimumClockSentMs = 1;

// Read from the monotonic clock, so a change of the system time cannot distort an engine's
// thinking time.
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The half-move counter of a FEN (its fifth field), 0 when absent; the
// engine library does not read it.
int32_t fenHalfMoveClock(const std::string& fen) {
    size_t at = 0;
    // Each round skips one field and stops at the space after it, so four rounds end just before
    // the fifth. An empty string, as for the standard start, gives 0.
    for (int32_t field = 0; field < 4; ++field) {
        at = fen.find(' ', fen.find_first_not_of(' ', at));
        if (at == std::string::npos) return 0;
    }
    const size_t start = fen.find_first_not_of(' ', at);
    if (start == std::string::npos) return 0;
    return std::max(0, std::atoi(fen.c_str() + start));
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The game as the referee sees it: the board, and the counters the engine
// library does not keep across a game.
struct Game {
    Position pos;
    int32_t halfMoveClock = 0;
    // Holds one hash key per position since the last capture or pawn move. Earlier positions
    // cannot come back, so they need not be searched.
    std::vector<uint64_t> keysSinceIrreversible;  // current position last
    std::vector<std::string> moves;
};

void playMove(Game& game, Move m) {
    Position& pos = game.pos;
    // Must be worked out before makeMove, while the moving piece is still on its from square and a
    // captured one on its target.
    const bool irreversible = typeOf(pos.board[moveFrom(m)]) == Pawn || pos.board[moveTo(m)] != NoPiece ||
                              moveKind(m) == EnPassant;
    game.moves.push_back(lowerCase(moveToText(m)));  // UCI writes promotions in lower case
    UndoRecord undo;
    makeMove(pos, m, undo);
    // Repetitions are counted here, over the whole game; the position's own
    // table only ever needs the current line, so it never fills up.
    clearRepetitions(pos);
    if (irreversible) {
        game.halfMoveClock = 0;
        game.keysSinceIrreversible.clear();
    } else {
        ++game.halfMoveClock;
    }
    // Pushed after the clear, so the list is never empty: right after a capture it holds just the
    // new position.
    game.keysSinceIrreversible.push_back(pos.hashKey);
}

// File plus rank is even on a1, a dark square, and odd on its neighbour b1, a light one.
bool squareIsLight(Square s) { return ((fileOf(s) + rankOf(s)) & 1) != 0; }

// No sequence of legal moves can mate: bare kings, a single minor piece, or
// bishops only, all on squares of one colour.
bool insufficientMaterial(const Position& pos) {
    if (pos.byType[Pawn] | pos.byType[Rook] | pos.byType[Queen]) return false;
    const Bitboard knights = pos.byType[Knight];
    const Bitboard bishops = pos.byType[Bishop];
    const int32_t minors = __builtin_popcountll(knights | bishops);
    if (minors <= 1) return true;
    // With two or more minor pieces, one knight among them is enough to play on, even where mate
    // could not be forced.
    if (knights) return false;
    bool light = false, dark = false;
    // b &= b - 1 drops the lowest set bit, so the loop visits each bishop once and marks the
    // colour of its square.
    for (Bitboard b = bishops; b; b &= b - 1) (squareIsLight(__builtin_ctzll(b)) ? light : dark) = true;
    return !(light && dark);
}

// Ends the game if the position on the board is over; false otherwise.
bool gameIsOver(Game& game, int32_t enginePlies, int32_t maxPlies, GameRecord& record) {
    Position& pos = game.pos;
    Move moves[MaxMoves];
    // Having no legal move is tested before the draw counters, so a mate delivered on the
    // hundredth quiet half-move still counts as mate. Stalemate and the draws below set only the
    // reason and rely on record.result still being its initial Draw.
    if (generateLegalMoves(pos, moves) == 0) {
        if (isInCheck(pos, pos.sideToMove)) {
            record.reason = EndReason::Checkmate;
            record.result = pos.sideToMove == White ? GameResult::BlackWins : GameResult::WhiteWins;
        } else {
            record.reason = EndReason::Stalemate;
        }
        return true;
    }
    const auto& keys = game.keysSinceIrreversible;
    // The current position is in the list too, so a count of 3 means it stands on the board for
    // the third time.
    if (std::count(keys.begin(), keys.end(), pos.hashKey) >= RepetitionsForDraw)
        record.reason = EndReason::Repetition;
    else if (game.halfMoveClock >= FiftyMoveHalfMoves)
        record.reason = EndReason::FiftyMoves;
    else if (insufficientMaterial(pos))
        record.reason = EndReason::InsufficientMaterial;
    else if (enginePlies >= maxPlies)
        record.reason = EndReason::MoveCap;
    else
        return false;
    return true;
}

// Used for losses by fault or on time. Checkmate does not come through here, so record.loser stays
// -1 after a mate.
void lose(GameRecord& record, Colour side, EndReason reason, const std::string& detail) {
    record.loser = side;
    record.reason = reason;
    record.result = side == White ? GameResult::BlackWins : GameResult::WhiteWins;
    record.detail = detail;
}

std::string exitText(UciProcess& engine) {
    // Called once the output has closed, which can happen shortly before the process can be
    // collected; hence a wait of up to one second, 10000 / 10 ms.
    const auto status = engine.waitExit(NewGameTimeoutMs / 10);
    if (!status) return "output closed, process still running";
    if (status->exited) return "exited with code " + std::to_string(status->code);
    return "killed by signal " + std::to_string(status->signal);
}

bool startNewGame(UciProcess& engine, Colour side, GameRecord& record) {
    std::vector<std::string> seen;
    // The chain stops at the first failure, so nothing is waited for if a command could not be
    // written. The "readyok" also shows that the engine has dealt with "ucinewgame" before its
    // first position arrives.
    if (engine.send("ucinewgame") && engine.send("isready") && engine.waitFor("readyok", NewGameTimeoutMs, &seen))
        return true;
    record.lastPositionCommand = "ucinewgame";
    record.lastGoCommand = "isready";
    record.lastOutput = seen;
    if (engine.outputClosed())
        lose(record, side, EndReason::Crash, exitText(engine));
    else
        lose(record, side, EndReason::NoAnswer, "no \"readyok\" before the game");
    return false;
}

// Gives the start position and all moves since, not just the current board, so the engine can see
// earlier positions and recognise repetitions.
std::string positionCommand(const GameConfig& config, const std::vector<std::string>& moves) {
    std::string command = config.startFen.empty() ? "position startpos" : "position fen " + config.startFen;
    if (!moves.empty()) command += " moves";
    for (const std::string& m : moves) command += " " + m;
    return command;
}

std::string goCommand(const int64_t clock[2], int64_t increment) {
    const std::string inc = std::to_string(increment);
    // A clock may be zero or slightly negative within the tolerance, and the engine is then told 1
    // ms. With no increment, a clock at -10 is sent as 1.
    return "go wtime " + std::to_string(std::max(clock[White], MinimumClockSentMs)) + " btime " +
           std::to_string(std::max(clock[Black], MinimumClockSentMs)) + " winc " + inc + " binc " + inc;
}

std::string answeredMove(const std::string& bestmoveLine) {
    // For "bestmove e2e4 ponder e7e5" the move starts at index 9 and ends at the space at 13,
    // giving "e2e4". A bare "bestmove" gives an empty text, which matches no legal move and so
    // loses as an illegal one.
    const size_t start = bestmoveLine.find_first_not_of(' ', std::string("bestmove").size());
    if (start == std::string::npos) return "";
    const size_t end = bestmoveLine.find(' ', start);
    return bestmoveLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

void ensureEngineTables() {
    // The initialiser of a local static runs once, and threads arriving meanwhile wait for it to
    // finish.
    static const bool done = [] {
        initTables();
        return true;
    }();
    (void)done;
}

Move legalMoveFromText(Position& pos, const std::string& text) {
    Move moves[MaxMoves];
    const int32_t count = generateLegalMoves(pos, moves);
    const std::string wanted = lowerCase(text);
    // Compares against the text of generated moves instead of building a move from the text, so
    // the result carries the right kind, such as en passant or promotion.
    for (int32_t i = 0; i < count; ++i)
        if (lowerCase(moveToText(moves[i])) == wanted) return moves[i];
    return NoMove;
}

const char* endReasonName(EndReason reason) {
    switch (reason) {
        case EndReason::Checkmate: return "checkmate";
        case EndReason::Stalemate: return "stalemate";
        case EndReason::Repetition: return "threefold repetition";
        case EndReason::FiftyMoves: return "fifty-move rule";
        case EndReason::InsufficientMaterial: return "insufficient material";
        case EndReason::MoveCap: return "move cap";
        case EndReason::TimeLoss: return "loss on time";
        case EndReason::IllegalMove: return "illegal move";
        case EndReason::Crash: return "crash";
        case EndReason::NoAnswer: return "no answer";
        case EndReason::BadOpening: return "bad opening";
    }
    // Reached only for a value that is none of the enumerators.
    return "?";
}

const char* resultText(GameResult result) {
    switch (result) {
        case GameResult::WhiteWins: return "1-0";
        case GameResult::BlackWins: return "0-1";
        case GameResult::Draw: return "1/2-1/2";
    }
    return "?";
}

bool isFault(EndReason reason) {
    // BadOpening is left out: nothing has been sent to either engine by then.
    return reason == EndReason::IllegalMove || reason == EndReason::Crash || reason == EndReason::NoAnswer;
}

GameRecord playGame(UciProcess& white, UciProcess& black, const GameConfig& config) {
    ensureEngineTables();
    GameRecord record;
    Game game;
    if (config.startFen.empty()) {
        setStartPosition(game.pos, config.chess960);
    } else if (!parseFen(game.pos, config.startFen, config.chess960).ok) {
        // The result keeps its initial Draw here, so callers must look at the reason before
        // counting a score.
        record.reason = EndReason::BadOpening;
        record.detail = "bad FEN " + config.startFen;
        return record;
    }
    game.halfMoveClock = fenHalfMoveClock(config.startFen);
    // The starting position counts as its own first occurrence. If both sides move a knight out
    // and back twice, it is there for the third time after eight half-moves.
    game.keysSinceIrreversible.push_back(game.pos.hashKey);
    for (const std::string& text : config.opening) {
        const Move m = legalMoveFromText(game.pos, text);
        if (m == NoMove) {
            record.reason = EndReason::BadOpening;
            record.detail = "opening move " + text + " is not legal";
            return record;
        }
        playMove(game, m);
    }

    // Indexed by colour, as are clock and remainingMs, so White must be 0 and Black 1.
    UciProcess* engines[2] = {&white, &black};
    for (Colour side : {White, Black})
        if (!startNewGame(*engines[side], side, record)) return record;

    int64_t clock[2] = {config.clock.baseMs, config.clock.baseMs};
    for (int32_t enginePlies = 0;; ++enginePlies) {
        // Copied before anything can end the game, so each return below reports the moves played
        // so far. An illegal answer is not among them; it appears in detail.
        record.moves = game.moves;
        record.remainingMs[White] = clock[White];
        record.remainingMs[Black] = clock[Black];
        if (gameIsOver(game, enginePlies, config.maxPlies, record)) return record;

        const Colour side = game.pos.sideToMove;
        UciProcess& engine = *engines[side];
        record.lastPositionCommand = positionCommand(config, game.moves);
        record.lastGoCommand = goCommand(clock, config.clock.incrementMs);
        record.lastOutput.clear();
        // The results of both sends are not checked: if the engine has died, its output closes and
        // waitFor returns empty below.
        engine.send(record.lastPositionCommand);
        engine.send(record.lastGoCommand);

        // Taken after both commands are written, so the time spent sending is not charged to the
        // engine.
        const int64_t started = steadyMs();
        // With the default times the first wait lasts up to 1000 + 25 + 2000 = 3025 ms. This is
        // longer than the clock allows, so that a late answer is told apart from none.
        const int64_t patience = clock[side] + config.clock.toleranceMs + config.clock.hangGraceMs;
        std::vector<std::string> seen;
        const auto answer = engine.waitFor("bestmove", patience, &seen);
        const int64_t elapsed = steadyMs() - started;
        // The smaller of the two counts keeps the start iterator inside the vector when fewer than
        // 12 lines came.
        const size_t keep = std::min(seen.size(), KeptOutputLines);
        record.lastOutput.assign(seen.end() - static_cast<std::ptrdiff_t>(keep), seen.end());

        if (!answer) {
            if (engine.outputClosed())
                lose(record, side, EndReason::Crash, exitText(engine));
            else
                lose(record, side, EndReason::NoAnswer, "no \"bestmove\" after " + std::to_string(elapsed) + " ms");
            return record;
        }
        clock[side] -= elapsed;
        record.remainingMs[side] = clock[side];
        // With 1000 ms left and a tolerance of 25, an answer after 1025 ms still stands and one
        // after 1026 loses. This comes before the legality check, so a late illegal move is a loss
        // on time.
        if (clock[side] < -config.clock.toleranceMs) {
            lose(record, side, EndReason::TimeLoss, "answered after " + std::to_string(elapsed) + " ms");
            return record;
        }
        const std::string text = answeredMove(*answer);
        const Move m = legalMoveFromText(game.pos, text);
        if (m == NoMove) {
            lose(record, side, EndReason::IllegalMove, "\"" + *answer + "\" in " + toFen(game.pos));
            return record;
        }
        // The increment is earned only by a legal move made in time.
        clock[side] += config.clock.incrementMs;
        playMove(game, m);
    }
}

const std::vector<std::vector<std::string>>& builtInOpenings() {
    // All lines begin at the standard start position. The london line has five half-moves, so
    // Black's engine moves first after it; after the others White's does.
    static const std::vector<std::vector<std::string>> openings = {
        {"e2e4", "e7e5", "g1f3", "b8c6"},            // open game
        {"d2d4", "d7d5", "c2c4", "e7e6"},            // queen's gambit declined
        {"e2e4", "c7c5", "g1f3", "d7d6"},            // sicilian
        {"d2d4", "g8f6", "c2c4", "g7g6"},            // king's indian
        {"e2e4", "e7e6", "d2d4", "d7d5"},            // french
        {"c2c4", "e7e5", "b1c3", "g8f6"},            // english
        {"e2e4", "c7c6", "d2d4", "d7d5"},            // caro-kann
        {"d2d4", "d7d5", "g1f3", "g8f6", "c1f4"},    // london
        {"e2e4", "e7e5", "f1c4", "g8f6"},            // bishop's opening
        {"g1f3", "d7d5", "g2g3", "c7c5"},            // reti
        {"e2e4", "d7d5", "e4d5", "d8d5"},            // scandinavian
        {"d2d4", "f7f5", "g2g3", "g8f6"},            // dutch
    };
    return openings;
}

}  // namespace quendrel::tooling
