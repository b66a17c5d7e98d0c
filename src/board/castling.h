#pragma once
// Where the pieces of each castling right start and land, fixed when a
// position is loaded and indexed by castlingIndex. Under the standard rules
// the king starts on e1/e8 and the rooks in the corners; under Chess960
// rules king and rooks start on any files of the back rank, the king between
// its rooks. Either way the king lands on the g or c file and the rook beside
// it on the f or d file, and a right is lost once its king or rook leaves
// its square or the rook is taken.

#include "core/types.h"

namespace quendrel {

struct CastlingRules {
    uint8_t rightsKept[64];          // ANDed into the rights for the from and to square of every move
    uint64_t rightsKey[16];          // key of each set of rights, the rooks' files included
    Bitboard mustBeEmpty[CastlingRightCount];  // squares king or rook cross or land on, bar those two
    Bitboard kingPath[CastlingRightCount];     // the king's start, the squares it crosses, its target
    Square kingFrom[CastlingRightCount];
    Square rookFrom[CastlingRightCount];  // NoSquare for a right the position never had
    Square kingTo[CastlingRightCount];
    Square rookTo[CastlingRightCount];
    Square moveTo[CastlingRightCount];  // to square of the castling move's code
};

// The rules for rooks starting on rookFrom (NoSquare: no such right) and
// kings on kingFrom. Under the standard rules a castling move's code names
// the king's target; under Chess960 rules it names the rook's square.
CastlingRules makeCastlingRules(const Square (&rookFrom)[CastlingRightCount], const Square (&kingFrom)[2],
                                bool chess960);

// The right a castling move of the side to move exercises: its code's to
// square lies on the rook's side of the king in either form.
constexpr int32_t castlingIndexOf(Move m, Colour us) { return castlingIndex(us, moveTo(m) < moveFrom(m)); }

}  // namespace quendrel
