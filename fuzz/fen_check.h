#pragma once
// The FEN loader under arbitrary text, then a short walk through the tree.
//
// Input: the first line is a FEN text; every following byte group steers the
// walk: the first byte of a group picks a legal move, the next two form a raw
// move code that the pseudo-legality screen must judge exactly as the
// generators do. A rejected FEN must leave the previous position untouched;
// an accepted one must be consistent, playable, survive a round trip through
// toFen, evaluate sanely, and come back exactly after its moves are taken
// back. Every text is read under the standard and under Chess960 rules.

#include <bitset>

#include "eval/evaluate.h"
#include "position_checks.h"

namespace quendrel::fuzz {

constexpr int32_t MaxWalkPlies = 8;
constexpr size_t WalkGroupBytes = 3;

namespace detail {

inline std::string checkEvaluation(const Position& pos) {
    static PawnTable pawns;  // large: kept out of the stack frame
    PlyEntry entry{};
    const bool illegal = evaluate(pos, pawns, entry);
    if (illegal != canCaptureKing(pos)) return "evaluate's illegal-move report disagrees with canCaptureKing";
    if (static_cast<bool>(entry.inCheck) != isInCheck(pos, pos.sideToMove)) return "evaluate's inCheck is wrong";
    if (entry.staticEval <= -MateThreshold || entry.staticEval >= MateThreshold) {
        return "static evaluation " + std::to_string(entry.staticEval) + " in the mate range";
    }
    return "";
}

// The searches take the exchange value of captures, promotions and checking
// moves alike. Whatever the sequence, the mover can always stop after its
// first capture and the opponent can always decline to recapture, so the
// value lies between the captured value less the mover's own and the
// captured value.
inline std::string checkExchanges(const Position& pos, const PseudoLegalMoves& list) {
    for (int32_t i = 0; i < list.count; ++i) {
        const Move m = list.moves[i].move;
        const int32_t captured = exchangeValue[pos.board[moveTo(m)]];
        const int32_t mover = exchangeValue[pos.board[moveFrom(m)]];
        const int32_t gain = staticExchange(pos, moveFrom(m), moveTo(m));
        if (gain > captured || gain < captured - mover) {
            return "staticExchange of " + moveName(m) + " is " + std::to_string(gain);
        }
    }
    return "";
}

// The screen for table moves must accept exactly the generated moves. The
// candidates are the previous node's moves (what a key collision would hand
// over) and a raw code from the input.
inline std::string checkPseudoLegalScreen(const Position& pos, const PseudoLegalMoves& here,
                                          const PseudoLegalMoves* parent, Move raw) {
    for (int32_t i = 0; i < here.count; ++i) {
        if (!isPseudoLegal(pos, here.moves[i].move)) return "isPseudoLegal refuses generated " + moveName(here.moves[i].move);
    }
    auto judge = [&](Move m) -> std::string {
        if (m == NoMove) return "";
        if (isPseudoLegal(pos, m) != containsMove(here, m)) {
            return "isPseudoLegal(" + moveName(m) + ") disagrees with the generators";
        }
        return "";
    };
    if (parent) {
        for (int32_t i = 0; i < parent->count; ++i) {
            if (auto fault = judge(parent->moves[i].move); !fault.empty()) return fault;
        }
    }
    return judge(raw);
}

// Every move code that starts on one of the side to move's men, whatever its
// kind and promotion bits, judged against the generated list: a table move
// from another position can be any of them.
inline std::string checkPseudoLegalScreenFully(const Position& pos, const PseudoLegalMoves& here) {
    static std::bitset<1 << 16> generated;
    generated.reset();
    for (int32_t i = 0; i < here.count; ++i) generated.set(here.moves[i].move);
    constexpr uint32_t KindAndIndexCodes = 16;  // bits 12-15
    for (Bitboard men = pos.byColour[pos.sideToMove]; men; men &= men - 1) {
        const Square from = __builtin_ctzll(men);
        for (Square to = 0; to < 64; ++to) {
            for (uint32_t high = 0; high < KindAndIndexCodes; ++high) {
                const Move m = static_cast<Move>(makeMoveCode(from, to) | (high << 12));
                if (isPseudoLegal(pos, m) != generated.test(m)) {
                    return "isPseudoLegal(" + moveName(m) + ") disagrees with the generators";
                }
            }
        }
    }
    return "";
}

// Null move and back: only side, en-passant square and key change.
inline std::string checkNullMove(Position& pos) {
    if (isInCheck(pos, pos.sideToMove)) return "";
    static Position before;
    before = pos;
    const Square saved = makeNullMove(pos);
    if (auto fault = checkConsistency(pos); !fault.empty()) return "after a null move: " + fault;
    unmakeNullMove(pos, saved);
    if (auto fault = comparePositions(before, pos); !fault.empty()) return "null move not taken back: " + fault;
    return "";
}

struct WalkStep {
    Move move;
    UndoRecord undo;
};

inline std::string walk(Position& pos, std::string_view steering) {
    static Position before[MaxWalkPlies];
    static PseudoLegalMoves pseudo[MaxWalkPlies + 1];
    WalkStep path[MaxWalkPlies];
    int32_t depth = 0;
    std::string fault;
    for (size_t at = 0; at < steering.size() && depth < MaxWalkPlies && fault.empty(); at += WalkGroupBytes) {
        const auto byte = [&](size_t k) { return at + k < steering.size() ? static_cast<uint8_t>(steering[at + k]) : 0; };
        const Move raw = static_cast<Move>(byte(1) | (byte(2) << 8));
        if (!(fault = collectPseudoLegal(pos, pseudo[depth])).empty()) break;
        if (!(fault = checkPseudoLegalScreen(pos, pseudo[depth], depth ? &pseudo[depth - 1] : nullptr, raw)).empty()) break;
        // Every code is tried at the root only: it costs as much as the rest of the walk.
        if (depth == 0 && !(fault = checkPseudoLegalScreenFully(pos, pseudo[0])).empty()) break;
        if (!(fault = checkExchanges(pos, pseudo[depth])).empty()) break;
        if (!(fault = checkNullMove(pos)).empty()) break;

        Move legal[MaxMoves];
        const int32_t n = generateLegalMoves(pos, legal);
        for (int32_t i = 0; i < n && fault.empty(); ++i) {
            if (!containsMove(pseudo[depth], legal[i])) fault = "legal " + moveName(legal[i]) + " is not pseudo-legal";
        }
        if (!fault.empty() || n == 0) break;

        const Move m = legal[byte(0) % n];
        const Colour mover = pos.sideToMove;
        before[depth] = pos;
        path[depth].move = m;
        if (!makeMove(pos, m, path[depth].undo)) {
            fault = "makeMove refused legal " + moveName(m);
            break;
        }
        ++depth;
        if (!(fault = checkConsistency(pos)).empty()) {
            fault = "after " + moveName(m) + ": " + fault;
        } else if (isInCheck(pos, mover)) {
            fault = "legal " + moveName(m) + " leaves its own king attacked";
        } else if (!(fault = checkEvaluation(pos)).empty()) {
            fault = "after " + moveName(m) + ": " + fault;
        }
    }
    while (depth > 0) {
        --depth;
        unmakeMove(pos, path[depth].move, path[depth].undo);
        if (!fault.empty()) continue;
        const std::string what = "taking back " + moveName(path[depth].move) + ": ";
        if (auto problem = checkConsistency(pos); !problem.empty()) {
            fault = what + problem;
        } else if (pos.hashKey != before[depth].hashKey) {
            fault = what + "hashKey not restored";
        } else if (auto diff = comparePositions(before[depth], pos); !diff.empty()) {
            fault = what + diff;
        }
    }
    return fault;
}

}  // namespace detail

namespace detail {

inline std::string checkFenUnder(std::string_view fen, std::string_view steering, bool chess960) {
    static Position pos;
    static Position previous;
    setStartPosition(pos, chess960);
    previous = pos;
    const FenResult result = parseFen(pos, fen, chess960);
    if (!result.ok) {
        if (result.error.empty()) return "FEN rejected without a message";
        if (auto diff = comparePositions(previous, pos); !diff.empty()) return "rejected FEN changed the position: " + diff;
        return "";
    }
    if (auto fault = checkConsistency(pos); !fault.empty()) return "accepted FEN is inconsistent: " + fault;
    if (auto fault = checkPlayable(pos, chess960); !fault.empty()) return "accepted FEN has " + fault;

    static Position reread;
    const std::string written = toFen(pos);
    const FenResult again = parseFen(reread, written, chess960);
    if (!again.ok) return "toFen wrote \"" + printable(written) + "\", which is rejected: " + again.error;
    if (auto diff = comparePositions(pos, reread); !diff.empty()) return "toFen round trip: " + diff;

    if (auto fault = checkEvaluation(pos); !fault.empty()) return fault;
    // A position whose side to move can take the king is evaluated (that is
    // how the evaluation reports it) but never played from.
    if (canCaptureKing(pos)) return "";
    return walk(pos, steering);
}

}  // namespace detail

// The same text under the standard rules and under Chess960 rules.
inline std::string checkFenInput(std::string_view data) {
    const size_t lineEnd = data.find('\n');
    const ExactBuffer fen(data.substr(0, lineEnd));
    const std::string_view steering = lineEnd == std::string_view::npos ? std::string_view() : data.substr(lineEnd + 1);
    if (auto fault = detail::checkFenUnder(fen.view(), steering, false); !fault.empty()) return fault;
    if (auto fault = detail::checkFenUnder(fen.view(), steering, true); !fault.empty()) return "under Chess960 rules: " + fault;
    return "";
}

}  // namespace quendrel::fuzz
