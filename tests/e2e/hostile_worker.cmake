# Timed runs and a count of the exe's processes by name: alone, so that
# other tests' Wine processes stretch no run.
set_tests_properties(${KELVANE_TEST_EXE} PROPERTIES RUN_SERIAL TRUE)
