#pragma once
// Checks shared by the fuzz targets and by the replay of their kept inputs in
// the unit tests. Every check returns an empty string when all is well and
// otherwise a one-line account of the first fault, so that a fuzz target can
// abort on it and a test can print it.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "movegen/generators.h"
#include "movegen/legal.h"
#include "movegen/movetext.h"

namespace quendrel::fuzz {

// A copy of some input bytes in a block of exactly their size, so that a
// read past the end is an AddressSanitizer error rather than a silent read
// of a string's spare capacity.
class ExactBuffer {
public:
    explicit ExactBuffer(std::string_view text) : size_(text.size()), bytes_(new char[text.size()]) {
        if (size_ > 0) std::memcpy(bytes_.get(), text.data(), size_);
    }
    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    size_t size_;
    std::unique_ptr<char[]> bytes_;
};

// Splits at line feeds; a last line without one counts too.
inline std::vector<std::string_view> splitLines(std::string_view data) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string_view::npos) end = data.size();
        lines.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Printable form of input text for fault messages, cut to a sensible length.
inline std::string printable(std::string_view text) {
    constexpr size_t MaxShown = 120;
    std::string out;
    for (const char c : text.substr(0, MaxShown)) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            static constexpr char Hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += Hex[u >> 4];
            out += Hex[u & 15];
        }
    }
    if (text.size() > MaxShown) out += "...";
    return out;
}

inline std::string squareName(Square s) {
    if (s < 0 || s > 63) return "square " + std::to_string(s);
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

// Field-by-field comparison. Piece lists are compared as sets (making and
// taking back a capture may reorder a list), and repetition slots only where
// their count is non-zero (a popped key stays behind in a free slot).
inline std::string comparePositions(const Position& expected, const Position& actual) {
    for (int32_t c = 0; c < 2; ++c) {
        if (expected.byColour[c] != actual.byColour[c]) return "byColour[" + std::to_string(c) + "] differs";
        if (expected.kingSquare[c] != actual.kingSquare[c]) return "kingSquare[" + std::to_string(c) + "] differs";
    }
    for (int32_t t = 0; t < 8; ++t) {
        if (expected.byType[t] != actual.byType[t]) return "byType[" + std::to_string(t) + "] differs";
    }
    for (Square s = 0; s < 64; ++s) {
        if (expected.board[s] != actual.board[s]) return "board differs on " + squareName(s);
    }
    for (int32_t code = 0; code < 16; ++code) {
        const int32_t n = expected.pieceCount[code];
        if (n != actual.pieceCount[code]) return "pieceCount[" + std::to_string(code) + "] differs";
        if (n < 0 || n > 16) return "pieceCount[" + std::to_string(code) + "] out of range";
        std::vector<int32_t> a(expected.pieceList[code], expected.pieceList[code] + n);
        std::vector<int32_t> b(actual.pieceList[code], actual.pieceList[code] + n);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b) return "pieceList[" + std::to_string(code) + "] holds other squares";
    }
    if (expected.sideToMove != actual.sideToMove) return "sideToMove differs";
    if (expected.epSquare != actual.epSquare) return "epSquare differs";
    if (expected.castleRights != actual.castleRights) return "castleRights differs";
    if (expected.hashKey != actual.hashKey) return "hashKey differs";
    if (expected.pawnKey != actual.pawnKey) return "pawnKey differs";
    if (expected.openingScore != actual.openingScore) return "openingScore differs";
    if (expected.endgameScore != actual.endgameScore) return "endgameScore differs";
    for (int32_t i = 0; i < RepetitionSlots; ++i) {
        const uint8_t n = expected.repetitions.repCount[i];
        if (n != actual.repetitions.repCount[i]) return "repetition count differs in slot " + std::to_string(i);
        if (n != 0 && expected.repetitions.repKey[i] != actual.repetitions.repKey[i]) {
            return "repetition key differs in slot " + std::to_string(i);
        }
    }
    return "";
}

// What a loaded position must satisfy beyond the record's own invariants:
// the engine can play it. One king each, at most sixteen men a side, no pawn
// on the first or last rank, castling rights only with king and rook at home
// (under the standard rules e1/e8 and the corners; under Chess960 rules any
// back-rank squares with the rook on its side of the king), and an
// en-passant square only where a double step can just have passed.
inline std::string checkPlayable(const Position& pos, bool chess960 = false) {
    for (Colour c = White; c <= Black; ++c) {
        if (pos.pieceCount[makePiece(c, King)] != 1) return "a side without exactly one king";
        if (__builtin_popcountll(pos.byColour[c]) > 16) return "more than 16 men of one colour";
    }
    if (pos.byType[Pawn] & (Rank1 | Rank8)) return "a pawn on the first or last rank";
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        if (!(pos.castleRights & (1 << i))) continue;
        const Colour c = i / 2;
        const bool queenSide = i % 2 == 1;
        const int32_t backRank = c == White ? 0 : 7;
        const Square king = pos.kingSquare[c];
        const Square rook = pos.castling.rookFrom[i];
        const bool home = rook != NoSquare && king == pos.castling.kingFrom[i] && rankOf(king) == backRank && rankOf(rook) == backRank &&
                          pos.board[rook] == makePiece(c, Rook) && (fileOf(rook) < fileOf(king)) == queenSide &&
                          (chess960 || (fileOf(king) == 4 && fileOf(rook) == (queenSide ? 0 : 7)));
        if (!home) return "castling right " + std::to_string(1 << i) + " kept without king and rook at home";
    }
    if (pos.epSquare != NoSquare) {
        const Square ep = pos.epSquare;
        const bool whiteToMove = pos.sideToMove == White;
        const int32_t forward = whiteToMove ? -8 : 8;  // direction the last mover's pawns went
        if (rankOf(ep) != (whiteToMove ? 5 : 2) || pos.board[ep] != NoPiece || pos.board[ep - forward] != NoPiece ||
            pos.board[ep + forward] != makePiece(pos.sideToMove ^ 1, Pawn)) {
            return "en-passant square " + squareName(ep) + " that no double step can have left";
        }
    }
    return "";
}

// Every pseudo-legal move: captures against the opponent's men, then quiets.
// The buffer has room for twice the list size so that an overlong list shows
// as a fault here rather than as an overrun.
struct PseudoLegalMoves {
    ScoredMove moves[2 * MaxMoves];
    int32_t count = 0;
};

inline std::string collectPseudoLegal(const Position& pos, PseudoLegalMoves& out) {
    const int32_t captures = generateCaptures(pos, out.moves, pos.byColour[pos.sideToMove ^ 1]);
    if (captures < 0 || captures > MaxMoves) return "capture list of " + std::to_string(captures) + " moves";
    const int32_t quiets = generateQuiets(pos, out.moves + captures);
    if (quiets < 0 || quiets > MaxMoves) return "quiet list of " + std::to_string(quiets) + " moves";
    out.count = captures + quiets;
    if (out.count > MaxMoves) return "more than " + std::to_string(MaxMoves) + " pseudo-legal moves";
    std::vector<Move> sorted;
    for (int32_t i = 0; i < out.count; ++i) sorted.push_back(out.moves[i].move);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return "a pseudo-legal move generated twice";
    return "";
}

inline bool containsMove(const PseudoLegalMoves& list, Move m) {
    return std::any_of(list.moves, list.moves + list.count, [m](const ScoredMove& s) { return s.move == m; });
}

inline std::string moveName(Move m) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string code;
    for (int32_t shift = 12; shift >= 0; shift -= 4) code += Hex[(m >> shift) & 15];
    return moveToText(m) + " (0x" + code + ")";
}

}  // namespace quendrel::fuzz
