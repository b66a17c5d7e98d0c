#pragma once
// Shared helpers of the evaluation tests: loading a FEN that must load (the
// tables are built once for the whole binary by the test environment), and
// the colour mirror of a FEN.

#include <cctype>
#include <string>
#include <vector>

#include "board/board_test_helpers.h"
#include "board/position.h"
#include "eval/pawns.h"

namespace quendrel::evaltest {

inline Position load(const std::string& fen) { return testing_support::loadFen(fen); }

// The pawn cache the evaluation tests probe and evaluate through.
inline PawnTable testPawns{};

inline std::vector<std::string> splitFields(const std::string& fen) {
    std::vector<std::string> fields;
    std::string field;
    for (char ch : fen) {
        if (ch == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += ch;
        }
    }
    fields.push_back(field);
    return fields;
}

inline char swapCase(char ch) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (std::isupper(u)) return static_cast<char>(std::tolower(u));
    if (std::islower(u)) return static_cast<char>(std::toupper(u));
    return ch;
}

// The same position with the board turned top to bottom and the colours
// swapped: white's pieces become black's on the mirrored squares, the other
// side is to move, castling rights and the en-passant square follow.
inline std::string mirrorFen(const std::string& fen) {
    const std::vector<std::string> f = splitFields(fen);
    std::vector<std::string> ranks(1);
    for (char ch : f[0]) {
        if (ch == '/') ranks.emplace_back();
        else ranks.back() += swapCase(ch);
    }
    std::string board;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!board.empty()) board += '/';
        board += *it;
    }
    const std::string side = f[1] == "w" ? "b" : "w";
    std::string castling;
    for (char want : std::string("KQkq")) {
        for (char have : f[2]) {
            if (swapCase(have) == want) castling += want;
        }
    }
    if (castling.empty()) castling.push_back('-');
    std::string ep = f[3];
    if (ep != "-") ep[1] = static_cast<char>('1' + ('8' - ep[1]));
    std::string out = board + " " + side + " " + castling + " " + ep;
    for (size_t i = 4; i < f.size(); ++i) out += " " + f[i];
    return out;
}

}  // namespace quendrel::evaltest
