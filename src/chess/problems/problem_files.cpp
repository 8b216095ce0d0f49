// Whole problem files: reading them into the collection, writing the collection back, and
// creating the one-problem file that a new collection starts from.
#include "chess/problems/problem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include "chess/board/core/chess_exception.h"
#include "chess/board/notation/letters.h"
#include "chess/problems/problem_services.h"
#include "chess/problems/problems.h"
#include "chess/search/threads/thread_info.h"
#include "chess/util/files.h"

namespace {

std::string PathOf(const std::wstring& name) { return problem_text::ToUtf8(name); }

bool Exists(const std::wstring& name)
{
    struct stat st;
    return ::stat(PathOf(name).c_str(), &st) == 0;
}

// Writes the text to a new file beside the target and renames it over the target, so that the
// target holds either its old or its whole new content. With a backup the old content stays
// under the name + ".BAK" (an older backup is replaced). Throws a wide text on failure; the
// target and the backup are then as they were.
// The file written has the mode of a file that "w" creates, 0666 less the umask, as it has where
// the old file is moved aside to the backup and the name made anew. With keepMode an existing
// target keeps its mode: there the file is meant to be rewritten in place, and "w" truncating
// an existing file leaves its mode as it was.
void WriteFileSafely(const std::wstring& name, const std::string& content, bool makeBackup,
                     bool keepMode)
{
    // A symbolic link keeps pointing at the user's file: the file it names is replaced.
    std::string path = PathOf(name);
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        std::filesystem::path target = std::filesystem::canonical(path, ec);
        if (!ec) path = target.string();
    }
    std::string tmp;
    const int fd = CreateFileBeside(path, tmp);
    if (fd < 0) throw L"Error opening file: " + name;
    struct stat st;
    bool ok = !keepMode || ::stat(path.c_str(), &st) != 0 || ::fchmod(fd, st.st_mode & 07777) == 0;
    for (size_t done = 0; ok && done < content.size();) {
        ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && makeBackup && ::access(path.c_str(), F_OK) == 0) {
        const std::string bak = path + ".BAK";
        ::unlink(bak.c_str());
        ok = ::link(path.c_str(), bak.c_str()) == 0 || ::rename(path.c_str(), bak.c_str()) == 0;
    }
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        throw L"Error writing file: " + name;
    }
}

bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A message of the parser as wide text: its file texts are UTF-8 or, failing that, single bytes.
std::wstring WideMessage(const std::string& message)
{
    try {
        return problem_text::FromUtf8(message);
    } catch (const std::range_error&) {
        return problem_text::FromLatin1(message);
    }
}

// The text of the exception being handled (called inside a catch block).
std::wstring CurrentErrorText()
{
    try {
        throw;
    } catch (const std::string& message) {
        return WideMessage(message);
    } catch (const std::wstring& message) {
        return message;
    } catch (const std::bad_alloc&) {
        return L"Cannot allocate memory";
    } catch (const ChessException& e) {
        return WideMessage(e.m_sMessage);
    } catch (const std::exception& e) {
        return WideMessage(e.what());
    } catch (...) {
        return L"Unknown error";
    }
}

// Whether only blanks and comments remain; a text the lexer refuses still holds something.
bool AtEndOfProblems(char* cursor)
{
    try {
        return TProblem::IsEOF(cursor);
    } catch (...) {
        return false;
    }
}

// Where a problem may begin after a place that could not be read: a digit that opens a line
// or follows a closing bracket with only spaces between. Null when there is none.
char* NextProblemStart(char* from)
{
    if (!*from) return nullptr;  // already at the end of the text
    for (char* p = from + 1; *p; ++p) {
        if (*p < '0' || *p > '9') continue;
        const char* q = p;
        while (q > from && (q[-1] == ' ' || q[-1] == '\t')) --q;
        if (q > from && (q[-1] == '\n' || q[-1] == '}')) return p;
    }
    return nullptr;
}

