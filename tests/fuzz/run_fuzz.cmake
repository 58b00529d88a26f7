# Runs the fuzz target for RUNS inputs from the seed corpus in a scratch folder, removed
# afterwards; fails when the fuzzer reports a crash, a leak, a hang or a huge allocation, whose
# input is kept in OUTPUT. Its own notes stay; the game's messages about refused files are left
# out. The fuzzer's own random source starts from SEED, so a run goes the same way every time
# and a test run never fails by the luck of its mutations; longer runs with other seeds are for
# looking for faults, not for the test suite.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/tmp ${OUTPUT})
set(ENV{TMPDIR} ${WORK}/tmp)
execute_process(
  COMMAND ${FUZZER} -runs=${RUNS} -seed=${SEED} -timeout=10 -close_fd_mask=2
          -print_final_stats=1 -artifact_prefix=${OUTPUT}/ ${WORK}/corpus ${SEEDS}
  RESULT_VARIABLE result)
file(REMOVE_RECURSE ${WORK})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the fuzzer stopped with ${result}; the input that did it is in ${OUTPUT}")
endif()
