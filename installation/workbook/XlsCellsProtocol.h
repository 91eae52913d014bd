#pragma once
// What the cell reader process (xls-cells) writes to its standard output, little-endian:
// the magic "XLC1", a status byte, then by status:
// - Ok: u16 sheet index, u32 count, then that many cells that are not empty, row by row, each
//   u32 row and u16 column (from the range's first cell), a kind byte and its value: Whole i32;
//   Number f64; Text, Date, DateTime, Time u32 length and that many UTF-8 bytes (dates
//   yyyy-MM-dd, date-times yyyy-MM-dd hh:mm:ss, times hh:mm:ss);
// - OpenFailed, SheetFailed: i32 FreeXL error code;
// - CellFailed: u32 row, u16 column (in the sheet), i32 FreeXL error code;
// - NoHandle, Protected, NoSheets, NoSuchSheet: nothing more.
// Arguments: file, sheet name (UTF-8; empty: the first sheet; exact, else ASCII case ignored),
// first row, first column, last row, last column (0-based, inclusive).

#include <cstdint>

namespace workbook::xlscells {

inline constexpr char Magic[4] = { 'X', 'L', 'C', '1' };

enum Status : std::uint8_t { Ok, OpenFailed, NoHandle, Protected, NoSheets, NoSuchSheet, SheetFailed, CellFailed };

enum Kind : std::uint8_t { Whole = 1, Number, Text, Date, DateTime, Time, Boolean, Error };

} // namespace workbook::xlscells