// One read of a file: parses problems, enters them into the collection and keeps what it
// cannot read.
struct TReadState {
    TProblems& m_problems;
    std::atomic<bool>& m_lock;
    TChessboard* m_pPlaceholder;
    bool m_bUtf8;
    std::wstring m_sSuffix;  // "\nwhen loading file " and the name
    std::map<int, std::set<std::string>> m_defaults;
    int m_nLastId = INT_MIN;

    // The problem at the cursor, which moves behind it; null and the error when it cannot be read.
    TProblem* Parse(char*& cursor, std::wstring& error)
    {
        TProblem* problem = nullptr;
        try {
            if (m_pPlaceholder) std::memset(m_pPlaceholder->m_arBoard, 0, 64);
            problem = new TProblem(m_pPlaceholder);
            char* behind = problem->FromBuffer(cursor, m_bUtf8, m_defaults);
            if (m_pPlaceholder) {
                problem->SavePositionForLazyBoardCreation();
                // The nodes of a Moves section stand in the placeholder's node stack, which the
                // next problem's parse overwrites: until the problem gets a board of its own,
                // where its kept moves are made again, its current board is its own board.
                problem->m_pCurrentChessboard = problem->m_pChessboard;
            }
            cursor = behind;
            return problem;
        } catch (...) {
            delete problem;
            error = CurrentErrorText();
            return nullptr;
        }
    }
    void Fail(const std::wstring& error) { m_problems.m_vecReadErrors.push_back(error + m_sSuffix); }
    // Keeps the bytes between the two places, without the blanks around them: a text that could
    // not be read is written back as it was, whatever its encoding.
    void KeepText(const char* from, const char* to)
    {
        while (from < to && IsBlankByte(*from)) ++from;
        while (to > from && IsBlankByte(to[-1])) --to;
        if (from == to) return;
        m_problems.m_vecUnreadTexts.push_back({m_nLastId, std::string(from, to)});
    }
    void Enter(TProblem* problem)
    {
        while (m_lock.exchange(true, std::memory_order_acquire)) {
        }
        bool duplicate = m_problems.m_mapProblems.count(problem->m_nId) != 0;
        problem->m_variants.SetLanguage(static_cast<long>(problem_text::Language()));
        problem->SetLanguageForKeywords(problem_text::Language());
        TProblem*& slot = m_problems.m_mapProblems[problem->m_nId];
        delete slot;
        slot = problem;
        const int id = problem->m_nId;
        m_lock.store(false, std::memory_order_release);
        m_nLastId = id;
        // Printed once the lock is let go: the window's painting spins on that lock, and a write
        // to a full output pipe may block.
        if (TChessboard::bOptionVerbose) std::printf("Problem %d read from file.\n", id);
        if (duplicate)
            ProblemMessageBox(0,
                              L"Problem id " + std::to_wstring(id) +
                                  L" defined more than once - the last definition prevails.",
                              LangWarningCaption(),
                              48);
    }
};

std::string Utf8Line(const std::wstring& text) { return problem_text::ToUtf8(text); }

std::string MoveText(const TMove& move, unsigned char piece, bool capture)
{
    // A move that stays on its square (an answer as written in a file) would be shown as the
    // null move "-", which reads back as no move at all: it keeps its squares.
    if (move.from == move.to && move.from < 64) {
        std::string text = {static_cast<char>('a' + FileOf(move.from)),
                            static_cast<char>('1' + RankOf(move.from)), '-',
                            static_cast<char>('a' + FileOf(move.to)),
                            static_cast<char>('1' + RankOf(move.to))};
        if (move.PromotionType()) text += FigureLetter(move.PromotionType());
        return text;
    }
    char buf[16];
    return move.GetMoveDescription(buf, piece, capture);
}

