// The special heuristics' word: names of its bits, parameter texts, the description of a node's
// heuristics, and the parameters word that folds every parameter of the heuristics in force.
#include "chess/search/heuristics/special_heuristics.h"

#include <cstdio>
#include <string>

#include "chess/problems/problem.h"
#include "chess/search/heuristics/pass_configuration.h"
#include "chess/search/threads/thread_info.h"

namespace {

// Names of the special heuristics by bit; bits without a name are null.
const char* const s_arHeuristicNames[32] = {
    "SH_AREKINGSNEAR", "SH_SWEEPINGWHITEROOK", "SH_KEEPKINGONTHEEDGE",
    "SH_ONECOLORPLAYPOSSIBLE", "SH_ZUGZWANGTRIANGLES", "SH_DONTLEAVEMAINDIAGONAL",
    "SH_KEEPKINGWITHINEXTEDGE", "SH_DONTLETFIGUREUNBLOCK", nullptr, "SH_FINDFORCEDMATE",
    "SH_DONTRECEDEBLACKKING", "SH_DONTLETPROMOTEDQUEENMOVE", "SH_KEYLINE", "SH_KEYDIAGONAL",
    "SH_SAVEQUEEN/ROOK", "SH_DONTLOSEANYFIGURES", "SH_DONTLETBLACKQUEENCHECKTWICE",
    "SH_USEBLOCKBLACKPAWNSLEVEL", "SH_KEYSQUARE", "SH_ASSERTBLACKKINGSURROUNDED",
    "SH_SINGLEQUEENMATE", "SH_3MOVESTOMATE", "SH_KEYWHITEFIGURE", "SH_CAPTUREKNIGHT",
    "SH_SKIPWORSTWHITEMOVES", "SH_DONTLETPROMOTEDFIGUREMOVE", "SH_KEEPKINGNEARCORNER",
    "SH_SEASNAKE", nullptr, nullptr, "SH_REDUCTIONTOGLOBREGPOS", "SH_ZUGZWANG"};

// Forced-mate levels 2 to 9 as text.
const char* const s_arFFMLevelNames[8] = {"CheckOnly", "#1", "#1+", "#2",
                                          "#2+",       "#3", "#4",  "#5"};

// The record a node without a thread stack reads: the defaults of a new search.
const TThreadInfo& InfoOf(const TChessboard& node)
{
    // Built once on the first call and shared by all callers, so it stays const: a write here
    // would change the defaults for each node that has no stack.
    static const TThreadInfo s_defaults;
    return node.m_pStack ? node.GetThreadInfo() : s_defaults;
}

// Decides which black men the figure numbering in CalcHeuristicsParams counts: queen, rook, bishop
// and knight, pawns on request, the king never.
bool IsCountableBlack(unsigned char code, bool inclPawns)
{
    if (!(code & BLACK)) return false;
    switch (code & PT_MASK) {
        case PT_QUEEN:
        case PT_ROOK:
        case PT_BISHOP:
        case PT_KNIGHT: return true;
        case PT_PAWN: return inclPawns;
        default: return false;
    }
}

// Appends a part, preceded by "," when the text is not empty.
void AddPart(std::string& text, const std::string& part)
{
    // An empty part adds no comma either, so callers can pass the text of an unset square or mode
    // without testing it first.
    if (part.empty()) return;
    if (!text.empty()) text += ',';
    text += part;
}

// The low three bits are the file and the next three the rank: 28 gives file 4, rank 3, so "E4".
// Values above 63, such as a "no square" mark of 255, give an empty text.
std::string SquareText(unsigned int square)
{
    if (square > 63) return {};
    return {(char)('A' + (square & 7)), (char)('1' + (square >> 3))};
}

std::string Decimal(int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so nothing is
    // cut.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", value);
    return buf;
}

// The relaxation parts of the extended-edge text (captures, advanced pawn, deferred check).
void AddEdgeRelaxationParts(std::string& text, const TThreadInfo& info)
{
    // The "f" marks that pawns are not counted: a value of 2 reads "C2" with pawns and "C2f"
    // without.
    if (info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES])
        AddPart(text, "C" + Decimal(info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES]) +
                          (info.m_arEdgeParams[RELAX_EDGE_COUNT_PAWNS] ? "" : "f"));
    if (info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN]) AddPart(text, "A");
    // M depends on D: it is printed even when it is 0, but left out whenever D is 0.
    if (info.m_shEdgeD) {
        AddPart(text, "D" + Decimal(info.m_shEdgeD));
        AddPart(text, "M" + Decimal(info.m_shEdgeM));
    }
}

}  // namespace

