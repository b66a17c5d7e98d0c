#include "search/strength.h"

#include <algorithm>
#include <cmath>

#include "core/random.h"

namespace quendrel {

namespace {

// A level is a point on one dial from 0 (the weakest level offered) to 1
// (full strength); the ends of each quantity along the dial:
constexpr double FewestNodes = 6400;
constexpr double MostNodes = 1000000;  // about what full strength spends on a move at 10+0.1
constexpr double WidestSpreadCp = 45;
constexpr double NarrowestSpreadCp = 8;
constexpr double LargestLossCp = 170;
constexpr double SmallestLossCp = 40;
constexpr int32_t CandidateLines = 4;
constexpr int32_t MaxChoices = 256;  // more lines than any position has moves
// The dial point of 1800, from which on a share of the moves, growing
// linearly to all of them at full strength, is played as at full strength.
constexpr double BestLineFrom = 0.61;
// Decides a move's kind from a draw of its own, so that the choice among
// lines (the seed's first draw) is the same as without the blend.
constexpr uint64_t KindDrawSalt = 0x5DEECE66DULL;

// Where each measured rating sits on the dial
// (tools/calibration/calibrate-strength, at 10+0.1); between two rows the
// dial moves linearly with the rating, which the measurements follow
// closely: about 650 points from one end to the other.
struct DialPoint {
    int32_t elo;
    double dial;
};
constexpr DialPoint Dial[] = {
    {MinStrengthElo, 0.0},
    {1500, 0.14},
    {1800, 0.61},
    {MaxStrengthElo, 1.0},
};

double dialAt(int32_t elo) {
    constexpr int32_t rows = sizeof Dial / sizeof Dial[0];
    if (elo <= Dial[0].elo) return Dial[0].dial;
    for (int32_t i = 1; i < rows; ++i) {
        if (elo <= Dial[i].elo) {
            const double t = static_cast<double>(elo - Dial[i - 1].elo) / (Dial[i].elo - Dial[i - 1].elo);
            return Dial[i - 1].dial + t * (Dial[i].dial - Dial[i - 1].dial);
        }
    }
    return Dial[rows - 1].dial;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

StrengthLevel strengthLevel(int32_t elo) {
    StrengthLevel level;
    if (elo >= MaxStrengthElo) return level;
    const double x = dialAt(std::max(elo, MinStrengthElo));
    level.limited = true;
    level.nodes = static_cast<uint64_t>(std::exp(lerp(std::log(FewestNodes), std::log(MostNodes), x)));
    level.lines = CandidateLines;
    level.spread = static_cast<int32_t>(lerp(WidestSpreadCp, NarrowestSpreadCp, x) * ScoreUnitsPerCentipawn);
    level.maxLoss = static_cast<int32_t>(lerp(LargestLossCp, SmallestLossCp, x) * ScoreUnitsPerCentipawn);
    if (x > BestLineFrom) level.bestLinePerMille = static_cast<int32_t>(1000 * (x - BestLineFrom) / (1 - BestLineFrom));
    return level;
}

bool choosesAmongLines(const StrengthLevel& level, uint64_t seed) {
    if (!level.limited) return false;
    RandomState random{seed ^ KindDrawSalt};
    return static_cast<int32_t>(nextRandom(random) % 1000) >= level.bestLinePerMille;
}

int32_t chooseLine(const StrengthLevel& level, const int32_t* scores, int32_t count, uint64_t seed) {
    if (!level.limited || count <= 1 || level.spread <= 0) return 0;
    // Each line's weight falls off exponentially with its loss against the
    // best line; lines losing more than the limit weigh nothing.
    double weights[MaxChoices];
    count = std::min(count, MaxChoices);
    double total = 0;
    for (int32_t k = 0; k < count; ++k) {
        const double loss = static_cast<double>(scores[0]) - scores[k];
        weights[k] = loss <= level.maxLoss ? std::exp(-loss / level.spread) : 0.0;
        total += weights[k];
    }
    RandomState random{seed};
    double pick = randomUnit(random) * total;
    for (int32_t k = 0; k < count; ++k) {
        if (pick < weights[k]) return k;
        pick -= weights[k];
    }
    return 0;
}

}  // namespace quendrel