// Moves the pieces of a move on the squares alone (castling rook, en-passant capture and
// promotion included): enough to name the piece and the capture of the next move.
void ApplyMoveToSquares(unsigned char* b, const TMove& move)
{
    unsigned char piece = b[move.from];
    if (move.from == move.to) return;
    int df = FileOf(move.to) - FileOf(move.from);
    if ((piece & PT_MASK) == PT_PAWN && df != 0 && !b[move.to])
        b[move.to - ((piece & WHITE) ? 8 : -8)] = 0;
    if ((piece & PT_MASK) == PT_KING && (df >= 2 || df <= -2)) {
        int rookFrom = df > 0 ? (move.from | 7) : (move.from & ~7);
        b[df > 0 ? move.to - 1 : move.to + 1] = b[rookFrom];
        b[rookFrom] = 0;
    }
    b[move.to] = move.PromotionType() ? ((piece & 0xC0) | move.PromotionType()) : piece;
    b[move.from] = 0;
}

// The moves from the own board to the current board: played on the board (a shown problem
// without stipulation) or as read from the file. A problem with a stipulation keeps the Moves
// section it was read with too, which a save would otherwise drop.
std::vector<TMove> MovesToWrite(const TProblem& p)
{
    std::vector<TMove> moves;
    if (p.m_nType == PROBLEM_NO_STIPULATION && p.HasOwnBoard()) {
        for (const TChessboard* node = p.m_pCurrentChessboard; node && node != p.m_pChessboard;
             node = node->m_pParent)
            moves.insert(moves.begin(), node->m_lastMove);
        return moves;
    }
    return p.m_vecMovesFromFile;
}

