# These runs are timed against each other (a stall may cost one time limit
# and a few seconds, no more): they run alone, so that the suite's other
# Wine processes do not stretch one run of a pair and not the other.
set_tests_properties(${KELVANE_TEST_EXE} PROPERTIES RUN_SERIAL TRUE)
