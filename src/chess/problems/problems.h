#pragma once
// TProblems: the problems of the open problem file by number, with the file's name.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class TProblem;

// The text of a problem that could not be read, kept so that saving writes it back unchanged.
struct TUnreadProblemText {
    int m_nAfterId;         // the problem read last before it (INT_MIN: before the first)
    std::string m_strText;  // the bytes as read, without the blank lines around them
};

class TProblems {
public:
    std::map<int, TProblem*> m_mapProblems;  // owned; an entry may hold null
    std::wstring m_wstrFileName;
    // What the last read could not take: each error with its problem's number and the file,
    // and the text of each problem it concerns. Saving writes the texts back in their places.
    std::vector<std::wstring> m_vecReadErrors;
    std::vector<TUnreadProblemText> m_vecUnreadTexts;
    std::wstring m_wstrReadFileName;  // the file the last read came from

    TProblems() = default;
    ~TProblems();
    TProblems(const TProblems&) = delete;
    TProblems& operator=(const TProblems&) = delete;

    void SetFilename(const wchar_t* name) { m_wstrFileName = name; }
    // Destroys every problem, empties the map and forgets the errors and texts of the last read.
    void Clear();
    bool WasReadWithErrors() const { return !m_vecReadErrors.empty(); }
    // The message that tells the user what the last read could not take (empty without errors).
    std::wstring ReadErrorsMessage() const;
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
