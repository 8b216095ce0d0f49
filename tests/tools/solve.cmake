# The solve tool prints each key move in long notation, or "no solution", then the elapsed
# milliseconds on the last line.

# solve_case(<name> <fen> <moves> <expected lines before the time>)
# solve_case(<name> <fen> <moves> <expected lines before the time> [<threads>])
function(solve_case name fen moves expected)
  add_test(NAME solve.${name} COMMAND solve "${fen}" ${moves} ${ARGN})
  set_tests_properties(solve.${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^${expected}\n[0-9]+\n$"
    FAIL_REGULAR_EXPRESSION "error:"
    LABELS "tools;solve")
endfunction()

solve_case(two_promotions "k7/2P5/1K6/8/8/8/8/8 w - - 0 1" 1 "c7-c8Q\nc7-c8R")
solve_case(castling "4rkr1/4p1p1/8/8/8/8/8/4K2R w K - 0 1" 1 "0-0\nRh1-f1")
solve_case(no_solution "8/8/8/8/2k5/8/8/R6K w - - 0 1" 2 "no solution")
solve_case(two_promotions_four_threads "k7/2P5/1K6/8/8/8/8/8 w - - 0 1" 1 "c7-c8Q\nc7-c8R" 4)
solve_case(mate_in_four_three_threads "8/8/8/8/R5K1/8/6k1/8 w - - 0 1" 4 "Ra4-f4" 3)

# A refused position prints "error:" and the reason the board gives for it, and nothing else.
# solve_refusal(<name> <fen> <message as a regular expression>)
function(solve_refusal name fen message)
  add_test(NAME solve.refused.${name} COMMAND solve "${fen}" 1)
  set_tests_properties(solve.refused.${name} PROPERTIES
    PASS_REGULAR_EXPRESSION "^error: ${message}\n$"
    LABELS "tools;solve")
endfunction()

solve_refusal(three_black_bishops "1nbqkbnr/bppppppp/p7/8/8/8/8/4K3 w - - 0 1"
              "More promoted pieces of one colour than pawns missing\\.")
solve_refusal(two_white_kings "4k3/8/8/8/8/8/8/3KK3 w - - 0 1" "Illegal number of kings\\.")
solve_refusal(black_to_move "4k3/8/8/8/8/8/8/R3K3 b - - 0 1" "White must be to move")
solve_refusal(rank_of_seven "4k3/8/8/8/8/8/8/K6 w - - 0 1" "invalid FEN code")
