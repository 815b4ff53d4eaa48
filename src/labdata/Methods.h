#pragma once
// The methods paragraph of a paper, written from the logs: who took part and
// in how many sessions, the trials per cell, each exclusion rule with what it
// removed, the pictures' size and the scale, the presentation path and the
// measured refresh, the program's version, the orders (seeds and run limit)
// and the design (angles and objects). Every number comes from the answer
// rows and the session records read; what they do not hold is said to be
// unknown, never filled in.
#include <string>

#include "labdata/Pooling.h"
#include "labdata/RotationAnalysis.h"

namespace kaze::labdata {

std::string FormatMethods(const Analysis& analysis, const PoolReport& report);

}  // namespace kaze::labdata
