// Reading and writing FEN text. Text from outside is checked completely
// before anything is stored: a position is built in a scratch record and
// copied over the caller's only when the whole text is sound.

#include <cstdio>

#include "board/position.h"

namespace quendrel {

namespace {

constexpr int32_t MaxFields = 6;
constexpr int32_t MinFields = 4;
constexpr int32_t MaxMenPerColour = 16;
// The square passed over by a double step, seen from the side now to move.
constexpr int32_t EnPassantRelativeRank = 5;
constexpr char PieceLetters[] = " pnbrqk";

constexpr Square E1 = 4, A1 = 0, H1 = 7, E8 = 60, A8 = 56, H8 = 63;

struct CastleRequirement {
    CastleRights right;
    char letter;
    Square king;
    Square rook;
    Colour colour;
};

constexpr CastleRequirement CastleRequirements[4] = {
    {WhiteKingSide, 'K', E1, H1, White},
    {WhiteQueenSide, 'Q', E1, A1, White},
    {BlackKingSide, 'k', E8, H8, Black},
    {BlackQueenSide, 'q', E8, A8, Black},
};

constexpr bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* colourName(Colour c) { return c == White ? "white" : "black"; }

std::string describeChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F) return std::string("'") + c + "'";
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "byte 0x%02X", u);
    return buffer;
}

std::string squareName(Square s) {
    return std::string{static_cast<char>('a' + fileOf(s)), static_cast<char>('1' + rankOf(s))};
}

// Piece code for a FEN letter, NoPiece for any other character.
PieceCode pieceFromLetter(char c) {
    const bool white = c >= 'A' && c <= 'Z';
    const char lower = white ? static_cast<char>(c - 'A' + 'a') : c;
    for (PieceType t = Pawn; t <= King; ++t) {
        if (PieceLetters[t] == lower) return makePiece(white ? White : Black, t);
    }
    return NoPiece;
}

std::string rankError(int32_t rank, const char* what) {
    return "rank " + std::to_string(rank + 1) + " has " + what + " than 8 files";
}

std::string readBoard(std::string_view field, int32_t (&board)[64]) {
    int32_t rank = 7;
    int32_t file = 0;
    for (const char c : field) {
        if (c == '/') {
            if (file < 8) return rankError(rank, "fewer");
            if (rank == 0) return "the board field has more than 8 ranks";
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return rankError(rank, "more");
        } else {
            const PieceCode piece = pieceFromLetter(c);
            if (piece == NoPiece) return "unknown character " + describeChar(c) + " in the board field";
            if (file >= 8) return rankError(rank, "more");
            board[makeSquare(file, rank)] = piece;
            ++file;
        }
    }
    if (file < 8) return rankError(rank, "fewer");
    if (rank > 0) return "the board field has fewer than 8 ranks";
    return "";
}

std::string checkMen(const int32_t (&board)[64]) {
    int32_t men[2] = {0, 0};
    int32_t kings[2] = {0, 0};
    for (Square s = 0; s < 64; ++s) {
        const PieceCode c = board[s];
        if (c == NoPiece) continue;
        ++men[colourOf(c)];
        if (typeOf(c) == King) ++kings[colourOf(c)];
        if (typeOf(c) == Pawn && (rankOf(s) == 0 || rankOf(s) == 7)) {
            return std::string("a pawn stands on ") + squareName(s) + ", on the first or last rank";
        }
    }
    for (Colour c = White; c <= Black; ++c) {
        if (kings[c] == 0) return std::string(colourName(c)) + " has no king";
        if (kings[c] > 1) return std::string(colourName(c)) + " has more than one king";
        if (men[c] > MaxMenPerColour) return std::string(colourName(c)) + " has more than 16 men";
    }
    return "";
}

std::string readCastling(std::string_view field, CastleRights& rights) {
    rights = 0;
    if (field == "-") return "";
    for (const char c : field) {
        CastleRights right = 0;
        for (const CastleRequirement& req : CastleRequirements) {
            if (req.letter == c) right = req.right;
        }
        if (right == 0 || (rights & right)) return "malformed castling field \"" + std::string(field) + "\"";
        rights |= right;
    }
    return "";
}

