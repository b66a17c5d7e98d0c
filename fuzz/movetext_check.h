#pragma once
// Move texts from outside against a fixed set of positions.
//
// Input: one move text per line. Each line is read against every position of
// the set; a text that names a legal move there is played, so later lines
// meet the positions it leads to, as the moves of a "position" command do.
// textToMove must answer NoMove or a legal move whose squares (and promotion
// letter, when given) are the ones written; a castling may be written as the
// king taking its own rook.

#include <cctype>

#include "position_checks.h"

namespace quendrel::fuzz {

// Start, a rich middlegame, both sides about to promote, en passant for
// either side, castling either way with attacked squares near the king, a
// check, and a stalemate.
inline constexpr const char* MoveTextPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "3q4/4P3/8/8/8/8/3kp3/K4R2 w - - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "r3k2r/8/8/8/2b5/8/8/R3K2R w KQkq - 0 1",
    "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
};
constexpr size_t MoveTextPositionCount = sizeof(MoveTextPositions) / sizeof(MoveTextPositions[0]);
constexpr int32_t MaxMoveTextPlies = 24;
constexpr size_t PromotionTextLength = 5;
constexpr size_t SquaresTextLength = 4;

namespace detail {

inline std::string loadMoveTextPosition(Position& pos, size_t index) {
    const FenResult result = parseFen(pos, MoveTextPositions[index]);
    if (!result.ok) return std::string("fixed position rejected: ") + MoveTextPositions[index] + ": " + result.error;
    return "";
}

inline bool isLegalHere(Position& pos, Move m) {
    Move legal[MaxMoves];
    const int32_t n = generateLegalMoves(pos, legal);
    return std::find(legal, legal + n, m) != legal + n;
}

inline char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The move's squares and promotion letter, as written in the text.
inline std::string checkTextNamesMove(const Position& pos, std::string_view text, Move m) {
    std::string written = moveToText(m);
    if (text.size() < SquaresTextLength) return "a text of " + std::to_string(text.size()) + " characters gave " + moveName(m);
    if (moveKind(m) == Castling) {
        const Square rook = pos.castling.rookFrom[castlingIndexOf(m, pos.sideToMove)];
        const std::string kingTakesRook = written.substr(0, 2) + squareToText(rook);
        if (lower(text[2]) == kingTakesRook[2] && lower(text[3]) == kingTakesRook[3]) written = kingTakesRook;
    }
    for (size_t i = 0; i < SquaresTextLength; ++i) {
        if (lower(text[i]) != written[i]) return "\"" + printable(text) + "\" gave " + moveName(m) + " on other squares";
    }
    if (text.size() == PromotionTextLength && moveKind(m) == Promotion && lower(text[4]) != lower(written[4])) {
        return "\"" + printable(text) + "\" gave the promotion " + moveName(m);
    }
    return "";
}

}  // namespace detail

// For every legal move of every position of the set, the written text and
// its lower-case form both read back as the same move.
inline std::string checkMoveTextRoundTrips() {
    static Position pos;
    for (size_t p = 0; p < MoveTextPositionCount; ++p) {
        if (auto fault = detail::loadMoveTextPosition(pos, p); !fault.empty()) return fault;
        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(pos, legal);
        for (int32_t i = 0; i < n; ++i) {
            std::string text = moveToText(legal[i]);
            if (textToMove(pos, text) != legal[i]) return "\"" + text + "\" does not read back in " + MoveTextPositions[p];
            for (char& c : text) c = detail::lower(c);
            if (textToMove(pos, text) != legal[i]) return "\"" + text + "\" does not read back in " + MoveTextPositions[p];
        }
    }
    return "";
}

inline std::string checkMoveTextInput(std::string_view data) {
    static Position positions[MoveTextPositionCount];
    int32_t plies[MoveTextPositionCount] = {};
    for (size_t p = 0; p < MoveTextPositionCount; ++p) {
        if (auto fault = detail::loadMoveTextPosition(positions[p], p); !fault.empty()) return fault;
    }
    for (const std::string_view line : splitLines(data)) {
        const ExactBuffer text(line);
        for (size_t p = 0; p < MoveTextPositionCount; ++p) {
            Position& pos = positions[p];
            const Move m = textToMove(pos, text.view());
            if (m == NoMove) continue;
            auto where = [&] { return " in position " + std::to_string(p) + " (" + toFen(pos) + ")"; };
            if (!detail::isLegalHere(pos, m)) return "\"" + printable(line) + "\" gave " + moveName(m) + ", not legal" + where();
            if (auto fault = detail::checkTextNamesMove(pos, text.view(), m); !fault.empty()) return fault + where();
            if (plies[p] == MaxMoveTextPlies) continue;
            UndoRecord undo;
            if (!makeMove(pos, m, undo)) return "makeMove refused " + moveName(m) + where();
            ++plies[p];
            if (auto fault = checkConsistency(pos); !fault.empty()) return "after " + moveName(m) + where() + ": " + fault;
        }
    }
    return "";
}

}  // namespace quendrel::fuzz
