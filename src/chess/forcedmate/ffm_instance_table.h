/*
 * Lists template arguments as macro rows and instantiates nothing itself: an includer passes a
 * macro as X, and each row becomes one use of it. Grid and off-grid rows carry six arguments and
 * entry rows four, so one X cannot serve both kinds. Groups per switch combination chain into
 * FFM_GRID and FFM_ENTRIES, while the two off-grid lists stand on their own. The switches in
 * ffm_dispatch.h are written by hand and name their nodes at compile time, so a change to the
 * grid's levels, classes or modes has to be made in both places.
 */
#pragma once
// Every forced-mate node, entry node and spawner the search names, as rows of one table. The
// instance files, the extern declarations and the test of the instance set are all expanded
// from these rows; the level threads' dispatch (ffm_dispatch.h) reaches the grid's nodes.
//
// Node rows X(A, S, C, L, D, F) stand for TChessboard::FindForcedMate<A, false, S, C, L, D,
// false, F>; entry rows X(A, S, L, D) for the after-first-move entry node
// FindForcedMate<A, true, S, 1, L, D, true, false>. A row's A is the node's WithMoveLog, S its
// LookForQuickerMateDepth, C its RegisterMode, L its FFMLevel, D its VerifyHeuristics and F
// its ExtraStep.
//
// The grid: the nodes the level threads' dispatch reaches, every level 0 to 9, move logging on
// and off, quicker-mate class 9, 11 and 32767, register mode 1 and 0, other-heuristics mode
// -1, 0 and 1, queen-move cap off and on (720 rows). One group per level, logging switch and
// mode; the six groups of a level make one instance file of the grid. Each grid node has its
// spawner: the rows of the spawner table are the grid rows and FFM_OFF_GRID_SPAWNERS.

#define FFM_GRID_0_0_M(X) X(false, 9, 1, 0, -1, false) X(false, 9, 1, 0, -1, true) X(false, 9, 0, 0, -1, false) X(false, 9, 0, 0, -1, true) \
    X(false, 11, 1, 0, -1, false) X(false, 11, 1, 0, -1, true) X(false, 11, 0, 0, -1, false) X(false, 11, 0, 0, -1, true) \
    X(false, 32767, 1, 0, -1, false) X(false, 32767, 1, 0, -1, true) X(false, 32767, 0, 0, -1, false) X(false, 32767, 0, 0, -1, true)
// A group's name gives level, logging and mode, with M for -1 because a macro name cannot hold a
// minus sign. Inside a group only class, register mode and cap vary, which makes 3 x 2 x 2 = 12
// rows. The level-0 node of class 0 is not among them; it stands in both off-grid lists.
#define FFM_GRID_0_0_0(X) X(false, 9, 1, 0, 0, false) X(false, 9, 1, 0, 0, true) X(false, 9, 0, 0, 0, false) X(false, 9, 0, 0, 0, true) \
    X(false, 11, 1, 0, 0, false) X(false, 11, 1, 0, 0, true) X(false, 11, 0, 0, 0, false) X(false, 11, 0, 0, 0, true) \
    X(false, 32767, 1, 0, 0, false) X(false, 32767, 1, 0, 0, true) X(false, 32767, 0, 0, 0, false) X(false, 32767, 0, 0, 0, true)
// The first row, X(false, 9, 1, 0, 1, false), names FindForcedMate<false, false, 9, 1, 0, 1,
// false, false>: the second and seventh template arguments are fixed and do not appear in the row,
// so X has to put them in.
#define FFM_GRID_0_0_1(X) X(false, 9, 1, 0, 1, false) X(false, 9, 1, 0, 1, true) X(false, 9, 0, 0, 1, false) X(false, 9, 0, 0, 1, true) \
    X(false, 11, 1, 0, 1, false) X(false, 11, 1, 0, 1, true) X(false, 11, 0, 0, 1, false) X(false, 11, 0, 0, 1, true) \
    X(false, 32767, 1, 0, 1, false) X(false, 32767, 1, 0, 1, true) X(false, 32767, 0, 0, 1, false) X(false, 32767, 0, 0, 1, true)
// A level-0 record with logging set, mode -1, register byte 0, the cap set and class 11 ends in
// the eighth row here, X(true, 11, 0, 0, -1, true).
#define FFM_GRID_0_1_M(X) X(true, 9, 1, 0, -1, false) X(true, 9, 1, 0, -1, true) X(true, 9, 0, 0, -1, false) X(true, 9, 0, 0, -1, true) \
    X(true, 11, 1, 0, -1, false) X(true, 11, 1, 0, -1, true) X(true, 11, 0, 0, -1, false) X(true, 11, 0, 0, -1, true) \
    X(true, 32767, 1, 0, -1, false) X(true, 32767, 1, 0, -1, true) X(true, 32767, 0, 0, -1, false) X(true, 32767, 0, 0, -1, true)
// Rows follow one another with only a space between them, so X has to bring its own semicolon or
// comma; one that leaves it out runs the twelve expansions together.
#define FFM_GRID_0_1_0(X) X(true, 9, 1, 0, 0, false) X(true, 9, 1, 0, 0, true) X(true, 9, 0, 0, 0, false) X(true, 9, 0, 0, 0, true) \
    X(true, 11, 1, 0, 0, false) X(true, 11, 1, 0, 0, true) X(true, 11, 0, 0, 0, false) X(true, 11, 0, 0, 0, true) \
    X(true, 32767, 1, 0, 0, false) X(true, 32767, 1, 0, 0, true) X(true, 32767, 0, 0, 0, false) X(true, 32767, 0, 0, 0, true)
#define FFM_GRID_0_1_1(X) X(true, 9, 1, 0, 1, false) X(true, 9, 1, 0, 1, true) X(true, 9, 0, 0, 1, false) X(true, 9, 0, 0, 1, true) \
    X(true, 11, 1, 0, 1, false) X(true, 11, 1, 0, 1, true) X(true, 11, 0, 0, 1, false) X(true, 11, 0, 0, 1, true) \
    X(true, 32767, 1, 0, 1, false) X(true, 32767, 1, 0, 1, true) X(true, 32767, 0, 0, 1, false) X(true, 32767, 0, 0, 1, true)
// The third and fourth arguments are easily mixed up from here on, as both can be 1: the third is
// the register mode, the fourth the level. X(false, 9, 0, 1, -1, false) is level 1 in register
// mode 0, not the reverse.
#define FFM_GRID_1_0_M(X) X(false, 9, 1, 1, -1, false) X(false, 9, 1, 1, -1, true) X(false, 9, 0, 1, -1, false) X(false, 9, 0, 1, -1, true) \
    X(false, 11, 1, 1, -1, false) X(false, 11, 1, 1, -1, true) X(false, 11, 0, 1, -1, false) X(false, 11, 0, 1, -1, true) \
    X(false, 32767, 1, 1, -1, false) X(false, 32767, 1, 1, -1, true) X(false, 32767, 0, 1, -1, false) X(false, 32767, 0, 1, -1, true)
