// How the line of moves shown on the board agrees with the problem's stored variants: the
// moves panel colours the moves by it, marks where variants branch off, and knows whether
// the moves made are exactly the main variant.
#include <vector>

#include "chess/problems/predefined_settings.h"
#include "chess/problems/problem.h"

namespace {

// Moves agree by their squares and the type of the promotion piece.
bool SameMove(const TMove& a, const TMove& b)
{
    // Only the low five bits of the promotion are compared: 0x25 and 0x05 agree, 0x05 and 0x04 do
    // not.
    return a.from == b.from && a.to == b.to && (a.promotion & 0x1F) == (b.promotion & 0x1F);
}

// The nodes of the line from the root's child to the node (the move that led to each is its
// last move), and the root itself.
std::vector<const TChessboard*> LineOf(const TChessboard* node, const TChessboard*& root)
{
    // Collected from the node back to the root, then reversed, so line[k] is the position after
    // move k. The root itself gives an empty line, and a null node an empty line with a null root.
    std::vector<const TChessboard*> line;
    root = node;
    for (const TChessboard* n = node; n && n->m_pParent; n = n->m_pParent) {
        line.push_back(n);
        root = n->m_pParent;
    }
    return {line.rbegin(), line.rend()};
}

TVariant* MainVariantOf(TProblem& problem)
{
    // The cast only fits the pointer to the counting method's parameter, which reads the variant;
    // null passes through.
    return const_cast<TVariant*>(problem.GetMainVariant());
}

}  // namespace

bool HasAnyPredefinedSettings(const char* placement)
{
    if (!placement) return false;
    const std::string key(placement);
    // count looks a key up without inserting it, which operator[] would do.
    return g_mapPredefinedHeuristics.count(key) || g_mapPredefinedAdditionalHeuristics.count(key) ||
           g_mapPredefinedSortInd.count(key) || g_mapPredefinedSortIndExt.count(key);
}

bool TProblem::HasAnyPredefinedSettings() const
{
    const TChessboard* own = GetChessboard();
    if (!own) return false;
    char placement[128] = {};
    own->GetFENCode(placement, true);
    // Without the leading :: the name would find this member, which takes no argument, and the
    // call would not compile.
    return ::HasAnyPredefinedSettings(placement);
}

// Plays the shown line against all stored variants at once, dropping each at the first move where
// it differs. branching and alive are added to, while byNextDescription starts afresh.
void TProblem::GetVariantBranches(const TChessboard* node, std::map<const TChessboard*, TVariantSet>& branching,
                                  std::map<const TChessboard*, TVariantSet>& alive,
                                  std::map<std::string, TVariantSet>& byNextDescription)
{
    const TChessboard* root = nullptr;
    const std::vector<const TChessboard*> line = LineOf(node, root);
    TVariantSet following;
    for (auto& entry : m_variants) following.insert(&entry.second);
    std::size_t ply = 0;
    for (; ply < line.size() && !following.empty(); ++ply) {
        const TChessboard* at = ply == 0 ? root : line[ply - 1];
        const TMove& played = line[ply]->m_lastMove;
        TVariantSet leaving;
        // A variant that has already ended is not leaving: one of 2 moves stays in the set at ply
        // 2 and later.
        for (TVariant* v : following)
            if (v->m_vecMoves.size() > ply && !SameMove(v->m_vecMoves[ply], played)) leaving.insert(v);
        if (leaving.empty()) continue;
        // Copied before the erasing below, so it still holds the variants that leave at this
        // position.
        alive[at] = following;
        for (TVariant* v : leaving) {
            following.erase(v);
            branching[at].insert(v);
        }
    }
    // The ply reached is the whole line unless every variant left it.
    if (!following.empty()) ply = line.size();
    byNextDescription.clear();
    for (TVariant* v : following)
        if (v->m_vecMoves.size() > ply) byNextDescription[v->m_vecMoves[ply].m_strDescription.c_str()].insert(v);
    // With a single continuation nothing branches here, so an empty map tells the caller there is
    // no choice to mark.
    if (byNextDescription.size() < 2) byNextDescription.clear();
}

short TProblem::HowManyMovesAreConsistentWithVariant(const TChessboard* node, TMoves<TMoveWithDescription>& further,
                                                     TVariant* variant)
{
    if (!variant) return 0;
    const TChessboard* root = nullptr;
    const std::vector<const TChessboard*> line = LineOf(node, root);
    const auto& moves = variant->m_vecMoves;
    for (std::size_t k = 0; k < line.size(); ++k) {
        // The variant ended inside the line, so all its moves agree.
        if (k >= moves.size()) return static_cast<short>(moves.size());
        if (!SameMove(moves[k], line[k]->m_lastMove)) return static_cast<short>(k);
    }
    std::size_t n = line.size();
    // further is read from its back, where the next move stands. With 2 moves made, a variant of 5
    // and both entries of further matching, the result is 4; the first mismatch stops the count.
    for (std::size_t i = further.size(); i-- > 0 && n < moves.size() && SameMove(moves[n], further[i]);) ++n;
    return static_cast<short>(n);
}

short TProblem::HowManyMovesAreConsistentWithAnyVariant(const TChessboard* node,
                                                        TMoves<TMoveWithDescription>& further, TVariant** best)
{
    short highest = 0;
    for (auto& entry : m_variants) {
        const short n = HowManyMovesAreConsistentWithVariant(node, further, &entry.second);
        // Strictly greater, so the first variant in name order wins a tie. When no variant agrees
        // on even one move, *best is left as the caller set it.
        if (n > highest) {
            highest = n;
            if (best) *best = &entry.second;
        }
    }
    return highest;
}

short TProblem::HowManyMovesAreConsistentWithMainVariant(const TChessboard* node,
                                                         TMoves<TMoveWithDescription>& further)
{
    TVariant* main = MainVariantOf(*this);
    return main ? HowManyMovesAreConsistentWithVariant(node, further, main) : 0;
}

bool TProblem::IsCurrentVariantMain()
{
    const TVariant* main = GetMainVariant();
    const TChessboard* own = GetChessboard();
    const TChessboard* current = GetCurrentChessboard();
    if (!main || !own || !current || current == own) return false;
    // Plies left fall by one a move: 6 at the start and 3 now make 3 moves, checked below as
    // indices 2, 1, 0. A negative difference turns into a huge number and fails the length test.
    const std::size_t made = static_cast<std::size_t>(own->m_nPliesLeft - current->m_nPliesLeft);
    if (made != main->m_vecMoves.size()) return false;
    std::size_t k = made;
    for (const TChessboard* n = current; n && n->m_pParent; n = n->m_pParent) {
        if (k == 0 || !SameMove(main->m_vecMoves[--k], n->m_lastMove)) return false;
    }
    return k == 0;
}
