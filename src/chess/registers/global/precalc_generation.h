#pragma once
// Generating precalculated data for the user: the position types named (or every type up to a
// number of men), each after the simpler types it reads, into Precalc/ of the current
// directory. A finished type is left alone unless asked; a stopped one goes on from the last
// level it completed.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TProblem;

// The register text of a type name: "KQK", "KRKP" (White's pieces after the first K, Black's
// after the second) or the text itself ("Q", "Rp"); "" when it is no type of one to five
// pieces besides the kings.
std::string PrecalcTypeOfName(const std::string& name);
// The types reached by one capture or one promotion.
std::vector<std::string> PrecalcSubtypes(const std::string& type);
// The types and everything they read, each after the types it reads.
std::vector<std::string> PrecalcTypesWithDependencies(const std::vector<std::string>& types);
// Every type of three to `men` men, kings included (at most seven), fewer men first.
std::vector<std::string> PrecalcTypesUpTo(int men);

enum class EPrecalcState { Missing, Partial, Finished };
// Finished: the data file or its ".lz4" form is there and no record of completed levels.
EPrecalcState GetPrecalcState(const std::string& type);

struct TPrecalcRequest {
    std::vector<std::string> types;  // register texts
    uint64_t threads = 1;
    bool overwrite = false;  // the named types are generated again even when finished
};

// Generates the request's types and their dependencies, reporting on `out` (progress on one
// line per type). 0 done, 1 failed (the reason written), 2 stopped through the problem's stop
// level (run again to go on).
int GeneratePrecalcTypes(const TPrecalcRequest& request, TProblem& problem, FILE* out);