// Rows keep one order in every grid group: class 9, 11, 32767, then register mode 1 before 0, then
// cap off before on. Counted from zero, a row's place is 4 x class index, plus 2 for register mode
// 0, plus 1 for the cap, so class 11 in register mode 0 with the cap off has place 6.
#define FFM_GRID_1_0_0(X) X(false, 9, 1, 1, 0, false) X(false, 9, 1, 1, 0, true) X(false, 9, 0, 1, 0, false) X(false, 9, 0, 1, 0, true) \
    X(false, 11, 1, 1, 0, false) X(false, 11, 1, 1, 0, true) X(false, 11, 0, 1, 0, false) X(false, 11, 0, 1, 0, true) \
    X(false, 32767, 1, 1, 0, false) X(false, 32767, 1, 1, 0, true) X(false, 32767, 0, 1, 0, false) X(false, 32767, 0, 1, 0, true)
#define FFM_GRID_1_0_1(X) X(false, 9, 1, 1, 1, false) X(false, 9, 1, 1, 1, true) X(false, 9, 0, 1, 1, false) X(false, 9, 0, 1, 1, true) \
    X(false, 11, 1, 1, 1, false) X(false, 11, 1, 1, 1, true) X(false, 11, 0, 1, 1, false) X(false, 11, 0, 1, 1, true) \
    X(false, 32767, 1, 1, 1, false) X(false, 32767, 1, 1, 1, true) X(false, 32767, 0, 1, 1, false) X(false, 32767, 0, 1, 1, true)
// Each line but a group's last must end in the backslash. A line comment among the rows would
// swallow the rest of the group, since lines are joined before comments are removed.
#define FFM_GRID_1_1_M(X) X(true, 9, 1, 1, -1, false) X(true, 9, 1, 1, -1, true) X(true, 9, 0, 1, -1, false) X(true, 9, 0, 1, -1, true) \
    X(true, 11, 1, 1, -1, false) X(true, 11, 1, 1, -1, true) X(true, 11, 0, 1, -1, false) X(true, 11, 0, 1, -1, true) \
    X(true, 32767, 1, 1, -1, false) X(true, 32767, 1, 1, -1, true) X(true, 32767, 0, 1, -1, false) X(true, 32767, 0, 1, -1, true)
#define FFM_GRID_1_1_0(X) X(true, 9, 1, 1, 0, false) X(true, 9, 1, 1, 0, true) X(true, 9, 0, 1, 0, false) X(true, 9, 0, 1, 0, true) \
    X(true, 11, 1, 1, 0, false) X(true, 11, 1, 1, 0, true) X(true, 11, 0, 1, 0, false) X(true, 11, 0, 1, 0, true) \
    X(true, 32767, 1, 1, 0, false) X(true, 32767, 1, 1, 0, true) X(true, 32767, 0, 1, 0, false) X(true, 32767, 0, 1, 0, true)
// The mode dispatcher reduces the record's register byte to 0 or 1 before a node is chosen: bytes
// 1 and 5 both lead to the rows with register mode 1, so two register modes cover all byte values.
#define FFM_GRID_1_1_1(X) X(true, 9, 1, 1, 1, false) X(true, 9, 1, 1, 1, true) X(true, 9, 0, 1, 1, false) X(true, 9, 0, 1, 1, true) \
    X(true, 11, 1, 1, 1, false) X(true, 11, 1, 1, 1, true) X(true, 11, 0, 1, 1, false) X(true, 11, 0, 1, 1, true) \
    X(true, 32767, 1, 1, 1, false) X(true, 32767, 1, 1, 1, true) X(true, 32767, 0, 1, 1, false) X(true, 32767, 0, 1, 1, true)
// Level-2 nodes of class -11 and -32767 exist for this mode too, among the off-grid nodes, but the
// dispatch has no case for them here: a record with mode -1 and class -11 ends in the leaf
// dispatcher's std::runtime_error.
#define FFM_GRID_2_0_M(X) X(false, 9, 1, 2, -1, false) X(false, 9, 1, 2, -1, true) X(false, 9, 0, 2, -1, false) X(false, 9, 0, 2, -1, true) \
    X(false, 11, 1, 2, -1, false) X(false, 11, 1, 2, -1, true) X(false, 11, 0, 2, -1, false) X(false, 11, 0, 2, -1, true) \
    X(false, 32767, 1, 2, -1, false) X(false, 32767, 1, 2, -1, true) X(false, 32767, 0, 2, -1, false) X(false, 32767, 0, 2, -1, true)
// This is the one group whose leaf dispatcher knows two further classes. With a non-zero register
// byte and the cap off, a record of class -11 or -32767 runs a node listed in FFM_OFF_GRID_NODES;
// with register byte 0 or the cap on, the same record throws. Adding those rows here as well would
// list the nodes twice.
#define FFM_GRID_2_0_0(X) X(false, 9, 1, 2, 0, false) X(false, 9, 1, 2, 0, true) X(false, 9, 0, 2, 0, false) X(false, 9, 0, 2, 0, true) \
    X(false, 11, 1, 2, 0, false) X(false, 11, 1, 2, 0, true) X(false, 11, 0, 2, 0, false) X(false, 11, 0, 2, 0, true) \
    X(false, 32767, 1, 2, 0, false) X(false, 32767, 1, 2, 0, true) X(false, 32767, 0, 2, 0, false) X(false, 32767, 0, 2, 0, true)
// The class 7 nodes, which share this mode and logging switch, use register mode -1, which no
// record can ask for: a register byte of -1 is non-zero and is turned into mode 1. Class 7 has no
// case in the leaf dispatcher either.
#define FFM_GRID_2_0_1(X) X(false, 9, 1, 2, 1, false) X(false, 9, 1, 2, 1, true) X(false, 9, 0, 2, 1, false) X(false, 9, 0, 2, 1, true) \
    X(false, 11, 1, 2, 1, false) X(false, 11, 1, 2, 1, true) X(false, 11, 0, 2, 1, false) X(false, 11, 0, 2, 1, true) \
    X(false, 32767, 1, 2, 1, false) X(false, 32767, 1, 2, 1, true) X(false, 32767, 0, 2, 1, false) X(false, 32767, 0, 2, 1, true)
#define FFM_GRID_2_1_M(X) X(true, 9, 1, 2, -1, false) X(true, 9, 1, 2, -1, true) X(true, 9, 0, 2, -1, false) X(true, 9, 0, 2, -1, true) \
    X(true, 11, 1, 2, -1, false) X(true, 11, 1, 2, -1, true) X(true, 11, 0, 2, -1, false) X(true, 11, 0, 2, -1, true) \
    X(true, 32767, 1, 2, -1, false) X(true, 32767, 1, 2, -1, true) X(true, 32767, 0, 2, -1, false) X(true, 32767, 0, 2, -1, true)
