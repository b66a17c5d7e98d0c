#include "tablebase/encoding.h"

#include <algorithm>

namespace quendrel::tb {

namespace {

constexpr int32_t diagonalOffset(Square s) { return rankOf(s) - fileOf(s); }  // above the a1-h8 diagonal: > 0
constexpr Square mirrorDiagonal(Square s) { return ((s >> 3) | (s << 3)) & 63; }
constexpr bool kingsTouch(Square a, Square b) {
    const int32_t df = fileOf(a) - fileOf(b);
    const int32_t dr = rankOf(a) - rankOf(b);
    return df >= -1 && df <= 1 && dr >= -1 && dr <= 1;
}

struct Tables {
    uint64_t binomial[MaxMen + 1][64] = {};
    int16_t triangle[64] = {};     // a1-d1-d4 triangle: below-diagonal squares 0-5, then the diagonal 6-9
    int16_t belowDiagonal[64] = {};  // squares below the a1-h8 diagonal: 0-27
    int16_t kingPair[10][64] = {};   // by the first king's triangle number and the second king's square; -1 illegal
    int16_t pawnOrder[64] = {};
    uint64_t leadingPawnIndex[6][64] = {};
    uint64_t leadingPawnPlacements[6][4] = {};
};

constexpr Tables buildTables() {
    Tables t;
    for (int32_t n = 0; n < 64; ++n) {
        for (int32_t k = 0; k <= MaxMen && k <= n; ++k) {
            t.binomial[k][n] = k == 0 || k == n ? 1 : t.binomial[k - 1][n - 1] + t.binomial[k][n - 1];
        }
    }
    int16_t code = 0;
    for (Square s = 0; s < 64; ++s) {
        t.belowDiagonal[s] = diagonalOffset(s) < 0 ? code++ : -1;
    }
    code = 0;
    for (Square s = 0; s < 64; ++s) t.triangle[s] = -1;
    for (Square s = 0; s < 64; ++s) {
        if (fileOf(s) <= 3 && rankOf(s) <= 3 && diagonalOffset(s) < 0) t.triangle[s] = code++;
    }
    for (Square s = 0; s < 64; ++s) {
        if (fileOf(s) <= 3 && diagonalOffset(s) == 0) t.triangle[s] = code++;
    }
    // King pairs with the first king in the triangle; a first king on the
    // diagonal puts the second on or below it. Pairs with both kings on
    // the diagonal come last.
    code = 0;
    for (int32_t i = 0; i < 10; ++i) {
        for (Square s = 0; s < 64; ++s) t.kingPair[i][s] = -1;
    }
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < 10; ++i) {
            Square first = 0;
            while (t.triangle[first] != i) ++first;
            for (Square second = 0; second < 64; ++second) {
                if (kingsTouch(first, second)) continue;
                const bool firstOnDiagonal = diagonalOffset(first) == 0;
                if (firstOnDiagonal && diagonalOffset(second) > 0) continue;
                const bool bothOnDiagonal = firstOnDiagonal && diagonalOffset(second) == 0;
                if (bothOnDiagonal == (pass == 1)) t.kingPair[i][second] = code++;
            }
        }
    }
    // Pawn order: a2 highest, then h2, a3, h3, ... a7, h7, b2, g2, ...
    int16_t order = 47;
    for (int32_t f = 0; f < 4; ++f) {
        for (int32_t r = 1; r <= 6; ++r) {
            t.pawnOrder[makeSquare(f, r)] = order--;
            t.pawnOrder[makeSquare(7 - f, r)] = order--;
        }
    }
    // The leading pawn's placements by file: the other leading pawns stand
    // on squares of lower order, counted rank by rank up the file.
    for (int32_t count = 1; count <= 5; ++count) {
        for (int32_t f = 0; f < 4; ++f) {
            uint64_t index = 0;
            for (int32_t r = 1; r <= 6; ++r) {
                const Square s = makeSquare(f, r);
                t.leadingPawnIndex[count][s] = index;
                index += t.binomial[count - 1][t.pawnOrder[s]];
            }
            t.leadingPawnPlacements[count][f] = index;
        }
    }
    return t;
}

constexpr Tables Maps = buildTables();

constexpr int32_t countKingPairs() {
    int32_t n = 0;
    for (const auto& row : Maps.kingPair) {
        for (const int16_t v : row) n += v >= 0;
    }
    return n;
}
static_assert(countKingPairs() == KingPairCount);

