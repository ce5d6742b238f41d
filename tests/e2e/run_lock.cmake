# The held and the free start are timed against a stalled run: alone, so
# that the suite's other Wine processes stretch none of them.
set_tests_properties(${KELVANE_TEST_EXE} PROPERTIES RUN_SERIAL TRUE)