// Logging alone separates these rows from FFM_GRID_2_0_0, yet the two further classes are gone:
// the leaf's extra switch is compiled only without logging, so class -11 throws here whatever the
// other bytes are.
#define FFM_GRID_2_1_0(X) X(true, 9, 1, 2, 0, false) X(true, 9, 1, 2, 0, true) X(true, 9, 0, 2, 0, false) X(true, 9, 0, 2, 0, true) \
    X(true, 11, 1, 2, 0, false) X(true, 11, 1, 2, 0, true) X(true, 11, 0, 2, 0, false) X(true, 11, 0, 2, 0, true) \
    X(true, 32767, 1, 2, 0, false) X(true, 32767, 1, 2, 0, true) X(true, 32767, 0, 2, 0, false) X(true, 32767, 0, 2, 0, true)
#define FFM_GRID_2_1_1(X) X(true, 9, 1, 2, 1, false) X(true, 9, 1, 2, 1, true) X(true, 9, 0, 2, 1, false) X(true, 9, 0, 2, 1, true) \
    X(true, 11, 1, 2, 1, false) X(true, 11, 1, 2, 1, true) X(true, 11, 0, 2, 1, false) X(true, 11, 0, 2, 1, true) \
    X(true, 32767, 1, 2, 1, false) X(true, 32767, 1, 2, 1, true) X(true, 32767, 0, 2, 1, false) X(true, 32767, 0, 2, 1, true)
// Every row is needed even if no record ever asks for it. The dispatch is a tree of templates, so
// compiling RunByLevel for TFFMGridNode names the node of each combination; taking a row out
// leaves a call to a node that the table no longer instantiates.
#define FFM_GRID_3_0_M(X) X(false, 9, 1, 3, -1, false) X(false, 9, 1, 3, -1, true) X(false, 9, 0, 3, -1, false) X(false, 9, 0, 3, -1, true) \
    X(false, 11, 1, 3, -1, false) X(false, 11, 1, 3, -1, true) X(false, 11, 0, 3, -1, false) X(false, 11, 0, 3, -1, true) \
    X(false, 32767, 1, 3, -1, false) X(false, 32767, 1, 3, -1, true) X(false, 32767, 0, 3, -1, false) X(false, 32767, 0, 3, -1, true)
// The level-3 nodes of class 0 with the cap and class 3 without it share this group's logging and
// mode but stand in the off-grid lists. The dispatch has no case for class 0 or 3, so a record
// holding either would throw.
#define FFM_GRID_3_0_0(X) X(false, 9, 1, 3, 0, false) X(false, 9, 1, 3, 0, true) X(false, 9, 0, 3, 0, false) X(false, 9, 0, 3, 0, true) \
    X(false, 11, 1, 3, 0, false) X(false, 11, 1, 3, 0, true) X(false, 11, 0, 3, 0, false) X(false, 11, 0, 3, 0, true) \
    X(false, 32767, 1, 3, 0, false) X(false, 32767, 1, 3, 0, true) X(false, 32767, 0, 3, 0, false) X(false, 32767, 0, 3, 0, true)
#define FFM_GRID_3_0_1(X) X(false, 9, 1, 3, 1, false) X(false, 9, 1, 3, 1, true) X(false, 9, 0, 3, 1, false) X(false, 9, 0, 3, 1, true) \
    X(false, 11, 1, 3, 1, false) X(false, 11, 1, 3, 1, true) X(false, 11, 0, 3, 1, false) X(false, 11, 0, 3, 1, true) \
    X(false, 32767, 1, 3, 1, false) X(false, 32767, 1, 3, 1, true) X(false, 32767, 0, 3, 1, false) X(false, 32767, 0, 3, 1, true)
#define FFM_GRID_3_1_M(X) X(true, 9, 1, 3, -1, false) X(true, 9, 1, 3, -1, true) X(true, 9, 0, 3, -1, false) X(true, 9, 0, 3, -1, true) \
    X(true, 11, 1, 3, -1, false) X(true, 11, 1, 3, -1, true) X(true, 11, 0, 3, -1, false) X(true, 11, 0, 3, -1, true) \
    X(true, 32767, 1, 3, -1, false) X(true, 32767, 1, 3, -1, true) X(true, 32767, 0, 3, -1, false) X(true, 32767, 0, 3, -1, true)
#define FFM_GRID_3_1_0(X) X(true, 9, 1, 3, 0, false) X(true, 9, 1, 3, 0, true) X(true, 9, 0, 3, 0, false) X(true, 9, 0, 3, 0, true) \
    X(true, 11, 1, 3, 0, false) X(true, 11, 1, 3, 0, true) X(true, 11, 0, 3, 0, false) X(true, 11, 0, 3, 0, true) \
    X(true, 32767, 1, 3, 0, false) X(true, 32767, 1, 3, 0, true) X(true, 32767, 0, 3, 0, false) X(true, 32767, 0, 3, 0, true)
// Across FFM_GRID a row's place, from zero, is 72 x level, plus 36 with logging, plus 12 x (mode +
// 1), plus its place in the group. X(true, 11, 0, 3, 1, false) gives 216 + 36 + 24 + 6 = 282.
#define FFM_GRID_3_1_1(X) X(true, 9, 1, 3, 1, false) X(true, 9, 1, 3, 1, true) X(true, 9, 0, 3, 1, false) X(true, 9, 0, 3, 1, true) \
    X(true, 11, 1, 3, 1, false) X(true, 11, 1, 3, 1, true) X(true, 11, 0, 3, 1, false) X(true, 11, 0, 3, 1, true) \
    X(true, 32767, 1, 3, 1, false) X(true, 32767, 1, 3, 1, true) X(true, 32767, 0, 3, 1, false) X(true, 32767, 0, 3, 1, true)
#define FFM_GRID_4_0_M(X) X(false, 9, 1, 4, -1, false) X(false, 9, 1, 4, -1, true) X(false, 9, 0, 4, -1, false) X(false, 9, 0, 4, -1, true) \
    X(false, 11, 1, 4, -1, false) X(false, 11, 1, 4, -1, true) X(false, 11, 0, 4, -1, false) X(false, 11, 0, 4, -1, true) \
    X(false, 32767, 1, 4, -1, false) X(false, 32767, 1, 4, -1, true) X(false, 32767, 0, 4, -1, false) X(false, 32767, 0, 4, -1, true)