void AppendProblem(std::string& out, const TProblem& p, bool withComments)
{
    char buf[64];
    // Header: number, stipulation and options.
    out += "\n";
    // After a Moves section the plies are 255 (the moves use the stack): the header's own copy
    // is written, since (255 + 1) / 2 would turn a "#3" into a mate in 128 when read back.
    uint16_t plies = p.m_nHalfMoves;
    if (plies == 255 && !p.m_vecMovesFromFile.empty()) plies = p.m_nOrigHalfMoves;
    if (p.m_nType == PROBLEM_MATE) std::snprintf(buf, sizeof buf, "%d #%d", p.m_nId, (plies + 1) / 2);
    else if (p.m_nType == PROBLEM_SELFMATE) std::snprintf(buf, sizeof buf, "%d s#%d", p.m_nId, plies / 2);
    else if (p.m_nType == PROBLEM_NO_STIPULATION) std::snprintf(buf, sizeof buf, "%d ", p.m_nId);
    else buf[0] = 0;
    out += buf;
    const uint32_t o = p.m_nOptions;
    auto opt = [&](uint32_t bit, const char* text) {
        if (o & bit) out += text;
    };
    auto depth = [&] {
        if (p.m_nGuiCheckDepth >= 2) out += " " + std::to_string(p.m_nGuiCheckDepth);
    };
    opt(PO_NOMIRROR, " NoMirror");
    opt(PO_MIRRORONLY, " MirrorOnly");
    opt(PO_ALLSOLUTIONS, " AllSolutions");
    opt(PO_STOPONDUAL, " StopOnDual");
    opt(PO_STOPON3SOL, " StopOn3Sol");
    opt(PO_STOPON4SOL, " StopOn4Sol");
    opt(PO_USEMAINVARIANTASSORTINDICATIONS, " UseMainVariantAsSortIndications");
    opt(PO_USEVARIANTSASSORTINDICATIONS, " UseVariantsAsSortIndications");
    if (o & PO_GUICHECK) out += " GUICHECK", depth();
    if (o & PO_GUICHECKBESTDEFENCE) out += " GUICHECKBESTDEFENCE", depth();
    // The multithreading levels ride on THREADS as n^m; 255 stands for an unset thread count,
    // as the reader keeps the low eight bits of the number.
    if (p.m_nOptThreads >= 0 || p.m_nOptMultithreadingLevels >= 0) {
        out += " THREADS " + std::to_string(p.m_nOptThreads >= 0 ? int{p.m_nOptThreads} : 255);
        if (p.m_nOptMultithreadingLevels >= 0)
            out += "^" + std::to_string(p.m_nOptMultithreadingLevels);
    }
    opt(PO_SAFEMODE, " SAFEMODE");
    opt(PO_REQUIRESSYZYGY, " RequiresSyzygy");
    opt(PO_ALLSOLUTIONSREQUIRESSYZYGY, " AllSolutionsRequiresSyzygy");
    opt(PO_USEPREDEFINEDSETTINGS, " UsePredefinedSettings");
    opt(PO_HYBRIDBRUTEFORCE, " HybridBruteForce");
    opt(PO_BRUTEFORCE, " BruteForce");
    for (const auto& r : p.m_setRequires) out += " Requires " + r;
    // Options that only files edited by hand set; written so that a save keeps them.
    opt(PO_NOGLOBREG, " NOGLOBREG");
    opt(PO_DONTRELAXHEURISTICS, " DONTRELAXHEURISTICS");
    opt(PO_DONTRUNPASSTWO, " DONTRUNPASSTWO");
    if (p.m_bStopRelaxHeuristicsOnFirstSolution) out += " STOPRELAXHEURISTICSONFIRSTSOLUTION";
    if (p.m_shOptSchedulerLevels >= 0)
        out += " SCHEDULERLEVELS " + std::to_string(p.m_shOptSchedulerLevels);
    if (p.m_nOptLichessLevels >= 0)
        out += " LICHESSLEVELS " + std::to_string(p.m_nOptLichessLevels);
    if (p.m_nOptGlobRegMB >= 0) out += " GLOBREGMB " + std::to_string(p.m_nOptGlobRegMB);
    for (const auto& r : p.m_setAllSolutionsRequires) out += " ALLSOLUTIONSREQUIRES " + r;
    for (const auto& [bit, text] : p.m_mapHardcodedHeuristics) {
        // A heuristic without a name that is a word (none, or one holding '/') cannot be read.
        const std::string name = TChessboard::SingleHeuristicToString(bit, nullptr);
        if (name.empty() || name == "..." || name.find('/') != std::string::npos) continue;
        out += " " + name + (text == "OFF" ? std::string(" OFF") : " (" + text + ")");
    }
    if (!p.m_variantLookForBestDefencesAfter.m_vecMoves.empty() ||
        !p.m_expectedBestDefences.empty()) {
        // The reader takes the text up to the first ')' and cuts it at ';': comments holding
        // either are left out.
        std::string line = Utf8Line(p.m_variantLookForBestDefencesAfter.ToString(
            true, -1, 0, nullptr, nullptr, nullptr, false));
        if (line.find_first_of(");") != std::string::npos)
            line = Utf8Line(p.m_variantLookForBestDefencesAfter.ToString(false, -1, 0, nullptr,
                                                                         nullptr, nullptr, false));
        out += " LOOKFORBESTDEFENCESAFTER (" + line + ";";
        // Plain squares, as the reader takes them (a castling too: it is read for White).
        for (const TMove& m : p.m_expectedBestDefences) out += " " + MoveText(m, PT_PAWN, false);
        out += ")";
    }
    out += "\n";
    // Tags, variants, sort indications and the pinned register.
    if (!p.m_setKeywords.empty()) {
        out += "//#TAGS\n";
        for (const auto& tag : p.m_setKeywords) out += "//#" + Utf8Line(TProblem::SanitizeTag(tag)) + "\n";
    }
    if (!p.m_variants.empty()) {
        out += "//!VARIANTS\n";
        for (const auto& [name, v] : p.m_variants) {
            TVariant safe(v.m_wstrName);
            safe.m_vecMoves = v.m_vecMoves;
            for (auto& m : safe.m_vecMoves) m.SetComment(m.m_wstrComment);
            out += "//!" + Utf8Line(safe.ToString(withComments, 1, 0, nullptr, nullptr, nullptr, false)) + "\n";
        }
        out += "//!ENDVARIANTS\n";
    }
    if (!p.m_sortIndications.empty())
        out += "//@SortIndications: " + p.m_sortIndications.ToString() + "\n";
    if (!p.m_wstrPinnedTmpReg.empty())
        out += "//@tmpreg=" + std::to_string(p.m_nPinnedTmpRegSize) + "," +
               Utf8Line(TProblem::SanitizeTag(p.m_wstrPinnedTmpReg)) + "\n";
    // Body: description, position, the moves played from it, and the answer. The moves come
    // before the answer, the order in which the body's sections are read, so that a file written
    // here reads back by the layout of the format (the reader takes them after an answer too,
    // where files of earlier versions hold them).
    out += "{\n";
    if (!p.m_wstrDescription.empty())
        out += "\tDescription: " + Utf8Line(TProblem::SanitizeDescription(p.m_wstrDescription)) + "\n";
    const TChessboard* own = p.GetChessboard();
    out += "\tFEN: " + problem_board::GetPlacement(own->m_arBoard) + "\n";
    std::vector<TMove> moves = MovesToWrite(p);
    if (!moves.empty()) {
        out += "   Moves:    ";
        unsigned char squares[64];
        std::memcpy(squares, own->m_arBoard, 64);
        for (const TMove& m : moves) {
            unsigned char piece = squares[m.from];
            bool capture = (squares[m.to] && m.from != m.to) ||
                           ((piece & PT_MASK) == PT_PAWN && FileOf(m.from) != FileOf(m.to));
            out += " " + MoveText(m, piece, capture);
            ApplyMoveToSquares(squares, m);
        }
        out += "\n";
    }
    auto moveList = [&](const char* label, const std::vector<TMove>& list) {
        out += label;
        for (size_t i = 0; i < list.size(); ++i) {
            const TMove& m = list[i];
            if (i) out += ",";
            unsigned char piece = m.from < 64 ? own->m_arBoard[m.from] : 0;
            bool capture = m.to < 64 && own->m_arBoard[m.to];
            out += " " + MoveText(m, piece, capture);
        }
        out += "\n";
    };
    if (o & PO_HASANSWER) moveList("\tAnswer: ", p.m_answer);
    // The expected order is written too, so that a save keeps what the file held. The long
    // label, as a Moves section would take "SWM" for one more move.
    if (o & PO_EXPECTEDSORTWHITEMOVES)
        moveList(o & PO_EXPECTEDSORTWHITEMOVESONLY ? "\tExpectedSortWhiteMovesOnly: "
                                                   : "\tExpectedSortWhiteMoves: ",
                 p.m_expectedSortWhiteMoves);
    out += "}\n";
}

}  // namespace