// Splits the word into single-bit values. The set iterates in ascending order, which gives
// GetHeuristicsDesc its fixed order of names.
void GetSingleHeuristics(uint32_t word, std::set<uint32_t>& out)
{
    out.clear();
    for (int i = 0; i < 32; ++i)
        if (word & (1u << i)) out.insert(1u << i);
}

const char* TChessboard::SingleHeuristicToString(uint32_t bit, const TChessboard*)
{
    // bit & (bit - 1) clears the lowest set bit, so anything left means several bits: 12 & 11 = 8.
    // The zero test must also come before __builtin_ctz, whose result is undefined for 0.
    if (bit == 0 || (bit & (bit - 1))) return "...";
    const char* name = s_arHeuristicNames[__builtin_ctz(bit)];
    return name ? name : "...";
}

// Gives the parameters without brackets, or an empty text when there is nothing to show. It does
// not check that the bit is set in the board's word, so the caller chooses which bits to ask for.
std::string TChessboard::HeuristicParametersToString(uint32_t bit, const TChessboard* board)
{
    if (!board) return {};
    const TThreadInfo& info = InfoOf(*board);
    std::string text;
    switch (bit) {
        case SH_KEEPKINGONTHEEDGE:
            // The almost-strict flag counts only together with the strict one. These spellings are
            // matched letter for letter in MakeHeurDescUserFriendly and must change together with
            // it.
            if (info.m_bKeepKingOnEdgeStrict)
                AddPart(text, info.m_bKeepKingOnEdgeAlmostStrict ? "ALMOST_STRICT" : "STRICT");
            if (info.m_bInclCorner) AddPart(text, "incl.corner");
            // The relaxations are left out when they apply to the extended edge only, and the
            // closing "strict" appears only behind at least one relaxation.
            if (!info.m_arEdgeParams[RELAX_EXT_EDGE_ONLY] &&
                (info.m_arEdgeParams[RELAX_EDGE_ON_ADVANCED_PAWN] ||
                 info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] || info.m_shEdgeD)) {
                AddEdgeRelaxationParts(text, info);
                if (info.m_bExtEdgeStrict) AddPart(text, "strict");
            }
            break;
        case SH_KEEPKINGWITHINEXTEDGE:
            AddEdgeRelaxationParts(text, info);
            if (info.m_bInclCorner) AddPart(text, "incl.corner");
            if (info.m_bExtEdgeStrict) AddPart(text, "strict");
            break;
        case SH_ONECOLORPLAYPOSSIBLE: {
            static const char* const modes[4] = {"", "WhiteSquaresOnly", "BlackSquaresOnly",
                                                 "SeparatedBlackBishop"};
            // The two low flag bits pick one of the four modes; mode 0 is an empty text, which
            // AddPart drops.
            AddPart(text, modes[board->m_byFlags & 3]);
            break;
        }
        case SH_DONTLEAVEMAINDIAGONAL: AddPart(text, SquareText(info.m_cMainDiagonalSquare)); break;
        case SH_DONTLETFIGUREUNBLOCK:
            if (info.m_bDLFUEff) AddPart(text, "EFF");
            for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
                // An entry without a square still takes its separator.
                if (!text.empty()) text += ',';
                text += SquareText(info.m_arDLFUSquares[i]);
            }
            break;
        case SH_FINDFORCEDMATE:
            // The range test guards the table index: level 2 reads entry 0, "CheckOnly", and level
            // 5 reads entry 3, "#2". Other levels show only the suffixes below.
            if (info.m_nFFMLevel >= 2 && info.m_nFFMLevel <= 9)
                text += s_arFFMLevelNames[info.m_nFFMLevel - 2];
            if (info.m_cFFMOtherHeuristics > 0) text += "-WithOtherHeuristics";
            if (info.m_bFFMExtraBit) text += "-Preliminary";
            if (info.m_bFFMWithOtherHeuristics) text += "-Custom";
            break;
        case SH_DONTLETPROMOTEDQUEENMOVE:
        case SH_DONTLETPROMOTEDFIGUREMOVE:
            if (info.m_bDontLetPromotedStrict) AddPart(text, "strict");
            break;
        case SH_KEYLINE:
            if (board->m_pProblem && board->m_pProblem->m_nKeyLine < 8)
                text += (char)('A' + board->m_pProblem->m_nKeyLine);
            break;
        case SH_KEYDIAGONAL:
            if (board->m_pProblem) {
                // The low byte holds the first end square and the high byte the second: 0x3F00
                // gives 0 and 63, so "A1-H8".
                const uint16_t diagonal = board->m_pProblem->m_nKeyDiagonal;
                text = SquareText(diagonal & 0xFF) + "-" + SquareText(diagonal >> 8);
            }
            break;
        case SH_DONTLOSEANYFIGURES:
            if (info.m_nDontLoseFiguresMode == 1) text = "incl.pawns";
            else if (info.m_nDontLoseFiguresMode) text = "incl.pawnsBeforePromo";
            break;
        case SH_KEYSQUARE: text = SquareText(info.m_chKeySquare); break;
        case SH_ASSERTBLACKKINGSURROUNDED:
            if (info.m_bAssertSurroundedParam) text = "strict";
            break;
        case SH_KEYWHITEFIGURE: text = SquareText((unsigned char)info.m_cKeyWhiteFigure); break;
        case SH_SKIPWORSTWHITEMOVES:
            if (info.m_bSkipPassiveWhiteMoves) text = "SkipPassive";
            break;
        case SH_KEEPKINGNEARCORNER: {
            const int x = info.m_cKingNearCornerDistance;
            // The sign chooses the letter and is not printed itself: -3 gives "3M", 0 gives "0M"
            // and 2 gives "2S".
            text = x <= 0 ? Decimal(-x) + "M" : Decimal(x) + "S";
            break;
        }
        case SH_SEASNAKE:
            text = SquareText((unsigned char)info.m_seaSnakeInfo.m_cApproachSquare) + "," +
                   SquareText((unsigned char)info.m_seaSnakeInfo.m_cTurnBackSquare);
            if (info.m_cSeaSnakeTurnBackMode > 0) text += "," + Decimal(info.m_cSeaSnakeTurnBackMode);
            break;
        default: break;
    }
    return text;
}

