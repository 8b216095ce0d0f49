#pragma once
// What the generators of register data share: the register being filled, published in the
// registry for the generation's own lookups, and the problem set up for positions of a type.

#include "chess/problems/problem.h"
#include "chess/registers/global/global_register.h"
#include "chess/registers/global/global_registers.h"

// Installs the register for the scope; on leaving it the driver's pin is released, then the
// register leaves the registry (RemoveRegister waits for the pins to drain) and is freed.
class TGenerationTarget {
public:
    explicit TGenerationTarget(TGlobalRegister* reg) : m_pRegister(reg) { g_globalRegisters->InstallRegister(reg); }
    ~TGenerationTarget()
    {
        g_globalRegisters->ReleasePin(m_pRegister);
        g_globalRegisters->RemoveRegister(m_pRegister);
    }
    TGenerationTarget(const TGenerationTarget&) = delete;
    TGenerationTarget& operator=(const TGenerationTarget&) = delete;

private:
    TGlobalRegister* m_pRegister;
};

// Positions of a generated type have no castling rights and no en-passant square; the type's
// code marks its own undetermined entries as not making a generation uncertain.
inline void PrepareProblemForGeneration(TProblem& problem, uint64_t code)
{
    problem.m_nMovedPieces = 2;
    problem.m_arMovedPieces[0] = 4;
    problem.m_arMovedPieces[1] = 60;
    problem.m_nEnPassantSquare = NO_SQUARE;
    TGlobalRegister::s_nGeneratingPosType = code;
    TGlobalRegister::s_bGenerationUncertain.store(false);
}