// The spawner table reuses the grid rows with another X, so changing a row changes the node and
// its spawner together, and the X for either has to take the same six arguments.
#define FFM_GRID_4_0_0(X) X(false, 9, 1, 4, 0, false) X(false, 9, 1, 4, 0, true) X(false, 9, 0, 4, 0, false) X(false, 9, 0, 4, 0, true) \
    X(false, 11, 1, 4, 0, false) X(false, 11, 1, 4, 0, true) X(false, 11, 0, 4, 0, false) X(false, 11, 0, 4, 0, true) \
    X(false, 32767, 1, 4, 0, false) X(false, 32767, 1, 4, 0, true) X(false, 32767, 0, 4, 0, false) X(false, 32767, 0, 4, 0, true)
#define FFM_GRID_4_0_1(X) X(false, 9, 1, 4, 1, false) X(false, 9, 1, 4, 1, true) X(false, 9, 0, 4, 1, false) X(false, 9, 0, 4, 1, true) \
    X(false, 11, 1, 4, 1, false) X(false, 11, 1, 4, 1, true) X(false, 11, 0, 4, 1, false) X(false, 11, 0, 4, 1, true) \
    X(false, 32767, 1, 4, 1, false) X(false, 32767, 1, 4, 1, true) X(false, 32767, 0, 4, 1, false) X(false, 32767, 0, 4, 1, true)
// When a group is copied for another level, the fourth argument has to change in all twelve rows.
// One left behind repeats a node of the old level, and C++ allows only one explicit instantiation
// definition of it in the program, while the new level lacks that node.
#define FFM_GRID_4_1_M(X) X(true, 9, 1, 4, -1, false) X(true, 9, 1, 4, -1, true) X(true, 9, 0, 4, -1, false) X(true, 9, 0, 4, -1, true) \
    X(true, 11, 1, 4, -1, false) X(true, 11, 1, 4, -1, true) X(true, 11, 0, 4, -1, false) X(true, 11, 0, 4, -1, true) \
    X(true, 32767, 1, 4, -1, false) X(true, 32767, 1, 4, -1, true) X(true, 32767, 0, 4, -1, false) X(true, 32767, 0, 4, -1, true)
#define FFM_GRID_4_1_0(X) X(true, 9, 1, 4, 0, false) X(true, 9, 1, 4, 0, true) X(true, 9, 0, 4, 0, false) X(true, 9, 0, 4, 0, true) \
    X(true, 11, 1, 4, 0, false) X(true, 11, 1, 4, 0, true) X(true, 11, 0, 4, 0, false) X(true, 11, 0, 4, 0, true) \
    X(true, 32767, 1, 4, 0, false) X(true, 32767, 1, 4, 0, true) X(true, 32767, 0, 4, 0, false) X(true, 32767, 0, 4, 0, true)
// The class is a compile-time switch only: TFFMGridNode passes 32767 as the run-time argument for
// every row, so nodes of class 9 and 11 are told apart by the template argument alone.
#define FFM_GRID_4_1_1(X) X(true, 9, 1, 4, 1, false) X(true, 9, 1, 4, 1, true) X(true, 9, 0, 4, 1, false) X(true, 9, 0, 4, 1, true) \
    X(true, 11, 1, 4, 1, false) X(true, 11, 1, 4, 1, true) X(true, 11, 0, 4, 1, false) X(true, 11, 0, 4, 1, true) \
    X(true, 32767, 1, 4, 1, false) X(true, 32767, 1, 4, 1, true) X(true, 32767, 0, 4, 1, false) X(true, 32767, 0, 4, 1, true)
#define FFM_GRID_5_0_M(X) X(false, 9, 1, 5, -1, false) X(false, 9, 1, 5, -1, true) X(false, 9, 0, 5, -1, false) X(false, 9, 0, 5, -1, true) \
    X(false, 11, 1, 5, -1, false) X(false, 11, 1, 5, -1, true) X(false, 11, 0, 5, -1, false) X(false, 11, 0, 5, -1, true) \
    X(false, 32767, 1, 5, -1, false) X(false, 32767, 1, 5, -1, true) X(false, 32767, 0, 5, -1, false) X(false, 32767, 0, 5, -1, true)
// A new quicker-mate class costs four rows in each of the 60 groups, so 240 nodes and as many
// spawners, and needs its case in the leaf dispatcher, or records holding it throw.
#define FFM_GRID_5_0_0(X) X(false, 9, 1, 5, 0, false) X(false, 9, 1, 5, 0, true) X(false, 9, 0, 5, 0, false) X(false, 9, 0, 5, 0, true) \
    X(false, 11, 1, 5, 0, false) X(false, 11, 1, 5, 0, true) X(false, 11, 0, 5, 0, false) X(false, 11, 0, 5, 0, true) \
    X(false, 32767, 1, 5, 0, false) X(false, 32767, 1, 5, 0, true) X(false, 32767, 0, 5, 0, false) X(false, 32767, 0, 5, 0, true)
#define FFM_GRID_5_0_1(X) X(false, 9, 1, 5, 1, false) X(false, 9, 1, 5, 1, true) X(false, 9, 0, 5, 1, false) X(false, 9, 0, 5, 1, true) \
    X(false, 11, 1, 5, 1, false) X(false, 11, 1, 5, 1, true) X(false, 11, 0, 5, 1, false) X(false, 11, 0, 5, 1, true) \
    X(false, 32767, 1, 5, 1, false) X(false, 32767, 1, 5, 1, true) X(false, 32767, 0, 5, 1, false) X(false, 32767, 0, 5, 1, true)
// A mode besides -1, 0 and 1 needs a case in the level dispatcher and two groups of twelve rows at
// each of the ten levels. Without the case, a record holding mode 2 throws before its logging,
// register and cap bytes are read.
#define FFM_GRID_5_1_M(X) X(true, 9, 1, 5, -1, false) X(true, 9, 1, 5, -1, true) X(true, 9, 0, 5, -1, false) X(true, 9, 0, 5, -1, true) \
    X(true, 11, 1, 5, -1, false) X(true, 11, 1, 5, -1, true) X(true, 11, 0, 5, -1, false) X(true, 11, 0, 5, -1, true) \
    X(true, 32767, 1, 5, -1, false) X(true, 32767, 1, 5, -1, true) X(true, 32767, 0, 5, -1, false) X(true, 32767, 0, 5, -1, true)
#define FFM_GRID_5_1_0(X) X(true, 9, 1, 5, 0, false) X(true, 9, 1, 5, 0, true) X(true, 9, 0, 5, 0, false) X(true, 9, 0, 5, 0, true) \
    X(true, 11, 1, 5, 0, false) X(true, 11, 1, 5, 0, true) X(true, 11, 0, 5, 0, false) X(true, 11, 0, 5, 0, true) \
    X(true, 32767, 1, 5, 0, false) X(true, 32767, 1, 5, 0, true) X(true, 32767, 0, 5, 0, false) X(true, 32767, 0, 5, 0, true)
