# The watcher's case has a time limit to keep to: it runs alone, as the
# misbehaving plug-ins' runs do.
set_tests_properties(${KELVANE_TEST_EXE} PROPERTIES RUN_SERIAL TRUE)