void TProblem::AdjustFileNameInCommentCompatibilityMode(std::wstring& fileName,
                                                        bool compatibilityFile)
{
    bool endsInX = !fileName.empty() && fileName.back() == L'x';
    if (compatibilityFile && !endsInX) fileName += L'x';
    if (!compatibilityFile && endsInX) fileName.pop_back();
}

void TProblem::ReadProblems(const std::wstring& fileName, TProblems& problems,
                            std::atomic<bool>& lock, bool createIfMissing, bool recordFileName)
{
    // Open the file (the compatibility file in comment-compatibility mode).
    std::wstring name = fileName;
    if (g_bCommentCompatibilityMode) AdjustFileNameInCommentCompatibilityMode(name, true);
    FILE* f = std::fopen(PathOf(name).c_str(), "rb");
    if (!f && createIfMissing && !Exists(name)) {
        // The name given: the creation makes the pair's names from it as this read does, and
        // replaces neither file of the pair when one exists (a plain file beside a missing
        // compatibility file stays, and the read then fails on the missing one).
        CreateEmptyProblemFile(fileName, 0, 0);
        f = std::fopen(PathOf(name).c_str(), "rb");
    }
    if (!f) throw L"Error opening file: " + name;

    // The whole text, with CR LF line ends turned into LF. The readers below stop at a zero
    // byte as the end of the text: one inside the file (a damaged line) is read as a blank, so
    // that the problems behind it are read too and a save does not drop them.
    std::string text;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
    bool readError = std::ferror(f);
    std::fclose(f);
    if (readError) throw "Error reading file.\nwhen loading file " + PathOf(name);
    std::string buffer;
    buffer.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            buffer += text[i] == '\0' ? ' ' : text[i];
    text.clear();
    text.shrink_to_fit();
    if (recordFileName) problems.SetFilename(fileName.c_str());
    problems.m_wstrReadFileName = fileName;

    // The encoding marker.
    char* cursor = buffer.data();
    char* const end = cursor + buffer.size();
    char* p = cursor;
    while (*p == ' ' || *p == '\t') ++p;
    bool utf8 = std::strncmp(p, "UTF-8", 5) == 0;
    if (utf8) cursor = p + 5;

    // The shared placeholder board of problems that are not shown.
    if (!g_pChessboardForLazyBoardCreation) {
        try {
            TChessboard* board = new TChessboard;
            problem_board::InitNode(*board);
            board->m_pStack = MakeChessboardStack(board).release();
            board->m_pStack->m_threadInfo.m_pThreadRootBoard = board;
            g_pChessboardForLazyBoardCreation = board;
        } catch (const std::bad_alloc&) {
        }
    }
    TReadState state{problems, lock, g_pChessboardForLazyBoardCreation, utf8,
                     L"\nwhen loading file " + name, {}, INT_MIN};

    // Default clauses; a faulty one is reported and kept as text.
    for (;;) {
        char* before = cursor;
        try {
            if (!ReadDefault(cursor, state.m_defaults)) break;
        } catch (...) {
            if (cursor <= before) break;  // not a clause: the problems' loop reports it
            state.Fail(CurrentErrorText());
            state.KeepText(before, cursor);
        }
    }
    // The problems. One that cannot be read is reported and kept as text up to the next
    // place where a problem can be read, so that the rest of the file is not lost.
    bool first = true;
    while (first || !AtEndOfProblems(cursor)) {
        first = false;
        char* start = cursor;
        std::wstring error;
        if (TProblem* problem = state.Parse(cursor, error)) {
            state.Enter(problem);
            continue;
        }
        // A text refused before its number was read is placed by the problem read before it.
        if (error.rfind(L"Error parsing problem ", 0) != 0)
            error = (state.m_nLastId == INT_MIN ? std::wstring(L"Error before the first problem: ")
                                                : L"Error after problem " + std::to_wstring(state.m_nLastId) + L": ") +
                    error;
        state.Fail(error);
        while (start < end && IsBlankByte(*start)) ++start;
        char* next = start;
        TProblem* resumed = nullptr;
        while (!resumed && (next = NextProblemStart(next)) != nullptr) {
            cursor = next;
            resumed = state.Parse(cursor, error);
        }
        state.KeepText(start, next ? next : end);
        if (!resumed) break;
        state.Enter(resumed);
    }
    g_pProblemsToSolve = &problems;
    ++g_idxOpenedFile;
}