// Replaces the text in place, and only when the whole text matches:
// "SH_KEEPKINGONTHEEDGE(STRICT,incl.corner)" keeps its long form, so no further parameter is lost.
void TChessboard::MakeHeurDescUserFriendly(std::string& text)
{
    if (text == "SH_KEEPKINGONTHEEDGE(strict)" || text == "SH_KEEPKINGONTHEEDGE(STRICT)")
        text = "SH_DONTLETKINGMOVE";
    else if (text == "SH_KEEPKINGONTHEEDGE(ALMOST_STRICT)")
        text = "SH_DONTLETKINGMOVE(excptns)";
    else if (text == "SH_SKIPWORSTWHITEMOVES(SkipPassive)")
        text = "SH_SKIPPASSIVEWHITEMOVES";
}

// Joins the name and the bracketed parameters, as in "SH_KEYSQUARE(E4)". The friendly names are
// tried only after the brackets are added, because they are matched with them.
std::string TChessboard::SingleHeuristicDesc(uint32_t bit, const TChessboard* board)
{
    std::string part = SingleHeuristicToString(bit, board);
    const std::string params = HeuristicParametersToString(bit, board);
    if (!params.empty()) {
        part += "(" + params + ")";
        MakeHeurDescUserFriendly(part);
    }
    return part;
}

// Describes the whole word of a node, which must not be null here. The parameters come from the
// node's thread record, so the text reflects the settings in force at the time of the call.
std::string TChessboard::GetHeuristicsDesc(const TChessboard* board, bool withQuickMode)
{
    std::string desc;
    const uint32_t word = board->m_nSpecialHeuristics;
    const TThreadInfo& info = InfoOf(*board);
    std::set<uint32_t> bits;
    GetSingleHeuristics(word, bits);
    for (uint32_t bit : bits) {
        if (!desc.empty()) desc += ", ";
        desc += SingleHeuristicDesc(bit, board);
    }
    // A node without a problem counts as not being in safe mode. The forced-mate heuristic
    // suppresses the quick-mode note.
    if (withQuickMode && board->m_byMode <= 1 &&
        !(board->m_pProblem && board->m_pProblem->m_bSafeMode) &&
        !(word & SH_FINDFORCEDMATE)) {
        const unsigned char* c = board->m_arPieceCount;
        // The note is also dropped when the black king is held almost strictly and White has fewer
        // than two pieces besides king and pawns.
        const bool kingHeld = (word & SH_KEEPKINGONTHEEDGE) && info.m_bKeepKingOnEdgeStrict &&
                              info.m_bKeepKingOnEdgeAlmostStrict &&
                              c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] < 2;
        if (!kingHeld) {
            if (!desc.empty()) desc += ", ";
            desc += " QuickMode";
        }
    }
    if (!info.m_nDLFUParam) desc += " (CannotApplyDLFUDynamically)";
    return desc;
}

