#include "search/wdl.h"

#include <algorithm>
#include <cmath>

#include "core/bits.h"

namespace quendrel {

namespace {

// The fit reads material in the range the games covered.
constexpr int32_t FewestMaterial = 10;
constexpr int32_t MostMaterial = 78;
constexpr double MaterialScale = 58.0;

// Midpoint a and width b of the win curve, in centipawns, as cubics in
// material / 58: win = 1 / (1 + exp((a - cp) / b)), loss the same for -cp.
constexpr double MidpointCoefficients[] = {-435.041, 1271.238, -1227.500, 480.294};
constexpr double WidthCoefficients[] = {-108.836, 331.951, -293.535, 159.262};

double cubic(const double* c, double m) { return ((c[0] * m + c[1]) * m + c[2]) * m + c[3]; }

}  // namespace

int32_t materialCount(const Position& pos) {
    return popCount(pos.byType[Pawn]) + 3 * popCount(pos.byType[Knight]) + 3 * popCount(pos.byType[Bishop]) +
           5 * popCount(pos.byType[Rook]) + 9 * popCount(pos.byType[Queen]);
}

WinDrawLoss winDrawLoss(int32_t score, int32_t material) {
    if (score > MateThreshold) return {1000, 0, 0};
    if (score < -MateThreshold) return {0, 0, 1000};
    const double m = std::clamp(material, FewestMaterial, MostMaterial) / MaterialScale;
    const double a = cubic(MidpointCoefficients, m);
    const double b = std::max(cubic(WidthCoefficients, m), 1.0);
    const double cp = static_cast<double>(score) / ScoreUnitsPerCentipawn;
    const double win = 1.0 / (1.0 + std::exp((a - cp) / b));
    const double loss = 1.0 / (1.0 + std::exp((a + cp) / b));
    WinDrawLoss odds;
    odds.win = static_cast<int32_t>(std::lround(1000 * win));
    odds.loss = static_cast<int32_t>(std::lround(1000 * loss));
    odds.draw = 1000 - odds.win - odds.loss;
    if (odds.draw < 0) {  // both tails rounded up past a draw of nothing
        (odds.win > odds.loss ? odds.win : odds.loss) += odds.draw;
        odds.draw = 0;
    }
    return odds;
}

}  // namespace quendrel
