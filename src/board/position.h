#pragma once
// The one mutable board state. The same position is kept three ways at once:
// bitboards by colour and type, a board of piece codes, and per-code piece
// lists. Beside them: side to move, en-passant square, castling rights and
// where each right's king and rook stand and land, the whole-position and pawn-only Zobrist keys, the two piece-square sums the
// evaluation starts from, the halfmove clock of the fifty-move rule, and the
// repetition table of earlier positions.

#include <string>
#include <string_view>

#include "board/castling.h"
#include "board/geometry.h"
#include "core/types.h"

namespace quendrel {

// Open addressing over 1024 slots: home slot key & 1023, then steps of 7.
// A slot with count 0 is free; popped keys stay behind with count 0.
constexpr int32_t RepetitionSlots = 1024;

struct RepetitionTable {
    uint8_t repCount[RepetitionSlots];
    uint64_t repKey[RepetitionSlots];
};

struct Position {
    Bitboard byColour[2];
    Bitboard byType[8];         // entries 1..6 used
    int32_t board[64];          // PieceCode per square
    int32_t pieceList[16][16];  // squares of each code's pieces, first pieceCount valid
    int32_t listIndex[64];      // position of a square's piece inside its list
    int32_t pieceCount[16];
    int32_t sideToMove;
    int32_t epSquare;  // square passed over by the last double step, or NoSquare
    int32_t kingSquare[2];
    int32_t castleRights;
    // Plies since the last capture or pawn move. Not part of the keys: a
    // position is the same position whatever its clock.
    int32_t halfmoveClock;
    uint64_t hashKey;
    uint64_t pawnKey;
    int32_t openingScore;  // piece-square sums, white positive
    int32_t endgameScore;
    CastlingRules castling;  // fixed by the loader, kept through every move
    RepetitionTable repetitions;
};

// Every clock from 100 plies on means the same, a game the fifty-move rule
// has ended: larger FEN values are cut to this, which leaves the search room
// to count on without overflow.
constexpr int32_t MaxHalfmoveClock = 9999;

inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

inline Bitboard occupancy(const Position& pos) { return pos.byColour[White] | pos.byColour[Black]; }
inline Bitboard pieces(const Position& pos, Colour c, PieceType t) { return pos.byColour[c] & pos.byType[t]; }
inline Bitboard queenAttacks(const Position& pos, Square s) { return queenAttacks(occupancy(pos), s); }

// Outcome of loading a FEN: on failure the position is left untouched and
// error says what was wrong with the text.
struct FenResult {
    bool ok;
    std::string error;
};

// Loads a FEN (six fields; the two move counters may be missing). The fifth
// field, the halfmove clock, must be a number (0 when missing; values past
// MaxHalfmoveClock are read as that); the move number is not read.
// Malformed text is rejected; castling rights without king and rook on
// their home squares, and an en-passant square no double step can have left,
// are dropped. A position whose side to move could take the enemy king is
// loaded: callers that must play from it test canCaptureKing themselves.
//
// The castling field may be written KQkq (the outermost rook on that side of
// the king), with rook files (Shredder-FEN "HAha"), or mixed (X-FEN: a file
// letter for the inner of two rooks on one side). Under the standard rules
// only kings on e1/e8 with rooks in the corners keep their rights; under
// Chess960 rules any king between its rooks on the back rank does.
FenResult parseFen(Position& pos, std::string_view fen, bool chess960 = false);
void setStartPosition(Position& pos, bool chess960 = false);

// True when the FEN needs the Chess960 rules to mean what it says: its
// castling field names rook files, or a right's king or rook stands off the
// standard squares. False for text that does not load. The FEN is loaded
// into scratch to find out (what scratch held is lost): a caller about to
// load the FEN can lend the position it loads into.
bool needsChess960Rules(std::string_view fen, Position& scratch);

// Rebuilds every derived field from board, sideToMove, epSquare,
// castleRights and castling, and empties the repetition table (the halfmove
// clock is not derived: it is left as it is).
void recomputeFromBoard(Position& pos);

// From-scratch keys, for the rebuild and for consistency checks.
uint64_t computeHashKey(const Position& pos);
uint64_t computePawnKey(const Position& pos);

// Every walk visits each slot at most once, so a full table cannot hang the
// engine: a push that finds no free slot stores nothing, a pop that finds
// no slot with its key does nothing, and a count stops at 255. Each move
// made and taken back pushes and pops once, and nearly every walk ends at
// the home slot: that step is inlined, the rest of the walk is not.
constexpr uint32_t RepetitionSlotMask = RepetitionSlots - 1;
constexpr uint32_t RepetitionProbeStep = 7;  // odd, so a walk reaches every slot
constexpr uint8_t MaxRepetitionCount = 255;

// The walks from the slot after the home slot on.
void pushRepetitionBeyondHome(Position& pos, uint64_t key);
void popRepetitionBeyondHome(Position& pos, uint64_t key);
bool isRepeatedBeyondHome(const Position& pos, uint64_t key);

inline void pushRepetition(Position& pos, uint64_t key) {
    RepetitionTable& table = pos.repetitions;
    const uint32_t home = static_cast<uint32_t>(key) & RepetitionSlotMask;
    if (table.repCount[home] != 0 && table.repKey[home] != key) {
        pushRepetitionBeyondHome(pos, key);
        return;
    }
    table.repKey[home] = key;
    if (table.repCount[home] < MaxRepetitionCount) ++table.repCount[home];
}

inline void popRepetition(Position& pos, uint64_t key) {
    RepetitionTable& table = pos.repetitions;
    const uint32_t home = static_cast<uint32_t>(key) & RepetitionSlotMask;
    if (table.repKey[home] != key) {
        popRepetitionBeyondHome(pos, key);
        return;
    }
    if (table.repCount[home] > 0) --table.repCount[home];
}

inline bool isRepeated(const Position& pos, uint64_t key) {
    const RepetitionTable& table = pos.repetitions;
    const uint32_t home = static_cast<uint32_t>(key) & RepetitionSlotMask;
    if (table.repKey[home] == key || table.repCount[home] == 0) return table.repCount[home] > 0;
    return isRepeatedBeyondHome(pos, key);
}

void clearRepetitions(Position& pos);

// The FEN text of the position (move counters written as "0 1"). Castling
// rights are written KQkq, with the rook's file instead where another rook
// stands further out on the same side (X-FEN), so standard positions read
// as they always have.
std::string toFen(const Position& pos);

// Every invariant of the record (bitboards against the board, lists, counts,
// king squares, keys and sums against their from-scratch values). Returns an
// empty string when consistent, else the first broken invariant.
std::string checkConsistency(const Position& pos);

}  // namespace quendrel
