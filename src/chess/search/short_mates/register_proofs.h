#pragma once
// The register-based proof over Black's answers in the form where only a proof counts.

#include <cstdint>

class TChessboard;

namespace short_mates {

// Black to move: the question of TChessboard::IsMateByRegistersAfterAllBlackAnswers (with the
// same switches, and false in its reserved place) where only a proof counts. A proof gives the
// same positive answer; the sweep ends at the first answer left open, so any other answer is
// 0 or -1 without telling them apart. Level 2 sweeps in full, as its mate in two stores what
// it finds.
template <unsigned char ShortMateLevel, bool ContinueByRegisters, bool TempRegisterOnly,
          bool WithDepth, bool UnconditionalGlobal>
int16_t ProvenByRegistersAfterAllBlackAnswers(const TChessboard& node, uint16_t depth);

}  // namespace short_mates
