#pragma once
// Settings of the solution description that TProblem::PrepareSolutionDescription writes (the
// file that frames it: chess/control/solution_description_file.h).

#include <cstdint>

// Size limit of the description in MiB.
extern uint64_t g_nSolutionDetailsMaxMB;
// Short mates known from the registers are written with their mate mark, not developed.
extern bool g_bSolutionDetailsSkipShortMatesFromGlobReg;
extern bool g_bSolutionDetailsSkipShortMatesFromTempReg;
// Every white continuation is written also where 14 or more plies are left.
extern bool g_bSolutionDetailsSearchForAll;
