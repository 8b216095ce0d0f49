// The deep problems of the benchmarks: bench/deep-problems.tsv, White to move and mate in n
// with every key (from and to squares, promotion letter). The environment's
// TARNWICK_DEEP_PROBLEMS names another list of the same columns; otherwise the list beside
// this file is read (its path is given by the build).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chess/board/core/move.h"

#ifndef TARNWICK_DEEP_PROBLEMS_FILE
#define TARNWICK_DEEP_PROBLEMS_FILE "bench/deep-problems.tsv"
#endif

namespace bench_support {

struct TDeepProblem {
    std::string id;
    int moves = 0;
    std::string fen;
    std::set<std::string> keys;  // "e2d4", "c7c8q"
    double peerSeconds = 0;      // the other solver's time, for scale only
};

// The list's rows: id, n, men, fen, keys (";"-separated), the other solver's seconds. Comment
// lines start with '#'; the header line starts with "id". A list that cannot be read is said
// on the standard error stream and gives no problems.
inline std::vector<TDeepProblem> LoadDeepProblems()
{
    const char* given = std::getenv("TARNWICK_DEEP_PROBLEMS");
    const std::string path = given && *given ? given : TARNWICK_DEEP_PROBLEMS_FILE;
    std::ifstream in(path);
    if (!in) std::fprintf(stderr, "The deep problems cannot be read: %s\n", path.c_str());
    std::vector<TDeepProblem> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0) continue;
        std::vector<std::string> cells;
        std::stringstream row(line);
        for (std::string cell; std::getline(row, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 5) continue;
        TDeepProblem p;
        p.id = cells[0];
        p.moves = std::atoi(cells[1].c_str());
        p.fen = cells[3];
        std::stringstream keys(cells[4]);
        for (std::string key; std::getline(keys, key, ';');) p.keys.insert(key);
        if (cells.size() > 5) p.peerSeconds = std::atof(cells[5].c_str());
        out.push_back(p);
    }
    return out;
}

inline const std::vector<TDeepProblem>& DeepProblems()
{
    static const std::vector<TDeepProblem> problems = LoadDeepProblems();
    return problems;
}

// A key move as the list writes it: from and to squares with the promotion letter ("e7e8q").
inline std::string KeyText(const TMove& move)
{
    static const char kPromotion[32] = {0, 0, 0, 0, 'b', 0, 0, 0, 'r', 0, 0, 0, 'q', 0, 0, 0, 'n'};
    std::string text{char('a' + (move.from & 7)), char('1' + (move.from >> 3)), char('a' + (move.to & 7)),
                     char('1' + (move.to >> 3))};
    if (const char letter = kPromotion[move.PromotionType() & 31]) text += letter;
    return text;
}

}  // namespace bench_support
