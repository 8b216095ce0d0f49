# Perft node counts of published positions: the move generators, the move makers and the
# per-node self-checks of the perft tool must reproduce them exactly. The deep cases carry
# the "slow" label.

# perft_case(<name> <fen> <depth> <count> [slow])
function(perft_case name fen depth count)
  add_test(NAME perft.${name}.d${depth} COMMAND perft "${fen}" ${depth})
  set(labels "tools;perft")
  if(ARGN STREQUAL "slow")
    set(labels "slow;perft")
  endif()
  set_tests_properties(perft.${name}.d${depth} PROPERTIES
    PASS_REGULAR_EXPRESSION "(^|\n)${count}\n$"
    FAIL_REGULAR_EXPRESSION "error:"
    LABELS "${labels}")
endfunction()

set(_start "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
set(_kiwipete "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1")
set(_endgame "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1")
# The same endgame with colours exchanged and the board turned: Black to move, same counts.
set(_endgame_black "8/4p1p1/8/1r3P1K/kp5R/3P4/2P5/8 b - - 0 1")
set(_promotions "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1")
set(_promotions_black "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1")
set(_checks "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8")
# A position of the endgame's tree with the checking pawn just double-stepped, in both colours:
# White's root carries the en-passant square in the problem record, Black's root is reached by
# making the double step; the two mirrored trees must agree.
set(_ep_white "8/8/3p4/1Pp4r/1K5k/1R3p2/4P1P1/8 w - c6 0 3")
set(_ep_black "8/4p1p1/1r3P2/1k5K/1pP4R/3P4/8/8 b - c3 0 3")
set(_quiet "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10")

perft_case(start "${_start}" 4 197281)
perft_case(start "${_start}" 5 4865609 slow)
perft_case(kiwipete "${_kiwipete}" 3 97862)
perft_case(kiwipete "${_kiwipete}" 4 4085603 slow)
perft_case(endgame "${_endgame}" 4 43238)
perft_case(endgame "${_endgame}" 5 674624 slow)
perft_case(endgame_black "${_endgame_black}" 4 43238)
perft_case(promotions "${_promotions}" 3 9467)
perft_case(promotions "${_promotions}" 4 422333 slow)
perft_case(promotions_black "${_promotions_black}" 3 9467)
perft_case(checks "${_checks}" 3 62379)
perft_case(checks "${_checks}" 4 2103487 slow)
perft_case(ep_white "${_ep_white}" 4 23435)
perft_case(ep_black "${_ep_black}" 4 23435)
perft_case(quiet "${_quiet}" 3 89890)
perft_case(quiet "${_quiet}" 4 3894594 slow)

# The bulk mode counts the last ply by the legality filter: the same counts, one ply deeper
# in the default run.
foreach(_case "start;${_start};5;4865609" "kiwipete;${_kiwipete};4;4085603"
              "promotions_black;${_promotions_black};4;422333" "endgame_black;${_endgame_black};5;674624")
  list(GET _case 0 _name)
  list(GET _case 1 _fen)
  list(GET _case 2 _depth)
  list(GET _case 3 _count)
  add_test(NAME perft.${_name}.bulk.d${_depth} COMMAND perft --bulk "${_fen}" ${_depth})
  set_tests_properties(perft.${_name}.bulk.d${_depth} PROPERTIES
    PASS_REGULAR_EXPRESSION "(^|\n)${_count}\n$" LABELS "tools;perft")
endforeach()

# A refused position prints the board's reason.
add_test(NAME perft.refused.three_black_bishops COMMAND perft "1nbqkbnr/bppppppp/p7/8/8/8/8/4K3 w - - 0 1" 1)
set_tests_properties(perft.refused.three_black_bishops PROPERTIES
  PASS_REGULAR_EXPRESSION "^error: More promoted pieces of one colour than pawns missing\\.\n$" LABELS "tools;perft")
