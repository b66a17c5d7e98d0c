// Reading and writing FEN text. Text from outside is checked completely
// before anything is stored: a position is built in a scratch record and
// copied over the caller's only when the whole text is sound.

#include <algorithm>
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

constexpr int32_t StandardKingFile = 4;  // e
constexpr int32_t QueenSideCornerFile = 0;
constexpr int32_t KingSideCornerFile = 7;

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

constexpr int32_t backRankOf(Colour c) { return c == White ? 0 : 7; }

// The file of colour c's king on its back rank, or -1 when it stands elsewhere.
int32_t homeKingFile(const int32_t (&board)[64], Colour c) {
    for (int32_t file = 0; file < 8; ++file) {
        if (board[makeSquare(file, backRankOf(c))] == makePiece(c, King)) return file;
    }
    return -1;
}

// The rook of colour c furthest out on the given side of the king's file,
// or NoSquare.
Square outermostRook(const int32_t (&board)[64], Colour c, int32_t kingFile, bool queenSide) {
    const int32_t step = queenSide ? 1 : -1;
    for (int32_t file = queenSide ? 0 : 7; file != kingFile; file += step) {
        const Square s = makeSquare(file, backRankOf(c));
        if (board[s] == makePiece(c, Rook)) return s;
    }
    return NoSquare;
}

// One letter of the castling field: K/Q (k/q) for the outermost rook on that
// side, a file letter A-H (a-h) for the rook on that file. Sets the right's
// index and rook square, or leaves rook at NoSquare when king or rook is not
// where the letter says (the right is dropped). False for any other letter.
bool readCastlingLetter(char letter, const int32_t (&board)[64], int32_t& index, Square& rook) {
    const bool white = letter >= 'A' && letter <= 'Z';
    const Colour c = white ? White : Black;
    const char lower = white ? static_cast<char>(letter - 'A' + 'a') : letter;
    const bool fileLetter = lower >= 'a' && lower <= 'h';
    if (lower != 'k' && lower != 'q' && !fileLetter) return false;
    rook = NoSquare;
    index = -1;
    const int32_t kingFile = homeKingFile(board, c);
    if (kingFile < 0) return true;
    if (!fileLetter) {
        index = castlingIndex(c, lower == 'q');
        rook = outermostRook(board, c, kingFile, lower == 'q');
        return true;
    }
    const int32_t file = lower - 'a';
    const Square s = makeSquare(file, backRankOf(c));
    if (file == kingFile || board[s] != makePiece(c, Rook)) return true;
    index = castlingIndex(c, file < kingFile);
    rook = s;
    return true;
}

// The rook square of every right the field names (NoSquare where none).
// Unknown letters, a letter given twice and two letters for the same right
// make the field malformed.
std::string readCastling(std::string_view field, const int32_t (&board)[64],
                         Square (&rookFrom)[CastlingRightCount]) {
    for (Square& s : rookFrom) s = NoSquare;
    if (field == "-") return "";
    const std::string malformed = "malformed castling field \"" + std::string(field) + "\"";
    for (size_t i = 0; i < field.size(); ++i) {
        if (field.find(field[i]) != i) return malformed;
        int32_t index = -1;
        Square rook = NoSquare;
        if (!readCastlingLetter(field[i], board, index, rook)) return malformed;
        if (rook == NoSquare) continue;
        if (rookFrom[index] != NoSquare) return malformed;
        rookFrom[index] = rook;
    }
    return "";
}

// Whether a right's king and rook stand where the standard rules need them.
bool isStandardCastling(int32_t index, Square rook, int32_t kingFile) {
    const int32_t corner = (index & 1) ? QueenSideCornerFile : KingSideCornerFile;
    return kingFile == StandardKingFile && fileOf(rook) == corner;
}

// Under the standard rules a right needs its king and rook at home;
// otherwise castling would move pieces that are not there, so the right is
// dropped.
void keepStandardRights(Square (&rookFrom)[CastlingRightCount], const int32_t (&board)[64]) {
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        if (rookFrom[i] != NoSquare && !isStandardCastling(i, rookFrom[i], homeKingFile(board, i >> 1))) {
            rookFrom[i] = NoSquare;
        }
    }
}