// The three unique leading men: by where the first of them stands, then
// the next ones among the squares left.
uint64_t encodeTriple(const Square* sq) {
    const uint64_t adjust1 = sq[1] > sq[0];
    const uint64_t adjust2 = uint64_t{sq[2] > sq[0]} + (sq[2] > sq[1]);
    constexpr uint64_t FirstOffDiagonal = 6 * 63 * 62;
    constexpr uint64_t SecondOffDiagonal = 4 * 28 * 62;
    constexpr uint64_t ThirdOffDiagonal = 4 * 7 * 28;
    if (diagonalOffset(sq[0]) != 0) {
        return (Maps.triangle[sq[0]] * 63 + (sq[1] - adjust1)) * 62 + sq[2] - adjust2;
    }
    if (diagonalOffset(sq[1]) != 0) {
        return (6 * 63 + rankOf(sq[0]) * 28 + Maps.belowDiagonal[sq[1]]) * 62 + sq[2] - adjust2;
    }
    if (diagonalOffset(sq[2]) != 0) {
        return FirstOffDiagonal + SecondOffDiagonal + rankOf(sq[0]) * 7 * 28 + (rankOf(sq[1]) - adjust1) * 28 +
               Maps.belowDiagonal[sq[2]];
    }
    return FirstOffDiagonal + SecondOffDiagonal + ThirdOffDiagonal + rankOf(sq[0]) * 7 * 6 +
           (rankOf(sq[1]) - adjust1) * 6 + (rankOf(sq[2]) - adjust2);
}

}  // namespace

uint64_t binomial(int32_t k, int32_t n) { return Maps.binomial[k][n]; }

uint64_t leadingPawnPlacements(int32_t count, int32_t file) { return Maps.leadingPawnPlacements[count][file]; }

int32_t pawnOrder(Square s) { return Maps.pawnOrder[s]; }

bool encodePlacement(const Stream& s, bool uniqueTriple, bool otherPawns, Placement& p, uint64_t& index) {
    Square* sq = p.square;
    const int32_t n = p.count;
    auto transform = [&](int32_t from, auto f) {
        for (int32_t i = from; i < n; ++i) sq[i] = f(sq[i]);
    };
    if (fileOf(sq[0]) > 3) transform(0, [](Square x) { return x ^ 7; });
    uint64_t lead;
    if (p.leadingPawns > 0) {
        if (p.leadingPawns > 5) return false;
        lead = Maps.leadingPawnIndex[p.leadingPawns][sq[0]];
        std::sort(sq + 1, sq + p.leadingPawns, [](Square a, Square b) { return Maps.pawnOrder[a] < Maps.pawnOrder[b]; });
        for (int32_t i = 1; i < p.leadingPawns; ++i) lead += Maps.binomial[i][Maps.pawnOrder[sq[i]]];
    } else {
        if (rankOf(sq[0]) > 3) transform(0, [](Square x) { return x ^ 56; });
        // The first leading man off the diagonal goes below it.
        for (int32_t i = 0; i < s.groupLength[0]; ++i) {
            const int32_t off = diagonalOffset(sq[i]);
            if (off == 0) continue;
            if (off > 0) transform(i, mirrorDiagonal);
            break;
        }
        if (Maps.triangle[sq[0]] < 0) return false;
        if (uniqueTriple) {
            lead = encodeTriple(sq);
        } else {
            const int16_t pair = Maps.kingPair[Maps.triangle[sq[0]]][sq[1]];
            if (pair < 0) return false;
            lead = static_cast<uint64_t>(pair);
        }
    }
    index = lead * s.groupFactor[0];

    // The other groups, each as a set of squares among those the earlier
    // groups left (the other side's pawns among the 48 pawn squares).
    int32_t start = s.groupLength[0];
    bool pawnGroup = otherPawns;
    for (int32_t g = 1; s.groupLength[g] != 0; ++g) {
        const int32_t length = s.groupLength[g];
        if (start + length > n) return false;
        std::sort(sq + start, sq + start + length);
        uint64_t set = 0;
        for (int32_t i = 0; i < length; ++i) {
            const Square x = sq[start + i];
            int32_t below = 0;
            for (int32_t j = 0; j < start; ++j) below += sq[j] < x;
            const int32_t rank = x - below - (pawnGroup ? 8 : 0);
            if (rank < 0) return false;
            set += Maps.binomial[i + 1][rank];
        }
        pawnGroup = false;
        index += set * s.groupFactor[g];
        start += length;
    }
    return index < s.indexCount;
}

}  // namespace quendrel::tb
