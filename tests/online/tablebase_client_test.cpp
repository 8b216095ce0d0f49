#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "board/support/placement_board.h"
#include "chess/online/lichess_client.h"
#include "chess/online/online_settings.h"
#include "chess/util/gui_service.h"
#include "chess/util/options.h"
#include "online/support/local_https_server.h"
#include "search/support/mate_problem.h"
#include "util/support/message_box_backend.h"

namespace fs = std::filesystem;

namespace {

using TDetails = TChessboard::CLiChess::CLiChessPosDetails;
using test_support::SetUpMateProblem;

// A position with five men, White to move.
const char* const kFiveMen = "8/8/8/3k4/8/8/1P6/KQ3r2 w - - 0 1";

// The service's answer for kFiveMen as it writes it: the position is won with mate in 7 plies;
// Qb1-b3+ leads to Black being mated in 6 plies, b2-b4 to a draw.
const char* const kFiveMenAnswer =
    R"({"checkmate":false,"stalemate":false,"dtz":7,"precise_dtz":7,"dtm":7,"category":"win",)"
    R"("moves":[{"uci":"b1b3","san":"Qb3+","dtz":-6,"precise_dtz":-6,"dtm":-6,"category":"loss"},)"
    R"({"uci":"b2b4","san":"b4","dtz":0,"precise_dtz":0,"dtm":null,"category":"draw"}]})";


std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The callback's last report.
std::atomic<int> s_nLastResult{-1};
std::atomic<int> s_nCallbacks{0};
void RecordResult(const char*, char result)
{
    s_nLastResult = result;
    ++s_nCallbacks;
}

// Message boxes answered with s_nAnswer; their texts kept.
int s_nAnswer = IDCANCEL;
std::vector<std::wstring> s_vecBoxes;
int AnswerBox(unsigned long, const std::wstring& text, const std::wstring&, int)
{
    s_vecBoxes.push_back(text);
    return s_nAnswer;
}
const TGuiServiceBackend s_backend = MessageBoxBackend(AnswerBox);

// A problem on kFiveMen with its cache directory, the tablebase pointed at the local server,
// an empty map and message boxes answered on this thread.
class TablebaseLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SetUpMateProblem(m_problem, kFiveMen, 4));
        fs::create_directory("SavedTmpSyzygyData");
        TChessboard::s_liChess.Connect(TLocalHttpsServer::Get().Host().c_str());
        TChessboard::CLiChess::ClearLichessCache();
        g_nOptionLichessLevels = 1;
        g_bOptionWarningOnLichessDataRepetition = false;
        s_nLastResult = -1;
        s_nCallbacks = 0;
        s_vecBoxes.clear();
        InstallGuiServiceBackend(&s_backend);
        g_nGuiThreadId = std::this_thread::get_id();
    }
    void TearDown() override
    {
        TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
        TChessboard::CLiChess::ClearLichessCache();
        g_nOptionLichessLevels = 1;
        InstallGuiServiceBackend(nullptr);
        g_nGuiThreadId = std::thread::id();
    }
    TChessboard& Root() { return *m_problem.GetChessboard(); }
    std::string CacheFile() { return TChessboardId(Root().m_arBoard).GetLichessCacheFileName(); }
    const TLocalHttpsServer& Server() { return TLocalHttpsServer::Get(); }

    TProblem m_problem;
};

