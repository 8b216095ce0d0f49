# The generation of register data: small types are generated in seconds in a working
# directory of their own, and their longest mates are the known ones (KQK 10 moves, KRK 16).

# genreg_case(<type> <entries> <longest mate>)
function(genreg_case type entries longest)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/genreg_work_${type})
  add_test(NAME genreg.${type} COMMAND genreg ${type} ${dir} 2)
  set_tests_properties(genreg.${type} PROPERTIES
    PASS_REGULAR_EXPRESSION "^type ${type}\nentries ${entries}\nlongest mate ${longest}\n[0-9]+\n$"
    FAIL_REGULAR_EXPRESSION "error:"
    LABELS "tools;genreg")
endfunction()

genreg_case(Q 40960 10)
genreg_case(R 40960 16)
