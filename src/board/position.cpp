/*
 * Builds and verifies the redundant parts of a Position. The rebuild takes the board of piece
 * codes as its source and derives bitboards, lists, scores and keys from it; the checker goes the
 * other way, comparing the stored fields with the board and with freshly computed keys and sums,
 * and returns the first mismatch as text. Both use computeHashKey and computePawnKey, so each key
 * has one definition. The repetition walks stand apart: they carry on from the header's inline
 * functions when the home slot did not settle the matter.
 */
#include "board/position.h"

#include <cstring>

#include "board/psqt.h"
#include "board/zobrist.h"
#include "core/bits.h"

namespace quendrel {

namespace {

constexpr PieceCode WhitePawn = makePiece(White, Pawn);
constexpr PieceCode BlackPawn = makePiece(Black, Pawn);
// The square passed over by a double step, seen from the side now to move.
constexpr int32_t EnPassantRelativeRank = 5;

// The range test comes first, so typeOf is asked only about codes 0..15; those among them whose
// type is not Pawn..King are rejected as well.
constexpr bool isPieceCode(int32_t c) { return c >= 0 && c < 16 && typeOf(c) >= Pawn && typeOf(c) <= King; }

std::string squareText(int32_t s) {
    if (s < 0 || s >= 64) return "square " + std::to_string(s);
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

// Disjointness is proved before the walk over the squares, which leans on it: once no two type
// sets share a square, finding a piece in the set of its own type also shows that it is in no
// other.
std::string checkSetsAgainstBoard(const Position& pos) {
    if (pos.byColour[White] & pos.byColour[Black]) return "byColour sets overlap";
    if (pos.byType[NoPieceType] != 0 || pos.byType[7] != 0) return "byType[0] or byType[7] is not empty";
    Bitboard typeUnion = 0;
    for (PieceType t = Pawn; t <= King; ++t) {
        for (PieceType u = t + 1; u <= King; ++u) {
            if (pos.byType[t] & pos.byType[u])
                return "byType sets " + std::to_string(t) + " and " + std::to_string(u) + " overlap";
        }
        typeUnion |= pos.byType[t];
    }
    // After this test a square is in a type set exactly when it is in a colour set, so the
    // occupancy test for empty squares below covers the type sets too.
    if (typeUnion != occupancy(pos)) return "union of byType differs from the union of byColour";
    for (Square s = 0; s < 64; ++s) {
        const int32_t c = pos.board[s];
        const Bitboard bit = squareMasks[s].bit;
        if (c == NoPiece) {
            if (occupancy(pos) & bit)
                return "board is empty on " + squareText(s) + " but a bitboard holds it";
            continue;
        }
        if (!isPieceCode(c)) return "invalid piece code " + std::to_string(c) + " on " + squareText(s);
        if (!(pos.byColour[colourOf(c)] & bit) || !(pos.byType[typeOf(c)] & bit)) {
            return "bitboards miss the piece on " + squareText(s);
        }
        if (pos.byColour[colourOf(c) ^ 1] & bit) return "wrong colour set holds " + squareText(s);
    }
    return "";
}

// Shows that each list is complete without searching it. The count equals the number of such
// pieces on the board, each entry names a square holding that code, and listIndex must point back
// at the entry. A duplicate fails the last test: a list {8, 8} would need listIndex[8] to be 0 and
// 1 at once. Codes that are no piece are never tallied, so their count must be 0.
std::string checkPieceLists(const Position& pos) {
    int32_t onBoard[16] = {};
    for (Square s = 0; s < 64; ++s) {
        if (isPieceCode(pos.board[s])) ++onBoard[pos.board[s]];
    }
    for (PieceCode c = 0; c < 16; ++c) {
        const int32_t count = pos.pieceCount[c];
        // Also keeps the loop below within the 16 entries of a pieceList row.
        if (count < 0 || count > 16) return "pieceCount of code " + std::to_string(c) + " out of range";
        if (count != onBoard[c]) {
            return "pieceCount of code " + std::to_string(c) + " is " + std::to_string(count) +
                   ", board has " + std::to_string(onBoard[c]);
        }
        for (int32_t i = 0; i < count; ++i) {
            const int32_t s = pos.pieceList[c][i];
            if (s < 0 || s >= 64)
                return "pieceList of code " + std::to_string(c) + " holds an off-board square";
            if (pos.board[s] != c)
                return "pieceList of code " + std::to_string(c) + " names " + squareText(s);
            if (pos.listIndex[s] != i) return "listIndex of " + squareText(s) + " does not match its list";
        }
    }
    return "";
}

std::string checkStateFields(const Position& pos) {
    if (pos.sideToMove != White && pos.sideToMove != Black) return "sideToMove is neither white nor black";
    if (pos.castleRights < 0 || pos.castleRights > 15) return "castleRights out of range";
    if (pos.halfmoveClock < 0) return "halfmoveClock is negative";
    if (pos.epSquare != NoSquare) {
        if (pos.epSquare < 0 || pos.epSquare > 63) return "epSquare out of range";
        // With White to move the square must be on the sixth rank, such as e6 after e7-e5; with
        // Black to move on the third, such as e3 after e2-e4.
        if (relativeRank(pos.sideToMove, rankOf(pos.epSquare)) != EnPassantRelativeRank)
            return "epSquare " + squareText(pos.epSquare) + " on wrong rank";
        if (pos.board[pos.epSquare] != NoPiece)
            return "epSquare " + squareText(pos.epSquare) + " is occupied";
    }
    for (Colour c = White; c <= Black; ++c) {
        const PieceCode king = makePiece(c, King);
        if (pos.pieceCount[king] != 1)
            return std::string(c == White ? "white" : "black") + " has not one king";
        // The range tests guard the board lookup. checkPieceLists has already matched the count of
        // one with the board, so a square holding this code is the only one.
        if (pos.kingSquare[c] < 0 || pos.kingSquare[c] > 63 || pos.board[pos.kingSquare[c]] != king) {
            return std::string(c == White ? "white" : "black") + " kingSquare does not hold its king";
        }
    }
    return "";
}

std::string checkKeysAndSums(const Position& pos) {
    if (pos.hashKey != computeHashKey(pos)) return "hashKey differs from its from-scratch value";
    if (pos.pawnKey != computePawnKey(pos)) return "pawnKey differs from its from-scratch value";
    int32_t opening = 0;
    int32_t endgame = 0;
    for (Square s = 0; s < 64; ++s) {
        // Empty squares are summed as well, so the table row of NoPiece has to be zero.
        opening += pieceSquareOpening[pos.board[s]][s];
        endgame += pieceSquareEndgame[pos.board[s]][s];
    }
    if (pos.openingScore != opening) return "openingScore differs from its from-scratch value";
    if (pos.endgameScore != endgame) return "endgameScore differs from its from-scratch value";
    return "";
}

}  // namespace

// Reads only the board, side, en-passant square, rights and castling rules, so those must be set
// first; castleRights indexes rightsKey and must be 0..15. The side key enters for Black only,
// which makes a change of side a single XOR.
uint64_t computeHashKey(const Position& pos) {
    uint64_t key = 0;
    for (Square s = 0; s < 64; ++s) {
        if (pos.board[s] != NoPiece) key ^= zobristPiece[pos.board[s]][s];
    }
    if (pos.sideToMove == Black) key ^= zobristSide;
    if (pos.epSquare != NoSquare) key ^= zobristEnPassant[pos.epSquare];
    return key ^ pos.castling.rightsKey[pos.castleRights];
}

// Side, castling and en passant stay out, so positions with the same pawns on the same squares
// share this key.
uint64_t computePawnKey(const Position& pos) {
    uint64_t key = 0;
    for (Square s = 0; s < 64; ++s) {
        if (pos.board[s] == WhitePawn || pos.board[s] == BlackPawn) key ^= zobristPiece[pos.board[s]][s];
    }
    return key;
}

// The board must hold at most 16 pieces of any one code, the length of a list row, as nothing here
// checks it. kingSquare is not cleared: a colour without a king on the board keeps its former
// value.
void recomputeFromBoard(Position& pos) {
    std::memset(pos.byColour, 0, sizeof pos.byColour);
    std::memset(pos.byType, 0, sizeof pos.byType);
    std::memset(pos.pieceCount, 0, sizeof pos.pieceCount);
    std::memset(pos.pieceList, 0, sizeof pos.pieceList);
    std::memset(pos.listIndex, 0, sizeof pos.listIndex);
    pos.openingScore = 0;
    pos.endgameScore = 0;
    for (Square s = 0; s < 64; ++s) {
        const PieceCode c = pos.board[s];
        if (c == NoPiece) continue;
        pos.byColour[colourOf(c)] |= squareMasks[s].bit;
        pos.byType[typeOf(c)] |= squareMasks[s].bit;
        // The count before the increment is the new piece's index: for the third piece of a code
        // it is 2, so listIndex and the list slot are both 2 and the count becomes 3.
        pos.listIndex[s] = pos.pieceCount[c];
        pos.pieceList[c][pos.pieceCount[c]++] = s;
        pos.openingScore += pieceSquareOpening[c][s];
        pos.endgameScore += pieceSquareEndgame[c][s];
        if (typeOf(c) == King) pos.kingSquare[colourOf(c)] = s;
    }
    pos.hashKey = computeHashKey(pos);
    pos.pawnKey = computePawnKey(pos);
    clearRepetitions(pos);
}

void setStartPosition(Position& pos, bool chess960) { parseFen(pos, StartFen, chess960); }

// Every walk below is capped at one visit per slot, so a table filled with
// other keys can never make the engine loop forever. The home slot, visit 0,
// has been looked at inline.
void pushRepetitionBeyondHome(Position& pos, uint64_t key) {
    RepetitionTable& table = pos.repetitions;
    uint32_t slot = static_cast<uint32_t>(key) & RepetitionSlotMask;
    for (int32_t visited = 1; visited < RepetitionSlots; ++visited) {
        // The mask wraps the walk round the table: from slot 1020 the step gives 1027, which
        // becomes slot 3.
        slot = (slot + RepetitionProbeStep) & RepetitionSlotMask;
        // A freed slot is reused even if it still carries another key. Pops should therefore undo
        // pushes in reverse order: a slot freed earlier on a key's walk would make a later lookup
        // stop before reaching that key.
        if (table.repCount[slot] == 0 || table.repKey[slot] == key) {
            table.repKey[slot] = key;
            if (table.repCount[slot] < MaxRepetitionCount) ++table.repCount[slot];
            return;
        }
    }
}

void popRepetitionBeyondHome(Position& pos, uint64_t key) {
    RepetitionTable& table = pos.repetitions;
    uint32_t slot = static_cast<uint32_t>(key) & RepetitionSlotMask;
    for (int32_t visited = 1; visited < RepetitionSlots; ++visited) {
        slot = (slot + RepetitionProbeStep) & RepetitionSlotMask;
        // Slots with count 0 do not end this walk, unlike the lookup's; only a matching key does.
        if (table.repKey[slot] == key) {
            // Without the test a count of 0 would wrap round to 255.
            if (table.repCount[slot] > 0) --table.repCount[slot];
            return;
        }
    }
}

bool isRepeatedBeyondHome(const Position& pos, uint64_t key) {
    const RepetitionTable& table = pos.repetitions;
    uint32_t slot = static_cast<uint32_t>(key) & RepetitionSlotMask;
    for (int32_t visited = 1; visited < RepetitionSlots; ++visited) {
        slot = (slot + RepetitionProbeStep) & RepetitionSlotMask;
        // A free slot ends the search, since a push would have stored the key there. The count
        // then gives the answer for both cases: a matching key that was popped back to 0 is not a
        // repetition.
        if (table.repKey[slot] == key || table.repCount[slot] == 0) return table.repCount[slot] > 0;
    }
    return false;
}

void clearRepetitions(Position& pos) {
    std::memset(pos.repetitions.repCount, 0, sizeof pos.repetitions.repCount);
    std::memset(pos.repetitions.repKey, 0, sizeof pos.repetitions.repKey);
}

std::string checkConsistency(const Position& pos) {
    // Fields that index tables come first, so later checks can index safely.
    for (Square s = 0; s < 64; ++s) {
        if (pos.board[s] != NoPiece && !isPieceCode(pos.board[s])) {
            return "invalid piece code " + std::to_string(pos.board[s]) + " on " + squareText(s);
        }
    }
    if (pos.castleRights < 0 || pos.castleRights > 15) return "castleRights out of range";
    if (pos.epSquare != NoSquare && (pos.epSquare < 0 || pos.epSquare > 63)) return "epSquare out of range";
    // Each check runs only if the earlier ones found nothing, and the order matters: the state
    // checks rely on piece counts already matched with the board.
    std::string problem = checkSetsAgainstBoard(pos);
    if (problem.empty()) problem = checkPieceLists(pos);
    if (problem.empty()) problem = checkStateFields(pos);
    if (problem.empty()) problem = checkKeysAndSums(pos);
    return problem;
}

}  // namespace quendrel