// A five-man lookup stores the answer and appends one record to the problem's cache file; the
// same position at another move number, after the map was emptied and the file read back, is
// answered without asking the server.
TEST_F(TablebaseLookup, AnswerIsStoredAppendedAndLaterServedFromTheCacheFile)
{
    const std::string key = TablebaseKey(Root());
    Server().SetAnswer(key, kFiveMenAnswer);
    const int before = Server().RequestCount();

    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_EQ(s_nLastResult, 1);
    EXPECT_EQ(Server().RequestCount(), before + 1);
    EXPECT_EQ(g_bLiChessCallPending.load(), 0);

    // The record: key length, move count, key, result, dtm, dtz, count, 8 bytes a move.
    std::string expected;
    expected += (char)key.size();
    expected += (char)2;
    expected += key;
    expected += std::string("\x01\x07\x00\x07\x02\x00", 6);
    expected += std::string("\x01\x11\x00\x00\xff\xfa\xff\x06", 8);  // b1-b3: loss, dtm -6, dtz 6
    expected += std::string("\x09\x19\x00\x00\x00\x00\x80\x00", 8);  // b2-b4: draw, dtm unknown, dtz 0
    EXPECT_EQ(fs::path(CacheFile()).parent_path().filename(), "SavedTmpSyzygyData");
    EXPECT_EQ(ReadBytes(CacheFile()), expected);

    const auto details = TChessboard::CLiChess::TryGetLichessPosDetails(&Root());
    ASSERT_TRUE(details);
    EXPECT_EQ(details->result, 1);
    EXPECT_EQ(details->dtm, 7);
    ASSERT_EQ(details->moveCount, 2);
    EXPECT_EQ(int16_t{details->moves[0].dtm}, -6);  // a copy: the move record is packed

    // Another move number, the answer coming back from the file.
    TChessboard::CLiChess::ClearLichessCache();
    EXPECT_TRUE(TChessboard::s_liChess.ReadLichessCache(0, &Root(), true));
    Root().m_nTaskPlies = 15;
    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_EQ(s_nLastResult, 2);
    EXPECT_EQ(Server().RequestCount(), before + 1);
    ASSERT_TRUE(TChessboard::CLiChess::TryGetLichessPosDetails(&Root()));
    EXPECT_EQ(ReadBytes(CacheFile()).size(), expected.size());
}

// Lookups that give no usable answer leave the placeholder, write nothing, and are not asked
// again while the map lives; the asynchronous form reports through its callback.
TEST_F(TablebaseLookup, FailedLookupsLeaveThePlaceholderAndAreNotRepeated)
{
    const std::string key = TablebaseKey(Root());
    for (const char* body : {"", R"({"dtz":3,"dtm":3,"moves":[]})", R"({"category":"win","moves":[{"uci":"b1)"}) {
        TChessboard::CLiChess::ClearLichessCache();
        Server().SetAnswer(key, body);
        const int before = Server().RequestCount();
        s_nCallbacks = 0;
        ASSERT_EQ(Root().CheckPositionInLichessDatabase<true>(RecordResult), 1);
        for (int i = 0; i < 500 && s_nCallbacks == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(s_nLastResult, 0) << body;
        EXPECT_EQ(Server().RequestCount(), before + 1);
        const auto placeholder = TChessboard::CLiChess::TryGetLichessPosDetails(&Root());
        ASSERT_TRUE(placeholder);
        EXPECT_EQ(placeholder->moveCount, -1);
        EXPECT_EQ(placeholder->result, -2);
        EXPECT_EQ(placeholder->dtm, -32768);
        EXPECT_EQ(placeholder->dtz, 0);
        EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
        EXPECT_EQ(s_nLastResult, 2);
        EXPECT_EQ(Server().RequestCount(), before + 1);
    }
    EXPECT_FALSE(fs::exists(CacheFile()));

    // A server that cannot be reached answers nothing either.
    TChessboard::CLiChess::ClearLichessCache();
    TChessboard::s_liChess.Connect(test_support::OFFLINE_TABLEBASE_HOST);
    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_EQ(s_nLastResult, 0);
}

// Only 3 to 7 men are looked up, and only while the service is in use; a negative option with
// the problem's own levels takes the slot and gives it back without a query.
TEST_F(TablebaseLookup, EligibilityAndTheSlot)
{
    const int before = Server().RequestCount();
    TProblem eight;
    ASSERT_TRUE(SetUpMateProblem(eight, "8/8/8/3k4/8/2p5/1P1P4/KQ2nr2 w - - 0 1", 4));
    EXPECT_EQ(eight.GetChessboard()->CheckPositionInLichessDatabase<false>(RecordResult), 0);
    TProblem two;
    ASSERT_TRUE(SetUpMateProblem(two, "8/8/8/3k4/8/8/8/K7 w - - 0 1", 4));
    EXPECT_EQ(two.GetChessboard()->CheckPositionInLichessDatabase<false>(RecordResult), 0);
    // A black pawn held by the no-advance mark: neither the position nor its cache file, nor
    // the answer stored under its key, which is that of the same position with a plain pawn.
    TProblem held;
    ASSERT_TRUE(SetUpMateProblem(held, "8/8/8/3k4/8/2p5/1P6/KQ3r2 w - - 0 1", 4));
    const TChessboard plain = *held.GetChessboard();
    *held.GetChessboard() = HoldBlackPawn(*held.GetChessboard(), "c3");
    EXPECT_EQ(held.GetChessboard()->CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_FALSE(TChessboard::s_liChess.ReadLichessCache(0, held.GetChessboard(), true));
    EXPECT_EQ(s_nCallbacks, 0);
    test_support::StoreTablebaseAnswer(&plain, test_support::RookTablebaseAnswer());
    EXPECT_EQ(held.GetChessboard()->GetFENCode(false), plain.GetFENCode(false));
    EXPECT_TRUE(TChessboard::CLiChess::TryGetLichessPosDetails(&plain));
    EXPECT_FALSE(TChessboard::CLiChess::TryGetLichessPosDetails(held.GetChessboard()));
    TChessboard::CLiChess::ClearLichessCache();

    g_nOptionLichessLevels = -1;
    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_EQ(s_nCallbacks, 0);
    m_problem.m_nOptLichessLevels = 2;
    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_EQ(s_nCallbacks, 1);
    EXPECT_EQ(s_nLastResult, 0);
    EXPECT_EQ(g_bLiChessCallPending.load(), 0);
    EXPECT_EQ(Server().RequestCount(), before);

    // A slot that stays taken makes the caller give up after 94 sleeps of 16 ms.
    g_nOptionLichessLevels = 1;
    g_bLiChessCallPending = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1504));
    g_bLiChessCallPending = 0;
}

