#pragma once
// A switch that turns the ranking of White's ordering at a search node off, for the tests and
// the benchmark that set the ranked order against the generator's. It exists only in the build
// of the ordering that white_ordering_switch.cpp makes for them; the program's ordering has
// none and always ranks.

// Whether White's ordering at a search node ranks the moves by its chess criteria and by the
// answers they leave Black (on by default). Off, every move the verdicts (illegal, repetition,
// proven by the registers, indicated) leave alone keeps its generator place. The switch is
// process-wide.
void SetWhiteOrderingCriteria(bool on);
bool WhiteOrderingCriteriaOn();