// Folds the parameters of every heuristic in force into one word, bit by bit in ascending
// order, so that two settings that differ in a parameter give different words. Stored
// register files compare these values: the formula must not change.
template <bool Reserved>
uint32_t TChessboard::CalcHeuristicsParams() const
{
    const uint32_t word = m_nSpecialHeuristics;
    // With no heuristic in force the result is 0 whatever the parameters hold, and the flag read
    // noted further down is not recorded.
    if (!word) return 0;
    const TThreadInfo& info = InfoOf(*this);
    const uint32_t state2 = m_wState2;
    // These bits belong to the node, not to the thread record, so two nodes of one search can get
    // different words under the same settings.
    const uint32_t bit5 = (state2 >> 5) & 1, bit8 = (state2 >> 8) & 1, bit15 = (state2 >> 15) & 1;

    uint32_t d = 0;
    if (word & SH_DONTLETFIGUREUNBLOCK) {
        // Figures are numbered on the root position, so that the numbers do not shift as pieces
        // move or fall during the search. Without a recorded root, or for a problem with either
        // flag below, the parent chain is climbed to its top instead.
        const TChessboard* root = m_pStack ? info.m_pSearchRootBoard : nullptr;
        if (!root || (m_pProblem && (m_pProblem->m_bAuxMate || m_pProblem->m_bNoGlobalRegisters))) {
            root = this;
            while (root->m_pParent) root = root->m_pParent;
        }
        const bool inclPawns = info.m_bDLFUInclPawns != 0;
        // g from the root's piece counts, which leave out a pawn held by the no-advance mark,
        // while k below counts the pieces on the board: the word only tells settings apart.
        const unsigned char* c = root->m_arPieceCount;
        const uint8_t g = (uint8_t)(c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] +
                                    (inclPawns ? c[PC_BP] : 0));
        const bool fromRoot = info.m_bDLFUFromRoot != 0;
        // With g = 3 the flag lands on bit 4, just above bits 0 to 3 that the loop below can set
        // for three figures. The mask keeps the shift below 32, since a larger one is undefined.
        d = (uint32_t)info.m_bDLFUFromRoot << ((g + 1u) & 31);
        uint8_t a = 0;
        uint32_t b = 0;
        for (int i = 0; i < info.m_nDLFUCount && i < 8; ++i) {
            const unsigned char s =
                fromRoot ? info.m_arDLFUSquares[i] : info.m_arDLFUOrigSquares[i];
            uint32_t k = 0;
            // The test s < 64 must come first, as it guards the board access.
            const bool onFigure = s < 64 && IsCountableBlack(root->m_arBoard[s], inclPawns);
            // k is the number of countable figures before square s, or their total when s holds
            // none. With figures on 10, 20 and 30, square 20 gives k = 1, and an empty square
            // gives k = 3.
            for (int q = 0; q < (onFigure ? (int)s : 64); ++q)
                k += IsCountableBlack(root->m_arBoard[q], inclPawns);
            // Being or-ed in, the entries leave the same bits in any order.
            d |= 1u << (k & 31);
            // Squares that differ from their original ones are collected separately, six bits
            // each: 10 and then 20 give b = 10 * 64 + 20 = 660 and a = 12.
            if (!fromRoot && info.m_arDLFUSquares[i] != info.m_arDLFUOrigSquares[i]) {
                a = (uint8_t)(a + 6);
                b = b * 64 + (uint32_t)(int32_t)(signed char)info.m_arDLFUSquares[i];
            }
        }
        d += info.m_bDLFUEff;
        // The note changes no value here: the driver passes over a relaxation pass that would
        // only repeat the last one, and the effective-form flag tells two passes apart only
        // when some node of the last pass read it.
        if (m_pStack) NoteDLFUEffRead(GetThreadInfo());
        // The form without changed squares ends in a 1 bit: d = 2 gives 5. Otherwise d moves above
        // the squares with one zero bit between: d = 2 with the single square 20 gives 20 + (2 <<
        // 7) = 276.
        if (!fromRoot) d = a == 0 ? 2 * d + 1 : b + (d << ((a + 1u) & 31));
    }
    // The parameter bit is folded in for any non-zero word; without the unblock heuristic d is 0
    // and c starts as that bit alone.
    uint32_t c = (2 * d) | info.m_nDLFUParam;
    // Folded ahead of the loop, which therefore has no case for this bit. Moving it into the loop
    // would change the stored values.
    if (word & SH_KEYWHITEFIGURE)
        c = 64 * c + (uint32_t)(int32_t)(signed char)info.m_cKeyWhiteFigure;

    // Each case shifts the earlier parameters up and puts its own below them, so the order of the
    // bits is part of the formula. Clear bits and heuristics without parameters reach the default
    // and leave c alone. High bits that no longer fit drop out, as unsigned arithmetic wraps.
    for (int i = 0; i < 32; ++i) {
        switch (word & (1u << i)) {
            case SH_KEEPKINGONTHEEDGE: {
                // Node bit 15 switches both strict bits off for this node, whatever the thread
                // record says.
                const uint32_t e = info.m_bKeepKingOnEdgeStrict && !bit15
                                       ? 4u | (2u * info.m_bKeepKingOnEdgeAlmostStrict)
                                       : 0u;
                // Four bits are added: strict, almost strict, bit8, corner. From c = 1 with strict
                // and corner set, 8 | 4 = 12, and 2 * 12 | 1 = 25.
                c = 2 * ((8 * c) | e | bit8) | info.m_bInclCorner;
                break;
            }
            case SH_ONECOLORPLAYPOSSIBLE: c = 4 * c + (m_byFlags & 3u); break;
            case SH_ZUGZWANGTRIANGLES:
                // Twelve bits make room for two squares of six bits each.
                c = 4096 * c +
                    64 * (uint32_t)(int32_t)(signed char)info.m_zugzwangRecord.m_arQueenSquares[3] +
                    (uint32_t)(int32_t)(signed char)info.m_zugzwangRecord.m_arRookSquares[0];
                break;
            case SH_KEEPKINGWITHINEXTEDGE:
                c = (16 * c) | bit8 | (2u * info.m_bExtEdgeStrict) |
                    (4u * info.m_bInclCorner) | (info.m_arEdgeParams[RELAX_EDGE_ON_CAPTURES] ? 8u : 0u);
                break;
            case SH_SAVEQUEENROOK: c = (4 * c) | (2u * info.m_nSaveQueenRookParam) | bit5; break;
            case SH_DONTLOSEANYFIGURES: c = 4 * c + info.m_nDontLoseFiguresMode; break;
            case SH_ASSERTBLACKKINGSURROUNDED: c = (2 * c) | info.m_bAssertSurroundedParam; break;
            case SH_CAPTUREKNIGHT: c = (2 * c) | info.m_bCaptureKnightParam; break;
            case SH_SKIPWORSTWHITEMOVES: c = (2 * c) | info.m_bSkipPassiveWhiteMoves; break;
            case SH_KEEPKINGNEARCORNER: {
                const int x = info.m_cKingNearCornerDistance;
                // Shifts the signed distance into the three bits available: -2 gives 0, 0 gives 1
                // and 3 gives 4.
                const signed char addend = (signed char)(x + 1 + (x < 0 ? 1 : 0));
                c = 8 * c + (uint32_t)(int32_t)addend;
                break;
            }
            default: break;
        }
    }
    if (word & SH_FINDFORCEDMATE) {
        // Levels 2 to 9 become 0 to 28 in steps of 4, which leaves the two low bits for the
        // other-heuristics setting. From c = 0, level 5 with a setting of 1 gives 12, then 13 + 1
        // = 14, and 28 or 29 with the extra bit.
        uint32_t f = 32 * c + 4 * (uint32_t)(info.m_nFFMLevel - 2);
        if (info.m_bFFMWithOtherHeuristics) f |= 3;
        else f = (f | 1) + (uint32_t)(int32_t)info.m_cFFMOtherHeuristics;
        c = (2 * f) | info.m_bFFMExtraBit;
    }
    // Folded last, so the stage, 0 to 3, sits in the two lowest bits. SingleQueenMate_WhiteMoves
    // recalculates the word after each change of stage, which keeps register entries of different
    // stages apart.
    if (word & SH_SINGLEQUEENMATE) c = 4 * c + info.m_nSingleQueenMateMode;
    return c;
}

// The template parameter is not read in the body, so both forms return the same value. They are
// instantiated here because the body is defined in this source file.
template uint32_t TChessboard::CalcHeuristicsParams<false>() const;
template uint32_t TChessboard::CalcHeuristicsParams<true>() const;