void TProblem::SaveProblems(const std::wstring& fileName, const TProblems& problems,
                            bool makeBackup)
{
    const bool pair = g_bCommentCompatibilityMode;
    for (int pass = 0; pass < (pair ? 2 : 1); ++pass) {
        std::wstring name = fileName;
        if (pair) AdjustFileNameInCommentCompatibilityMode(name, pass == 0);
        std::string out = "UTF-8\n\n";
        // The texts of problems that could not be read stand behind the problem read before
        // them, or where its number would stand when it is gone.
        std::vector<const TUnreadProblemText*> unread;
        for (const TUnreadProblemText& t : problems.m_vecUnreadTexts) unread.push_back(&t);
        std::stable_sort(unread.begin(), unread.end(),
                         [](auto* a, auto* b) { return a->m_nAfterId < b->m_nAfterId; });
        auto next = unread.begin();
        auto writeUnreadUpTo = [&](int64_t id) {
            for (; next != unread.end() && (*next)->m_nAfterId <= id; ++next)
                out += "\n" + (*next)->m_strText + "\n";
        };
        for (const auto& [id, problem] : problems.m_mapProblems) {
            writeUnreadUpTo(int64_t{id} - 1);
            if (problem && id != RESERVED_PROBLEM_ID) AppendProblem(out, *problem, !pair || pass == 0);
            writeUnreadUpTo(id);
        }
        writeUnreadUpTo(INT64_MAX);
        // A file read with errors may have lost problems before this program saw it: the
        // backup then keeps what it holds (the last good file) and only a missing one is made.
        const bool backup = makeBackup && !(problems.WasReadWithErrors() && Exists(name + L".BAK"));
        // A save that asks for a backup makes the file anew, the old one going to the backup,
        // also where the backup kept is an older one; a save without a backup rewrites it.
        WriteFileSafely(name, out, backup, !makeBackup);
    }
}

