#include "tablebase/probe.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "core/bits.h"
#include "movegen/legal.h"
#include "tablebase/bytes.h"
#include "tablebase/registry.h"

namespace quendrel::tb {

namespace {

// How the capture search ended: the value stands as the tables give it, or
// a zeroing move (capture or pawn move) reaches it, so that the DTZ table,
// which does not care about such positions, must not be asked.
enum class Outcome : uint8_t { Failed, Stored, ByZeroingMove };

// WDL tables store the values loss..win as 0..4.
constexpr int32_t StoredWdlOffset = 2;

// The results the fifty-move rule changes count their DTZ beyond its 100
// plies, so that they sort after every result it leaves alone.
constexpr int32_t FiftyMovePlies = 100;

// More plies than any DTZ: no move found yet.
constexpr int32_t NoDistance = 0xFFFF;

bool isCapture(const Position& pos, Move m) {
    return moveKind(m) == EnPassant || (moveKind(m) != Castling && pos.board[moveTo(m)] != NoPiece);
}

bool isZeroing(const Position& pos, Move m) { return isCapture(pos, m) || typeOf(pos.board[moveFrom(m)]) == Pawn; }

Orientation orientationOf(const TableEntry& e, Signature s, Colour sideToMove) {
    const bool swap = symmetricTable(e) ? sideToMove == Black : s != tableSignature(e);
    return {swap, sideToMove ^ Colour{swap}};
}

// The WDL value the table stores for the position, without looking at
// captures.
bool storedWdl(const Registry& tables, const Position& pos, int32_t& wdl) {
    const Signature s = signatureOf(pos);
    if (s == 0) {  // the two kings alone
        wdl = WdlDraw;
        return true;
    }
    const TableEntry* e = findTable(tables, s);
    if (e == nullptr) return false;
    const TableLayout* t = tableLayout(tables, *e, TableKind::Wdl);
    if (t == nullptr) return false;
    const Stream* stream;
    uint64_t index;
    int32_t value;
    if (!locate(*t, pos, orientationOf(*e, s, pos.sideToMove), stream, index) || !decodeValue(*stream, index, value) ||
        value > WdlWin + StoredWdlOffset) {
        return false;
    }
    wdl = value - StoredWdlOffset;
    return true;
}

// The DTZ value the table stores for the position, whose WDL value is
// known. Sets otherSide (and returns true) when the table holds the other
// side to move only.
bool storedDtz(const Registry& tables, const Position& pos, int32_t wdl, int32_t& dtz, bool& otherSide) {
    otherSide = false;
    const Signature s = signatureOf(pos);
    const TableEntry* e = findTable(tables, s);
    if (e == nullptr) return false;
    const TableLayout* t = tableLayout(tables, *e, TableKind::Dtz);
    if (t == nullptr) return false;
    const Orientation o = orientationOf(*e, s, pos.sideToMove);
    const Stream* stream;
    uint64_t index;
    int32_t value;
    if (!locate(*t, pos, o, stream, index)) return false;
    // Each stream holds one side to move (in tables with pawns the file of
    // the leading pawn decides which); both sides are the same position in
    // a table without pawns whose sides have the same men.
    if (!(symmetricTable(*e) && !t->pawns) && (stream->flags & FlagBlackToMove) != o.sideToMove) {
        otherSide = true;
        return true;
    }
    if (!decodeValue(*stream, index, value)) return false;
    const uint8_t flags = stream->flags;
    if (flags & FlagMapped) {
        const int32_t list = wdl == WdlWin ? 0 : wdl == WdlLoss ? 1 : wdl == WdlCursedWin ? 2 : 3;
        if (value < 0 || static_cast<uint32_t>(value) >= stream->mapLength[list]) return false;
        const uint32_t entry = stream->mapStart[list] + static_cast<uint32_t>(value);
        if (flags & FlagWideMap) {
            if (t->map + 2 * uint64_t{entry} + 2 > t->mapEnd) return false;
            value = loadLe16(t->map + 2 * uint64_t{entry});
        } else {
            if (t->map + entry + 1 > t->mapEnd) return false;
            value = t->map[entry];
        }
    }
    const bool inMoves = (wdl == WdlWin && !(flags & FlagWinPlies)) || (wdl == WdlLoss && !(flags & FlagLossPlies)) ||
                         wdl == WdlCursedWin || wdl == WdlBlessedLoss;
    dtz = (inMoves ? 2 * value : value) + 1;
    return true;
}

// The position's WDL value with the captures resolved: the tables store,
// for a position where a capture is at least as good as anything else, a
// value that need not be right, so the best capture is searched and the
// table only asked about the rest. With zeroingMoves pawn moves count as
// well, for the DTZ probe that must know whether a zeroing move is best.
int32_t resolveWdl(const Registry& tables, Position& pos, bool zeroingMoves, Outcome& outcome) {
    Move moves[MaxMoves];
    const int32_t n = generateLegalMoves(pos, moves);
    int32_t best = WdlLoss;
    int32_t searched = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = moves[i];
        if (!isCapture(pos, m) && (!zeroingMoves || typeOf(pos.board[moveFrom(m)]) != Pawn)) continue;
        ++searched;
        UndoRecord undo;
        makeMove(pos, m, undo);
        const int32_t v = -resolveWdl(tables, pos, false, outcome);
        unmakeMove(pos, m, undo);
        if (outcome == Outcome::Failed) return WdlDraw;
        if (v > best) {
            best = v;
            if (v >= WdlWin) {
                outcome = Outcome::ByZeroingMove;
                return v;
            }
        }
    }
    // When every legal move was searched the table is not needed (and may
    // not know: it has no positions with an en-passant right).
    const bool allSearched = searched > 0 && searched == n;
    int32_t stored = best;
    if (!allSearched && !storedWdl(tables, pos, stored)) {
        outcome = Outcome::Failed;
        return WdlDraw;
    }
    if (best >= stored) {
        outcome = best > WdlDraw || allSearched ? Outcome::ByZeroingMove : Outcome::Stored;
        return best;
    }
    outcome = Outcome::Stored;
    return stored;
}

// A position the tables can hold: no castling rights, few enough men, and
// legal (a side to move that could take the king has no table entry).
bool probeable(const Registry& tables, const Position& pos) {
    return pos.castleRights == 0 && menCount(pos) <= largestTable(tables) && !canCaptureKing(pos);
}

constexpr int32_t sign(int32_t v) { return (v > 0) - (v < 0); }

bool isMate(Position& pos) {
    Move moves[MaxMoves];
    return isInCheck(pos, pos.sideToMove) && generateLegalMoves(pos, moves) == 0;
}

bool dtzOf(const Registry& tables, Position& pos, int32_t& dtz, int32_t& wdl, int32_t depth) {
    Outcome outcome;
    wdl = resolveWdl(tables, pos, true, outcome);
    if (outcome == Outcome::Failed) return false;
    if (wdl == WdlDraw) {
        dtz = 0;
        return true;
    }
    if (outcome == Outcome::ByZeroingMove) {
        dtz = zeroingDtz(wdl);
        return true;
    }
    bool otherSide;
    int32_t stored;
    if (!storedDtz(tables, pos, wdl, stored, otherSide)) return false;
    if (!otherSide) {
        dtz = (stored + (wdl == WdlCursedWin || wdl == WdlBlessedLoss ? FiftyMovePlies : 0)) * sign(wdl);
        return true;
    }
    // The table holds the other side to move: one ply of search, the best
    // move's DTZ counted from here. (The other side's table answers, so
    // this goes one level deep; the depth guards against a damaged file.)
    if (depth > 0) return false;
    Move moves[MaxMoves];
    const int32_t n = generateLegalMoves(pos, moves);
    int32_t best = NoDistance;
    for (int32_t i = 0; i < n; ++i) {
        const Move m = moves[i];
        const bool zeroing = isZeroing(pos, m);
        UndoRecord undo;
        makeMove(pos, m, undo);
        int32_t v;
        bool ok = true;
        if (zeroing) {
            // A zeroing move counts from before it: only its result matters.
            Outcome o;
            v = -zeroingDtz(resolveWdl(tables, pos, false, o));
            ok = o != Outcome::Failed;
        } else {
            int32_t childWdl;
            ok = dtzOf(tables, pos, v, childWdl, depth + 1);
            v = -v;
        }
        if (ok && v == 1 && isMate(pos)) best = 1;
        unmakeMove(pos, m, undo);
        if (!ok) return false;
        if (!zeroing) v += sign(v);
        if (v < best && sign(v) == sign(wdl)) best = v;
    }
    dtz = best == NoDistance ? -1 : best;
    return true;
}

}  // namespace

int32_t menCount(const Position& pos) { return popCount(occupancy(pos)); }

int32_t zeroingDtz(int32_t wdl) {
    switch (wdl) {
        case WdlWin: return 1;
        case WdlCursedWin: return FiftyMovePlies + 1;
        case WdlBlessedLoss: return -FiftyMovePlies - 1;
        case WdlLoss: return -1;
        default: return 0;
    }
}

bool probeWdl(const Registry& tables, Position& pos, int32_t& wdl) {
    if (!probeable(tables, pos)) return false;
    Outcome outcome;
    wdl = resolveWdl(tables, pos, false, outcome);
    return outcome != Outcome::Failed;
}

bool probeDtz(const Registry& tables, Position& pos, int32_t& dtz, int32_t& wdl) {
    if (!probeable(tables, pos)) return false;
    return dtzOf(tables, pos, dtz, wdl, 0);
}

}  // namespace quendrel::tb
