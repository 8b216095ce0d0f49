#pragma once
// TProblems: the problems of the open problem file by number, with the file's name.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

class TProblem;

class TProblems {
public:
    std::map<int, TProblem*> m_mapProblems;  // owned; an entry may hold null
    std::wstring m_wstrFileName;

    TProblems() = default;
    ~TProblems();
    TProblems(const TProblems&) = delete;
    TProblems& operator=(const TProblems&) = delete;

    void SetFilename(const wchar_t* name) { m_wstrFileName = name; }
    // Destroys every problem and empties the map.
    void Clear();
    // Empty when no other problem has the position of the given one, else that problem's
    // number, stipulation and description.
    std::wstring IsProblemUnique(int id) const;
    int DoesPositionExist(const unsigned char* squares) const;
    void UpdateMemSettings();
    TProblem* FindByFEN(const char* fen) const;
    std::unordered_map<std::string, const TProblem*> GetProblemsByFEN() const;
};

// The program's collection and its spin lock.
extern TProblems problemsToSolve;
extern std::atomic<bool> g_csProblemsToSolve;