bool TProblem::CreateEmptyProblemFile(const std::wstring& fileName, unsigned long ownerWindow,
                                      unsigned char questionMode)
{
    // The files to write: in comment-compatibility mode the pair, the compatibility file first.
    const bool pair = g_bCommentCompatibilityMode;
    std::vector<std::wstring> names;
    for (int pass = 0; pass < (pair ? 2 : 1); ++pass) {
        names.push_back(fileName);
        if (pair) AdjustFileNameInCommentCompatibilityMode(names.back(), pass == 0);
    }
    // Each of them that exists counts, even when it cannot be read, so that no file is replaced
    // unasked: the question names the first one found.
    const auto existing = std::find_if(names.begin(), names.end(), [](const std::wstring& n) { return Exists(n); });
    if (existing != names.end()) {
        if (questionMode == 0) return false;
        if (questionMode == 1) {
            const std::wstring& shown = *existing;
            std::wstring text = problem_text::ByLanguage<std::wstring>(
                L"Plik " + shown + L" już istnieje.\nCzy chcesz go zastąpić nowym plikiem?",
                L"File " + shown + L" already exists.\nDo you want to replace it with a new file?",
                L"Файл " + shown + L" вже існує.\nЗамінити його на новий файл?");
            std::wstring caption = LangQuestionCaption();
            if (ProblemMessageBox(ownerWindow, text, caption, 36) == 7) return false;
        }
    }
    const std::wstring description = problem_text::ByLanguage<std::wstring>(
        L"Desc: Kliknij, aby zmienić opis problemu", L"Desc: Click here to change problem description",
        L"Desc: Натисніть тут, щоб змінити опис проблеми");
    const std::string content = "UTF-8\n1 #2\n{\n\t" + problem_text::ToUtf8(description) +
                                "\n\tWhite: Ke1\n\tBlack: Ke8\n}\n";
    bool all = true;
    for (const std::wstring& name : names) {
        try {
            WriteFileSafely(name, content, false, true);
        } catch (const std::wstring&) {
            all = false;
        }
    }
    return all;
}

std::wstring TProblem::GetProblemTypeDescription() const
{
    switch (m_nType) {
    case PROBLEM_MATE: return L"#" + std::to_wstring((m_nHalfMoves + 1) / 2);
    case PROBLEM_SELFMATE: return L"s#" + std::to_wstring(m_nHalfMoves / 2);
    case PROBLEM_NO_STIPULATION: return L"";
    }
    throw std::string("Only mate problems (type=1) supported currently.");
}

std::string TProblem::ToString(int value) { return std::to_string(value); }

int GetFENCodeFromBoard(char* buffer, const unsigned char* squares)
{
    std::string placement = problem_board::GetPlacement(squares);
    std::memcpy(buffer, placement.c_str(), placement.size() + 1);
    return static_cast<int>(placement.size());
}
