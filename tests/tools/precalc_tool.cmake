# The data generator of the application (src/chess/tools): KQK, KRK and KPK from nothing in a
# working directory of their own, with their known longest mates (KQK 10 moves, KRK 16, KPK 28);
# a second run leaves the finished files as they are; --overwrite makes the same file again.
add_test(NAME precalc_tool.GeneratesKeepsAndOverwrites
         COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tarnwick-precalc>
                 -DDIR=${CMAKE_CURRENT_BINARY_DIR}/precalc_tool_work
                 -P ${CMAKE_CURRENT_SOURCE_DIR}/precalc_tool_check.cmake)
# COST: its seconds on two cores, so a parallel run starts it among the first (tests/test_costs.cmake).
set_tests_properties(precalc_tool.GeneratesKeepsAndOverwrites PROPERTIES LABELS "tools" COST 16)