#define FFM_GRID_5_1_1(X) X(true, 9, 1, 5, 1, false) X(true, 9, 1, 5, 1, true) X(true, 9, 0, 5, 1, false) X(true, 9, 0, 5, 1, true) \
    X(true, 11, 1, 5, 1, false) X(true, 11, 1, 5, 1, true) X(true, 11, 0, 5, 1, false) X(true, 11, 0, 5, 1, true) \
    X(true, 32767, 1, 5, 1, false) X(true, 32767, 1, 5, 1, true) X(true, 32767, 0, 5, 1, false) X(true, 32767, 0, 5, 1, true)
// Level 6 is the last whose entry nodes have class -9; the grid does not follow that split and
// keeps the same three classes on both sides of it.
#define FFM_GRID_6_0_M(X) X(false, 9, 1, 6, -1, false) X(false, 9, 1, 6, -1, true) X(false, 9, 0, 6, -1, false) X(false, 9, 0, 6, -1, true) \
    X(false, 11, 1, 6, -1, false) X(false, 11, 1, 6, -1, true) X(false, 11, 0, 6, -1, false) X(false, 11, 0, 6, -1, true) \
    X(false, 32767, 1, 6, -1, false) X(false, 32767, 1, 6, -1, true) X(false, 32767, 0, 6, -1, false) X(false, 32767, 0, 6, -1, true)
#define FFM_GRID_6_0_0(X) X(false, 9, 1, 6, 0, false) X(false, 9, 1, 6, 0, true) X(false, 9, 0, 6, 0, false) X(false, 9, 0, 6, 0, true) \
    X(false, 11, 1, 6, 0, false) X(false, 11, 1, 6, 0, true) X(false, 11, 0, 6, 0, false) X(false, 11, 0, 6, 0, true) \
    X(false, 32767, 1, 6, 0, false) X(false, 32767, 1, 6, 0, true) X(false, 32767, 0, 6, 0, false) X(false, 32767, 0, 6, 0, true)
#define FFM_GRID_6_0_1(X) X(false, 9, 1, 6, 1, false) X(false, 9, 1, 6, 1, true) X(false, 9, 0, 6, 1, false) X(false, 9, 0, 6, 1, true) \
    X(false, 11, 1, 6, 1, false) X(false, 11, 1, 6, 1, true) X(false, 11, 0, 6, 1, false) X(false, 11, 0, 6, 1, true) \
    X(false, 32767, 1, 6, 1, false) X(false, 32767, 1, 6, 1, true) X(false, 32767, 0, 6, 1, false) X(false, 32767, 0, 6, 1, true)
// X cannot glue the mode into a name with the token-pasting operator: -1 is a minus sign and a
// number, and a name joined to a minus sign is no valid token.
#define FFM_GRID_6_1_M(X) X(true, 9, 1, 6, -1, false) X(true, 9, 1, 6, -1, true) X(true, 9, 0, 6, -1, false) X(true, 9, 0, 6, -1, true) \
    X(true, 11, 1, 6, -1, false) X(true, 11, 1, 6, -1, true) X(true, 11, 0, 6, -1, false) X(true, 11, 0, 6, -1, true) \
    X(true, 32767, 1, 6, -1, false) X(true, 32767, 1, 6, -1, true) X(true, 32767, 0, 6, -1, false) X(true, 32767, 0, 6, -1, true)
#define FFM_GRID_6_1_0(X) X(true, 9, 1, 6, 0, false) X(true, 9, 1, 6, 0, true) X(true, 9, 0, 6, 0, false) X(true, 9, 0, 6, 0, true) \
    X(true, 11, 1, 6, 0, false) X(true, 11, 1, 6, 0, true) X(true, 11, 0, 6, 0, false) X(true, 11, 0, 6, 0, true) \
    X(true, 32767, 1, 6, 0, false) X(true, 32767, 1, 6, 0, true) X(true, 32767, 0, 6, 0, false) X(true, 32767, 0, 6, 0, true)
#define FFM_GRID_6_1_1(X) X(true, 9, 1, 6, 1, false) X(true, 9, 1, 6, 1, true) X(true, 9, 0, 6, 1, false) X(true, 9, 0, 6, 1, true) \
    X(true, 11, 1, 6, 1, false) X(true, 11, 1, 6, 1, true) X(true, 11, 0, 6, 1, false) X(true, 11, 0, 6, 1, true) \
    X(true, 32767, 1, 6, 1, false) X(true, 32767, 1, 6, 1, true) X(true, 32767, 0, 6, 1, false) X(true, 32767, 0, 6, 1, true)
// The entry nodes use class -11 from this level on, but no grid row does: a level-7 record of
// class -11 would throw, since the leaf's further classes belong to level 2.
#define FFM_GRID_7_0_M(X) X(false, 9, 1, 7, -1, false) X(false, 9, 1, 7, -1, true) X(false, 9, 0, 7, -1, false) X(false, 9, 0, 7, -1, true) \
    X(false, 11, 1, 7, -1, false) X(false, 11, 1, 7, -1, true) X(false, 11, 0, 7, -1, false) X(false, 11, 0, 7, -1, true) \
    X(false, 32767, 1, 7, -1, false) X(false, 32767, 1, 7, -1, true) X(false, 32767, 0, 7, -1, false) X(false, 32767, 0, 7, -1, true)
#define FFM_GRID_7_0_0(X) X(false, 9, 1, 7, 0, false) X(false, 9, 1, 7, 0, true) X(false, 9, 0, 7, 0, false) X(false, 9, 0, 7, 0, true) \
    X(false, 11, 1, 7, 0, false) X(false, 11, 1, 7, 0, true) X(false, 11, 0, 7, 0, false) X(false, 11, 0, 7, 0, true) \
    X(false, 32767, 1, 7, 0, false) X(false, 32767, 1, 7, 0, true) X(false, 32767, 0, 7, 0, false) X(false, 32767, 0, 7, 0, true)
#define FFM_GRID_7_0_1(X) X(false, 9, 1, 7, 1, false) X(false, 9, 1, 7, 1, true) X(false, 9, 0, 7, 1, false) X(false, 9, 0, 7, 1, true) \
    X(false, 11, 1, 7, 1, false) X(false, 11, 1, 7, 1, true) X(false, 11, 0, 7, 1, false) X(false, 11, 0, 7, 1, true) \
    X(false, 32767, 1, 7, 1, false) X(false, 32767, 1, 7, 1, true) X(false, 32767, 0, 7, 1, false) X(false, 32767, 0, 7, 1, true)
