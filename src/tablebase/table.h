#pragma once
// One table file, parsed: its streams and what their indices mean. A WDL
// file (.rtbw) holds win/draw/loss for both sides to move (one stream per
// side, a single one when both sides have the same men); a DTZ file
// (.rtbz) holds the distance to the next capture or pawn move for one side
// to move only. Tables with pawns have one stream per file of the leading
// pawn (a to d) and side.

#include <string>

#include "board/position.h"
#include "tablebase/decoder.h"
#include "tablebase/material.h"

namespace quendrel::tb {

enum class TableKind : uint8_t { Wdl, Dtz };

struct TableLayout {
    TableKind kind = TableKind::Wdl;
    Material material;
    bool pawns = false;
    bool uniqueTriple = false;  // without pawns: three unique men lead
    bool otherPawns = false;    // both sides have pawns
    int32_t sides = 1;
    int32_t files = 1;
    Stream stream[2][4];
    const uint8_t* map = nullptr;  // DTZ value maps
    const uint8_t* mapEnd = nullptr;
};

// Parses a whole mapped file. On failure says why in `error`: a wrong
// magic number, a header that does not fit the table's men, or a file
// shorter than its header says (a truncated download).
bool parseTable(const uint8_t* data, uint64_t size, TableKind kind, const Material& material, TableLayout& layout,
                std::string& error);

// How a position meets a table: whether its colours are swapped to match
// the table's (the table's white is the position's black), and which side
// is to move in the table's colours.
struct Orientation {
    bool swapColours;
    Colour sideToMove;
};

// The stream for the position and its index there. False when the
// position cannot be encoded. The position's material must be the table's,
// in the given orientation.
bool locate(const TableLayout& t, const Position& pos, Orientation o, const Stream*& stream, uint64_t& index);

}  // namespace quendrel::tb
