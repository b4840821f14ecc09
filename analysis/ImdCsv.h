// SPDX-License-Identifier: GPL-3.0-or-later
// An intermodulation measurement as CSV text: `soundlab --measure-imd`
// writes it to its result file, the "互调" window to its export. Pure
// formatting, numbers in the C locale (decimal point) whatever the process'
// locale.
//
// Header `quantity,value`, then the rows, in this order:
//   status       ok or overload (the figures then not trusted)
//   standard     smpte or ccif
//   f1_hz, f2_hz the two tones as played, to 0.001 Hz
//   ratio        f1's amplitude over f2's, 6 significant digits
//   level_dbfs   the level played: the sum's peak as a sine's, AES17
//   f1_dbfs, f2_dbfs  the two tones as measured, AES17, to 0.01 dB
//   imd_percent, imd_db  the intermodulation (Intermodulation.h says how),
//                percent to 6 significant digits, dB to 0.01 dB
//   d2_percent, d2_db, d3_percent, d3_db (and for SMPTE d4_percent, d4_db)
//                the orders alone
//   one row per product, named after it: f2-f1_db, f2+f1_db, f2-2f1_db,
//                f2+2f1_db, f2-3f1_db, f2+3f1_db for SMPTE; f2-f1_db,
//                2f1-f2_db, 2f2-f1_db for CCIF; dB relative to the
//                reference, to 0.01 dB; a product under the floor reads "<N",
//                the floor rounded up to a whole dB
//   floor_db     a product under it says only that it lies below (the
//                noise of its lobe and 3 dB), to 0.01 dB
#pragma once

#include "analysis/Intermodulation.h"

#include <string>

// levelDbfs: the level the two tones were played at.
std::string ImdCsv(const ImdReport& report, const ImdSettings& settings, double levelDbfs);