// Ten levels, three modes and eight combinations of logging, register mode and cap make 240 leaf
// dispatchers, each naming the three grid classes, which gives the 720 rows. The level-2 exception
// brings the nodes the dispatch reaches to 722.
#define FFM_GRID_7_1_M(X) X(true, 9, 1, 7, -1, false) X(true, 9, 1, 7, -1, true) X(true, 9, 0, 7, -1, false) X(true, 9, 0, 7, -1, true) \
    X(true, 11, 1, 7, -1, false) X(true, 11, 1, 7, -1, true) X(true, 11, 0, 7, -1, false) X(true, 11, 0, 7, -1, true) \
    X(true, 32767, 1, 7, -1, false) X(true, 32767, 1, 7, -1, true) X(true, 32767, 0, 7, -1, false) X(true, 32767, 0, 7, -1, true)
#define FFM_GRID_7_1_0(X) X(true, 9, 1, 7, 0, false) X(true, 9, 1, 7, 0, true) X(true, 9, 0, 7, 0, false) X(true, 9, 0, 7, 0, true) \
    X(true, 11, 1, 7, 0, false) X(true, 11, 1, 7, 0, true) X(true, 11, 0, 7, 0, false) X(true, 11, 0, 7, 0, true) \
    X(true, 32767, 1, 7, 0, false) X(true, 32767, 1, 7, 0, true) X(true, 32767, 0, 7, 0, false) X(true, 32767, 0, 7, 0, true)
#define FFM_GRID_7_1_1(X) X(true, 9, 1, 7, 1, false) X(true, 9, 1, 7, 1, true) X(true, 9, 0, 7, 1, false) X(true, 9, 0, 7, 1, true) \
    X(true, 11, 1, 7, 1, false) X(true, 11, 1, 7, 1, true) X(true, 11, 0, 7, 1, false) X(true, 11, 0, 7, 1, true) \
    X(true, 32767, 1, 7, 1, false) X(true, 32767, 1, 7, 1, true) X(true, 32767, 0, 7, 1, false) X(true, 32767, 0, 7, 1, true)
#define FFM_GRID_8_0_M(X) X(false, 9, 1, 8, -1, false) X(false, 9, 1, 8, -1, true) X(false, 9, 0, 8, -1, false) X(false, 9, 0, 8, -1, true) \
    X(false, 11, 1, 8, -1, false) X(false, 11, 1, 8, -1, true) X(false, 11, 0, 8, -1, false) X(false, 11, 0, 8, -1, true) \
    X(false, 32767, 1, 8, -1, false) X(false, 32767, 1, 8, -1, true) X(false, 32767, 0, 8, -1, false) X(false, 32767, 0, 8, -1, true)
#define FFM_GRID_8_0_0(X) X(false, 9, 1, 8, 0, false) X(false, 9, 1, 8, 0, true) X(false, 9, 0, 8, 0, false) X(false, 9, 0, 8, 0, true) \
    X(false, 11, 1, 8, 0, false) X(false, 11, 1, 8, 0, true) X(false, 11, 0, 8, 0, false) X(false, 11, 0, 8, 0, true) \
    X(false, 32767, 1, 8, 0, false) X(false, 32767, 1, 8, 0, true) X(false, 32767, 0, 8, 0, false) X(false, 32767, 0, 8, 0, true)
#define FFM_GRID_8_0_1(X) X(false, 9, 1, 8, 1, false) X(false, 9, 1, 8, 1, true) X(false, 9, 0, 8, 1, false) X(false, 9, 0, 8, 1, true) \
    X(false, 11, 1, 8, 1, false) X(false, 11, 1, 8, 1, true) X(false, 11, 0, 8, 1, false) X(false, 11, 0, 8, 1, true) \
    X(false, 32767, 1, 8, 1, false) X(false, 32767, 1, 8, 1, true) X(false, 32767, 0, 8, 1, false) X(false, 32767, 0, 8, 1, true)
// The row's argument order is that of the Run template in TNodeCall, so X can hand a row to Run
// unchanged, whereas FindForcedMate needs the two fixed arguments put in.
#define FFM_GRID_8_1_M(X) X(true, 9, 1, 8, -1, false) X(true, 9, 1, 8, -1, true) X(true, 9, 0, 8, -1, false) X(true, 9, 0, 8, -1, true) \
    X(true, 11, 1, 8, -1, false) X(true, 11, 1, 8, -1, true) X(true, 11, 0, 8, -1, false) X(true, 11, 0, 8, -1, true) \
    X(true, 32767, 1, 8, -1, false) X(true, 32767, 1, 8, -1, true) X(true, 32767, 0, 8, -1, false) X(true, 32767, 0, 8, -1, true)
#define FFM_GRID_8_1_0(X) X(true, 9, 1, 8, 0, false) X(true, 9, 1, 8, 0, true) X(true, 9, 0, 8, 0, false) X(true, 9, 0, 8, 0, true) \
    X(true, 11, 1, 8, 0, false) X(true, 11, 1, 8, 0, true) X(true, 11, 0, 8, 0, false) X(true, 11, 0, 8, 0, true) \
    X(true, 32767, 1, 8, 0, false) X(true, 32767, 1, 8, 0, true) X(true, 32767, 0, 8, 0, false) X(true, 32767, 0, 8, 0, true)
#define FFM_GRID_8_1_1(X) X(true, 9, 1, 8, 1, false) X(true, 9, 1, 8, 1, true) X(true, 9, 0, 8, 1, false) X(true, 9, 0, 8, 1, true) \
    X(true, 11, 1, 8, 1, false) X(true, 11, 1, 8, 1, true) X(true, 11, 0, 8, 1, false) X(true, 11, 0, 8, 1, true) \
    X(true, 32767, 1, 8, 1, false) X(true, 32767, 1, 8, 1, true) X(true, 32767, 0, 8, 1, false) X(true, 32767, 0, 8, 1, true)
// Level 9 is the last case of RunByLevel; a record of level 10 throws there before any other
// switch is read. A further level would take six groups here, their names in FFM_GRID, two rows in
// each entry group and its own case.
#define FFM_GRID_9_0_M(X) X(false, 9, 1, 9, -1, false) X(false, 9, 1, 9, -1, true) X(false, 9, 0, 9, -1, false) X(false, 9, 0, 9, -1, true) \
    X(false, 11, 1, 9, -1, false) X(false, 11, 1, 9, -1, true) X(false, 11, 0, 9, -1, false) X(false, 11, 0, 9, -1, true) \
    X(false, 32767, 1, 9, -1, false) X(false, 32767, 1, 9, -1, true) X(false, 32767, 0, 9, -1, false) X(false, 32767, 0, 9, -1, true)
#define FFM_GRID_9_0_0(X) X(false, 9, 1, 9, 0, false) X(false, 9, 1, 9, 0, true) X(false, 9, 0, 9, 0, false) X(false, 9, 0, 9, 0, true) \
    X(false, 11, 1, 9, 0, false) X(false, 11, 1, 9, 0, true) X(false, 11, 0, 9, 0, false) X(false, 11, 0, 9, 0, true) \
    X(false, 32767, 1, 9, 0, false) X(false, 32767, 1, 9, 0, true) X(false, 32767, 0, 9, 0, false) X(false, 32767, 0, 9, 0, true)