// A lookup whose callback fails (here it throws, as it would on memory) still gives the slot
// back: the failure goes on to a caller of the form that waits, ends a detached lookup without
// ending the program, and the next lookup takes the slot at once instead of giving up.
void ThrowingCallback(const char*, char result)
{
    s_nLastResult = result;
    ++s_nCallbacks;
    throw std::runtime_error("callback");
}

TEST_F(TablebaseLookup, ACallbackThatThrowsGivesTheSlotBack)
{
    Server().SetAnswer(TablebaseKey(Root()), kFiveMenAnswer);
    EXPECT_THROW(Root().CheckPositionInLichessDatabase<false>(ThrowingCallback), std::runtime_error);
    EXPECT_EQ(s_nLastResult, 1);
    EXPECT_EQ(g_bLiChessCallPending.load(), 0);

    s_nCallbacks = 0;
    ASSERT_EQ(Root().CheckPositionInLichessDatabase<true>(ThrowingCallback), 1);
    for (int i = 0; i < 500 && (s_nCallbacks == 0 || g_bLiChessCallPending.load() != 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(s_nLastResult, 2);
    EXPECT_EQ(g_bLiChessCallPending.load(), 0);

    EXPECT_EQ(Root().CheckPositionInLichessDatabase<false>(RecordResult), 0);
    EXPECT_EQ(s_nLastResult, 2);
}

// A damaged cache file asks the user: Yes deletes it, No sets it aside as ".corrupted", Cancel
// leaves it; the records before the damage stay in the map.
TEST_F(TablebaseLookup, DamagedCacheFileIsSetAsideOnlyAfterTheAnswer)
{
    TDetails good;
    good.result = 0;
    good.dtm = -32768;
    good.dtz = 0;
    good.moveCount = 0;
    const std::string key = TablebaseKey(Root());
    ASSERT_TRUE(TChessboard::CLiChess::WriteToLichessCache(key, good, CacheFile()));
    const std::string valid = ReadBytes(CacheFile());
    std::string notAFen = valid;
    notAFen[2] = 'X';  // the first key's placement
    const struct {
        std::string bytes;
        int answer;
        bool kept, corrupted, firstStored;
    } cases[] = {
        {notAFen, IDNO, false, true, false},
        {notAFen, IDYES, false, false, false},
        {notAFen, IDCANCEL, true, false, false},
        {valid + valid.substr(0, valid.size() - 1), IDNO, false, true, true},  // the second record cut short
        {valid + std::string("\x02\x01", 2), IDNO, false, true, true},           // counts beyond the data
    };
    for (const auto& c : cases) {
        TChessboard::CLiChess::ClearLichessCache();
        fs::remove(CacheFile() + ".corrupted");
        WriteBytes(CacheFile(), c.bytes);
        s_nAnswer = c.answer;
        s_vecBoxes.clear();
        EXPECT_FALSE(TChessboard::s_liChess.ReadLichessCache(0, &Root(), true));
        ASSERT_EQ(s_vecBoxes.size(), 1u);
        EXPECT_EQ(s_vecBoxes[0].rfind(L"Error reading file ./SavedTmpSyzygyData/", 0), 0u);
        EXPECT_EQ(fs::exists(CacheFile()), c.kept);
        EXPECT_EQ(fs::exists(CacheFile() + ".corrupted"), c.corrupted);
        if (c.corrupted) {
            EXPECT_EQ(ReadBytes(CacheFile() + ".corrupted"), c.bytes);
        }
        EXPECT_EQ(TChessboard::CLiChess::TryGetLichessPosDetails(&Root()) != nullptr, c.firstStored);
    }

    // A sound file with a repeated key: the later record stands, a warning only when asked.
    TDetails other = good;
    other.result = 1;
    other.dtm = 5;
    WriteBytes(CacheFile(), valid);
    ASSERT_TRUE(TChessboard::CLiChess::WriteToLichessCache(key, other, CacheFile()));
    const std::string differing = ReadBytes(CacheFile());
    struct {
        std::string bytes;
        bool warn;
        const wchar_t* box;
    } const repeats[] = {
        {differing, false, nullptr},
        {differing, true, L"\n\nEntries differ"},
        {valid + valid, true, L"\n\nBoth entries are the same"},
    };
    for (const auto& r : repeats) {
        TChessboard::CLiChess::ClearLichessCache();
        WriteBytes(CacheFile(), r.bytes);
        g_bOptionWarningOnLichessDataRepetition = r.warn;
        s_vecBoxes.clear();
        EXPECT_TRUE(TChessboard::s_liChess.ReadLichessCache(0, &Root(), true));
        ASSERT_EQ(s_vecBoxes.size(), r.box ? 1u : 0u);
        if (r.box) {
            EXPECT_EQ(s_vecBoxes[0].rfind(L"Duplicate entry " + std::wstring(key.begin(), key.end()), 0), 0u);
            EXPECT_NE(s_vecBoxes[0].find(r.box), std::wstring::npos);
        }
    }
    TChessboard::CLiChess::ClearLichessCache();
    WriteBytes(CacheFile(), differing);
    EXPECT_TRUE(TChessboard::s_liChess.ReadLichessCache(0, &Root(), true));
    EXPECT_EQ(TChessboard::CLiChess::TryGetLichessPosDetails(&Root())->dtm, 5);
}

// The answer's fields as the client reads them.
TEST(TablebaseAnswer, ParserTable)
{
    using P = TChessboard::CLiChess;
    const TDetails five = P::ParseLiChessAnswer(kFiveMenAnswer);
    EXPECT_EQ(five.result, 1);
    EXPECT_EQ(five.dtm, 7);
    EXPECT_EQ(five.dtz, 7);
    ASSERT_EQ(five.moveCount, 2);
    EXPECT_EQ(int16_t{five.moves[1].dtm}, -32768);  // a copy: the move record is packed
    EXPECT_EQ(five.moves[1].result, 0);
    EXPECT_TRUE(P::IsUsableAnswer(five));

    // dtz: at most 254, negative values as their size.
    EXPECT_EQ(P::ParseLiChessAnswer(R"({"wdl":2,"dtz":300,"dtm":5,"moves":[]})").dtz, 254);
    EXPECT_EQ(P::ParseLiChessAnswer(R"({"wdl":-2,"dtz":-12,"dtm":-4,"moves":[]})").dtz, 12);
    EXPECT_EQ(P::ParseLiChessAnswer(R"({"wdl":-2,"dtz":-300,"dtm":-4,"moves":[]})").dtz, 255);
    const TDetails wdl = P::ParseLiChessAnswer(R"({"wdl":-2,"dtz":null,"dtm":-4,"moves":[]})");
    EXPECT_EQ(wdl.result, -1);
    EXPECT_EQ(wdl.dtz, 255);
    EXPECT_EQ(wdl.moveCount, 0);

    // Promotions by the fifth character of the move.
    const TDetails promo = P::ParseLiChessAnswer(
        R"({"category":"win","dtm":3,"moves":[{"uci":"e7e8q","dtm":-2,"category":"loss"},)"
        R"({"uci":"e7e8n","dtm":null,"category":"draw"},{"uci":"E7E8","dtm":null,"wdl":0}]})");
    ASSERT_EQ(promo.moveCount, 3);
    EXPECT_EQ(promo.moves[0].promotion, 12);
    EXPECT_EQ(promo.moves[0].from, 52);
    EXPECT_EQ(promo.moves[0].to, 60);
    EXPECT_EQ(promo.moves[1].promotion, 16);
    EXPECT_EQ(promo.moves[2].promotion, 0);

    // Answers that give nothing usable.
    for (const char* text : {
             R"({"category":"win","dtm":3})",                                  // no moves key
             R"({"dtm":3,"moves":[]})",                                         // no result at all
             R"({"category":"win","dtm":3,"moves":[{"uci":"e7e8)",              // four characters, then the end
             R"({"category":"win","dtm":3,"moves":[{"uci":"e7e8x","dtm":1,"wdl":0}]})",  // bad fifth character
             R"({"category":"win","dtm":3,"moves":[{"uci":"i7e8q","dtm":1,"wdl":0}]})",  // no such square
             R"({"category":"win","dtm":3,"moves":[{"uci":"e7e8q","wdl":0}]})",          // a move without dtm
             R"({"category":"win","dtm":3,"moves":[{"uci":"e7e8q","dtm":2}]})",          // a move without a result
             "No internet connection",
         }) {
        const TDetails d = P::ParseLiChessAnswer(text);
        EXPECT_EQ(d.moveCount, -1) << text;
        EXPECT_FALSE(P::IsUsableAnswer(d)) << text;
    }

    // More moves than a position can have are refused, without writing past anything.
    std::string many = R"({"category":"win","dtm":3,"moves":[)";
    for (int i = 0; i < 300; ++i) many += R"({"uci":"a1b2","dtm":1,"wdl":0},)";
    many += "]}";
    EXPECT_EQ(P::ParseLiChessAnswer(many).moveCount, -1);
    std::string most = R"({"category":"win","dtm":3,"moves":[)";
    for (int i = 0; i < 218; ++i) most += R"({"uci":"a1b2","dtm":1,"wdl":0},)";
    EXPECT_EQ(P::ParseLiChessAnswer(most + "]}").moveCount, 218);

    // Moves that cannot be stored: a square repeated, an unknown result with moves.
    TDetails same = five;
    same.moves[0].to = same.moves[0].from;
    EXPECT_FALSE(P::IsUsableAnswer(same));
    TDetails unknown = five;
    unknown.result = -2;
    EXPECT_FALSE(P::IsUsableAnswer(unknown));
}

// Requests go over HTTPS only and trust only a verified peer.
TEST(HttpsFetch, VerifiedHttpsOnly)
{
    const TLocalHttpsServer& server = TLocalHttpsServer::Get();
    HTTPConnect connection(server.Host().c_str());
    EXPECT_NE(connection.GetHTMLPage("__count"), "");
    EXPECT_NE(connection.GetHTMLPage(("https://" + server.Host() + "/__count").c_str()), "");
    EXPECT_EQ(connection.GetHTMLPage("no-such-page"), "");  // 404
    EXPECT_EQ(connection.GetHTMLPage(("http://" + server.Host() + "/__count").c_str()), "");

    // The server's certificate is not trusted by the system's store.
    HTTPConnect::SetTrustedCertificatesFile("");
    EXPECT_EQ(connection.GetHTMLPage("__count"), "");
    HTTPConnect::SetTrustedCertificatesFile(server.CertificateFile());
    EXPECT_NE(connection.GetHTMLPage("__count"), "");
}

}  // namespace
