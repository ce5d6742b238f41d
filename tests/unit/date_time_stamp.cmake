# The stamp test sets the user's date and time forms in the prefix's
# registry for a moment; no other test may run meanwhile.
set_tests_properties(${KELVANE_TEST_EXE} PROPERTIES RUN_SERIAL TRUE)