#define FFM_GRID_9_0_1(X) X(false, 9, 1, 9, 1, false) X(false, 9, 1, 9, 1, true) X(false, 9, 0, 9, 1, false) X(false, 9, 0, 9, 1, true) \
    X(false, 11, 1, 9, 1, false) X(false, 11, 1, 9, 1, true) X(false, 11, 0, 9, 1, false) X(false, 11, 0, 9, 1, true) \
    X(false, 32767, 1, 9, 1, false) X(false, 32767, 1, 9, 1, true) X(false, 32767, 0, 9, 1, false) X(false, 32767, 0, 9, 1, true)
#define FFM_GRID_9_1_M(X) X(true, 9, 1, 9, -1, false) X(true, 9, 1, 9, -1, true) X(true, 9, 0, 9, -1, false) X(true, 9, 0, 9, -1, true) \
    X(true, 11, 1, 9, -1, false) X(true, 11, 1, 9, -1, true) X(true, 11, 0, 9, -1, false) X(true, 11, 0, 9, -1, true) \
    X(true, 32767, 1, 9, -1, false) X(true, 32767, 1, 9, -1, true) X(true, 32767, 0, 9, -1, false) X(true, 32767, 0, 9, -1, true)
#define FFM_GRID_9_1_0(X) X(true, 9, 1, 9, 0, false) X(true, 9, 1, 9, 0, true) X(true, 9, 0, 9, 0, false) X(true, 9, 0, 9, 0, true) \
    X(true, 11, 1, 9, 0, false) X(true, 11, 1, 9, 0, true) X(true, 11, 0, 9, 0, false) X(true, 11, 0, 9, 0, true) \
    X(true, 32767, 1, 9, 0, false) X(true, 32767, 1, 9, 0, true) X(true, 32767, 0, 9, 0, false) X(true, 32767, 0, 9, 0, true)
// The last row, X(true, 32767, 0, 9, 1, true), has place 648 + 36 + 24 + 11 = 719 counted from
// zero, which agrees with 720 rows in all.
#define FFM_GRID_9_1_1(X) X(true, 9, 1, 9, 1, false) X(true, 9, 1, 9, 1, true) X(true, 9, 0, 9, 1, false) X(true, 9, 0, 9, 1, true) \
    X(true, 11, 1, 9, 1, false) X(true, 11, 1, 9, 1, true) X(true, 11, 0, 9, 1, false) X(true, 11, 0, 9, 1, true) \
    X(true, 32767, 1, 9, 1, false) X(true, 32767, 1, 9, 1, true) X(true, 32767, 0, 9, 1, false) X(true, 32767, 0, 9, 1, true)

// A group has to be named here as well as defined: one left out raises no error in this header,
// but its twelve rows vanish from whatever expands FFM_GRID, though not from a file that expands
// the group itself. The 60 names run by level, then logging, then mode, two lines to a level. One
// X passes through all of them, so it learns what differs from the row's arguments alone.
#define FFM_GRID(X) \
    FFM_GRID_0_0_M(X) FFM_GRID_0_0_0(X) FFM_GRID_0_0_1(X) \
    FFM_GRID_0_1_M(X) FFM_GRID_0_1_0(X) FFM_GRID_0_1_1(X) \
    FFM_GRID_1_0_M(X) FFM_GRID_1_0_0(X) FFM_GRID_1_0_1(X) \
    FFM_GRID_1_1_M(X) FFM_GRID_1_1_0(X) FFM_GRID_1_1_1(X) \
    FFM_GRID_2_0_M(X) FFM_GRID_2_0_0(X) FFM_GRID_2_0_1(X) \
    FFM_GRID_2_1_M(X) FFM_GRID_2_1_0(X) FFM_GRID_2_1_1(X) \
    FFM_GRID_3_0_M(X) FFM_GRID_3_0_0(X) FFM_GRID_3_0_1(X) \
    FFM_GRID_3_1_M(X) FFM_GRID_3_1_0(X) FFM_GRID_3_1_1(X) \
    FFM_GRID_4_0_M(X) FFM_GRID_4_0_0(X) FFM_GRID_4_0_1(X) \
    FFM_GRID_4_1_M(X) FFM_GRID_4_1_0(X) FFM_GRID_4_1_1(X) \
    FFM_GRID_5_0_M(X) FFM_GRID_5_0_0(X) FFM_GRID_5_0_1(X) \
    FFM_GRID_5_1_M(X) FFM_GRID_5_1_0(X) FFM_GRID_5_1_1(X) \
    FFM_GRID_6_0_M(X) FFM_GRID_6_0_0(X) FFM_GRID_6_0_1(X) \
    FFM_GRID_6_1_M(X) FFM_GRID_6_1_0(X) FFM_GRID_6_1_1(X) \
    FFM_GRID_7_0_M(X) FFM_GRID_7_0_0(X) FFM_GRID_7_0_1(X) \
    FFM_GRID_7_1_M(X) FFM_GRID_7_1_0(X) FFM_GRID_7_1_1(X) \
    FFM_GRID_8_0_M(X) FFM_GRID_8_0_0(X) FFM_GRID_8_0_1(X) \
    FFM_GRID_8_1_M(X) FFM_GRID_8_1_0(X) FFM_GRID_8_1_1(X) \
    FFM_GRID_9_0_M(X) FFM_GRID_9_0_0(X) FFM_GRID_9_0_1(X) \
    FFM_GRID_9_1_M(X) FFM_GRID_9_1_0(X) FFM_GRID_9_1_1(X)

// The entry nodes of the pass after White's first move: levels 0 to 6 with class -9, 7 to 9
// with class -11 and every level with -32767 (a quicker-mate depth set by the user). One group
// per logging switch and mode, one instance file each.
#define FFM_ENTRIES_0_M(X) X(false, -9, 0, -1) X(false, -9, 1, -1) X(false, -9, 2, -1) X(false, -9, 3, -1) X(false, -9, 4, -1) X(false, -9, 5, -1) \
    X(false, -9, 6, -1) X(false, -11, 7, -1) X(false, -11, 8, -1) X(false, -11, 9, -1) \
    X(false, -32767, 0, -1) X(false, -32767, 1, -1) X(false, -32767, 2, -1) X(false, -32767, 3, -1) X(false, -32767, 4, -1) X(false, -32767, 5, -1) \
    X(false, -32767, 6, -1) X(false, -32767, 7, -1) X(false, -32767, 8, -1) X(false, -32767, 9, -1)