CastleRights rightsOf(const Square (&rookFrom)[CastlingRightCount]) {
    CastleRights rights = 0;
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        if (rookFrom[i] != NoSquare) rights |= 1 << i;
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

// The halfmove clock: a run of decimal digits. Larger values than any game
// can need are read as MaxHalfmoveClock; from 100 on they all mean a game
// the fifty-move rule has ended. The counters were never checked before the
// clock was kept, and tools write all sorts there ("-", "x"), so a field
// that is not a number still loads, as a fresh clock.
int32_t readHalfmoveClock(std::string_view field) {
    int32_t clock = 0;
    for (const char c : field) {
        if (c < '0' || c > '9') return 0;
        clock = std::min(clock * 10 + (c - '0'), MaxHalfmoveClock);
    }
    return clock;
}

// KQkq for rights of the outermost rook on their side, the rook's file
// letter for an inner one (X-FEN); "-" for none.
std::string castlingText(const Position& pos) {
    if (pos.castleRights == 0) return "-";
    std::string text;
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        if (!(pos.castleRights & (1 << i))) continue;
        const Colour c = i >> 1;
        const bool queenSide = (i & 1) != 0;
        const Square rook = pos.castling.rookFrom[i];
        const Square outer = outermostRook(pos.board, c, fileOf(pos.castling.kingFrom[i]), queenSide);
        char letter = rook == outer ? (queenSide ? 'q' : 'k') : static_cast<char>('a' + fileOf(rook));
        if (c == White) letter = static_cast<char>(letter - 'a' + 'A');
        text += letter;
    }
    return text;
}

// Splits the text into at most MaxFields fields; returns the count, or -1
// when text follows the move counters.
int32_t splitFields(std::string_view fen, std::string_view (&fields)[MaxFields]) {
    int32_t count = 0;
    size_t i = 0;
    while (true) {
        while (i < fen.size() && isSeparator(fen[i])) ++i;
        if (i == fen.size()) break;
        const size_t start = i;
        while (i < fen.size() && !isSeparator(fen[i])) ++i;
        if (count == MaxFields) return -1;
        fields[count++] = fen.substr(start, i - start);
    }
    return count;
}

}  // namespace

FenResult parseFen(Position& pos, std::string_view fen, bool chess960) {
    std::string_view fields[MaxFields];
    const int32_t count = splitFields(fen, fields);
    if (count < 0) return {false, "unexpected text after the move counters"};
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

    Square rookFrom[CastlingRightCount];
    error = readCastling(fields[2], scratch.board, rookFrom);
    if (!error.empty()) return {false, error};
    if (!chess960) keepStandardRights(rookFrom, scratch.board);
    scratch.castleRights = rightsOf(rookFrom);

    Square ep = NoSquare;
    error = readEnPassant(fields[3], ep);
    if (!error.empty()) return {false, error};
    scratch.epSquare = possibleEnPassant(ep, scratch.sideToMove, scratch.board);

    if (count > MinFields) scratch.halfmoveClock = readHalfmoveClock(fields[MinFields]);

    Square kingFrom[2];
    for (Colour c = White; c <= Black; ++c) {
        const int32_t file = homeKingFile(scratch.board, c);
        kingFrom[c] = file < 0 ? NoSquare : makeSquare(file, backRankOf(c));
    }
    scratch.castling = makeCastlingRules(rookFrom, kingFrom, chess960);
    recomputeFromBoard(scratch);
    pos = scratch;
    return {true, ""};
}

bool needsChess960Rules(std::string_view fen, Position& scratch) {
    if (!parseFen(scratch, fen, true).ok) return false;
    std::string_view fields[MaxFields];
    splitFields(fen, fields);
    for (const char c : fields[2]) {
        if (c != 'K' && c != 'Q' && c != 'k' && c != 'q' && c != '-') return true;
    }
    for (int32_t i = 0; i < CastlingRightCount; ++i) {
        const Square rook = scratch.castling.rookFrom[i];
        if (rook != NoSquare && !isStandardCastling(i, rook, fileOf(scratch.castling.kingFrom[i]))) return true;
    }
    return false;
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
    text += castlingText(pos);
    text += ' ';
    text += pos.epSquare == NoSquare ? std::string("-") : squareName(pos.epSquare);
    text += " 0 1";
    return text;
}

}  // namespace quendrel