// A right needs its king and rook at home; otherwise castling would move
// pieces that are not there, so the right is dropped.
CastleRights possibleRights(CastleRights rights, const int32_t (&board)[64]) {
    for (const CastleRequirement& req : CastleRequirements) {
        if (board[req.king] != makePiece(req.colour, King) ||
            board[req.rook] != makePiece(req.colour, Rook)) {
            rights &= ~req.right;
        }
    }
    return rights;
}

std::string readEnPassant(std::string_view field, Square& ep) {
    ep = NoSquare;
    if (field == "-") return "";
    if (field.size() != 2 || field[0] < 'a' || field[0] > 'h' || field[1] < '1' || field[1] > '8') {
        return "malformed en-passant field \"" + std::string(field) + "\"";
    }
    ep = makeSquare(field[0] - 'a', field[1] - '1');
    return "";
}

// Keeps the en-passant square only if the last move can have been a double
// step over it: it lies on the sixth rank (third for black to move), it and
// the step's start square are empty, and the enemy pawn stands in front.
Square possibleEnPassant(Square ep, Colour side, const int32_t (&board)[64]) {
    if (ep == NoSquare) return NoSquare;
    const Colour mover = side ^ 1;
    const int32_t forward = mover == White ? 8 : -8;  // the mover's pawn direction
    if (relativeRank(side, rankOf(ep)) != EnPassantRelativeRank) return NoSquare;
    if (board[ep] != NoPiece || board[ep - forward] != NoPiece) return NoSquare;
    if (board[ep + forward] != makePiece(mover, Pawn)) return NoSquare;
    return ep;
}

}  // namespace

FenResult parseFen(Position& pos, std::string_view fen) {
    std::string_view fields[MaxFields];
    int32_t count = 0;
    size_t i = 0;
    while (true) {
        while (i < fen.size() && isSeparator(fen[i])) ++i;
        if (i == fen.size()) break;
        const size_t start = i;
        while (i < fen.size() && !isSeparator(fen[i])) ++i;
        if (count == MaxFields) return {false, "unexpected text after the move counters"};
        fields[count++] = fen.substr(start, i - start);
    }
    if (count < MinFields) {
        return {false,
                "the FEN ends early: board, side to move, castling and en-passant fields are required"};
    }

    Position scratch{};
    std::string error = readBoard(fields[0], scratch.board);
    if (error.empty()) error = checkMen(scratch.board);
    if (!error.empty()) return {false, error};

    if (fields[1] == "w") {
        scratch.sideToMove = White;
    } else if (fields[1] == "b") {
        scratch.sideToMove = Black;
    } else {
        return {false, "the side to move must be \"w\" or \"b\", not \"" + std::string(fields[1]) + "\""};
    }

    CastleRights rights = 0;
    error = readCastling(fields[2], rights);
    if (!error.empty()) return {false, error};
    scratch.castleRights = possibleRights(rights, scratch.board);

    Square ep = NoSquare;
    error = readEnPassant(fields[3], ep);
    if (!error.empty()) return {false, error};
    scratch.epSquare = possibleEnPassant(ep, scratch.sideToMove, scratch.board);

    recomputeFromBoard(scratch);
    pos = scratch;
    return {true, ""};
}

std::string toFen(const Position& pos) {
    std::string text;
    for (int32_t rank = 7; rank >= 0; --rank) {
        int32_t empty = 0;
        for (int32_t file = 0; file < 8; ++file) {
            const PieceCode c = pos.board[makeSquare(file, rank)];
            if (c == NoPiece) {
                ++empty;
                continue;
            }
            if (empty > 0) text += static_cast<char>('0' + empty);
            empty = 0;
            const char letter = PieceLetters[typeOf(c)];
            text += colourOf(c) == White ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
        if (empty > 0) text += static_cast<char>('0' + empty);
        if (rank > 0) text += '/';
    }
    text += pos.sideToMove == White ? " w " : " b ";
    if (pos.castleRights == 0) text += '-';
    for (const CastleRequirement& req : CastleRequirements) {
        if (pos.castleRights & req.right) text += req.letter;
    }
    text += ' ';
    text += pos.epSquare == NoSquare ? std::string("-") : squareName(pos.epSquare);
    text += " 0 1";
    return text;
}

}  // namespace quendrel