// In the entry groups the first digit of the name is the logging switch and the second the mode;
// the level varies inside the group, unlike in the grid. Seven rows of class -9, three of class
// -11 and ten of class -32767 make 20. X(false, -11, 7, 0) stands for FindForcedMate<false, true,
// -11, 1, 7, 0, true, false>, so level and mode are the third and fourth arguments here, not the
// fourth and fifth.
#define FFM_ENTRIES_0_0(X) X(false, -9, 0, 0) X(false, -9, 1, 0) X(false, -9, 2, 0) X(false, -9, 3, 0) X(false, -9, 4, 0) X(false, -9, 5, 0) \
    X(false, -9, 6, 0) X(false, -11, 7, 0) X(false, -11, 8, 0) X(false, -11, 9, 0) \
    X(false, -32767, 0, 0) X(false, -32767, 1, 0) X(false, -32767, 2, 0) X(false, -32767, 3, 0) X(false, -32767, 4, 0) X(false, -32767, 5, 0) \
    X(false, -32767, 6, 0) X(false, -32767, 7, 0) X(false, -32767, 8, 0) X(false, -32767, 9, 0)
// Each level has two rows, one of the level's own class and one of class -32767. Code that names
// an entry node therefore has to choose -9 up to level 6 and -11 from level 7; class -9 at level 7
// has no row.
#define FFM_ENTRIES_0_1(X) X(false, -9, 0, 1) X(false, -9, 1, 1) X(false, -9, 2, 1) X(false, -9, 3, 1) X(false, -9, 4, 1) X(false, -9, 5, 1) \
    X(false, -9, 6, 1) X(false, -11, 7, 1) X(false, -11, 8, 1) X(false, -11, 9, 1) \
    X(false, -32767, 0, 1) X(false, -32767, 1, 1) X(false, -32767, 2, 1) X(false, -32767, 3, 1) X(false, -32767, 4, 1) X(false, -32767, 5, 1) \
    X(false, -32767, 6, 1) X(false, -32767, 7, 1) X(false, -32767, 8, 1) X(false, -32767, 9, 1)
// The dispatch through TFFMGridNode cannot start a thread in an entry node: it fixes the second
// template argument to false, and here that argument is true. Neither off-grid list holds a row of
// class -9.
#define FFM_ENTRIES_1_M(X) X(true, -9, 0, -1) X(true, -9, 1, -1) X(true, -9, 2, -1) X(true, -9, 3, -1) X(true, -9, 4, -1) X(true, -9, 5, -1) \
    X(true, -9, 6, -1) X(true, -11, 7, -1) X(true, -11, 8, -1) X(true, -11, 9, -1) \
    X(true, -32767, 0, -1) X(true, -32767, 1, -1) X(true, -32767, 2, -1) X(true, -32767, 3, -1) X(true, -32767, 4, -1) X(true, -32767, 5, -1) \
    X(true, -32767, 6, -1) X(true, -32767, 7, -1) X(true, -32767, 8, -1) X(true, -32767, 9, -1)
#define FFM_ENTRIES_1_0(X) X(true, -9, 0, 0) X(true, -9, 1, 0) X(true, -9, 2, 0) X(true, -9, 3, 0) X(true, -9, 4, 0) X(true, -9, 5, 0) \
    X(true, -9, 6, 0) X(true, -11, 7, 0) X(true, -11, 8, 0) X(true, -11, 9, 0) \
    X(true, -32767, 0, 0) X(true, -32767, 1, 0) X(true, -32767, 2, 0) X(true, -32767, 3, 0) X(true, -32767, 4, 0) X(true, -32767, 5, 0) \
    X(true, -32767, 6, 0) X(true, -32767, 7, 0) X(true, -32767, 8, 0) X(true, -32767, 9, 0)
// Register mode 1 and the cap off are fixed for entry nodes and so left out of the rows. An entry
// node in register mode 0 would need a fifth argument and a change to every X that takes these
// rows.
#define FFM_ENTRIES_1_1(X) X(true, -9, 0, 1) X(true, -9, 1, 1) X(true, -9, 2, 1) X(true, -9, 3, 1) X(true, -9, 4, 1) X(true, -9, 5, 1) \
    X(true, -9, 6, 1) X(true, -11, 7, 1) X(true, -11, 8, 1) X(true, -11, 9, 1) \
    X(true, -32767, 0, 1) X(true, -32767, 1, 1) X(true, -32767, 2, 1) X(true, -32767, 3, 1) X(true, -32767, 4, 1) X(true, -32767, 5, 1) \
    X(true, -32767, 6, 1) X(true, -32767, 7, 1) X(true, -32767, 8, 1) X(true, -32767, 9, 1)
// Six groups of 20 rows make 120 entry nodes; with the 720 grid rows and the 11 off-grid nodes the
// table names 851 nodes. The spawner rows come to 720 + 9 = 729, as the entry nodes and the two
// class 7 nodes have none.
#define FFM_ENTRIES(X) FFM_ENTRIES_0_M(X) FFM_ENTRIES_0_0(X) FFM_ENTRIES_0_1(X) FFM_ENTRIES_1_M(X) FFM_ENTRIES_1_0(X) FFM_ENTRIES_1_1(X)

// Nodes outside the grid: the level-2 nodes of negative class that the entry nodes of levels 7
// to 9 run before a queen capture; the mate-doubt nodes (class 0 at levels 0 and 3 with the
// queen-move cap, class 3 at level 3); and the reply counting's nodes (class 7, register mode
// -1, level 2 and its level-3 retry).
#define FFM_OFF_GRID_NODES(X) \
    X(false, -11, 1, 2, -1, false) X(false, -11, 1, 2, 0, false) X(false, -11, 1, 2, 1, false) \
    X(false, -32767, 1, 2, -1, false) X(false, -32767, 1, 2, 0, false) X(false, -32767, 1, 2, 1, false) \
    X(false, 0, 1, 0, 0, true) X(false, 0, 1, 3, 0, true) X(false, 3, 1, 3, 0, false) \
    X(false, 7, -1, 2, 1, false) X(false, 7, -1, 3, 1, false)

// Spawner rows beyond the grid's: the classes other than 9, 11 and 32767 whose nodes hold the
// split call. Of them only the level-2 nodes of class -11 and -32767 without logging, in
// register mode 1 and other-heuristics mode 0 split (the dispatch knows them besides the
// grid); a node of any other such class searches its candidates itself, as no level thread
// could run it.
#define FFM_OFF_GRID_SPAWNERS(X) \
    X(false, 0, 1, 0, 0, true) \
    X(false, -11, 1, 2, -1, false) X(false, -11, 1, 2, 0, false) X(false, -11, 1, 2, 1, false) \
    X(false, -32767, 1, 2, -1, false) X(false, -32767, 1, 2, 0, false) X(false, -32767, 1, 2, 1, false) \
    X(false, 0, 1, 3, 0, true) X(false, 3, 1, 3, 0, false)
