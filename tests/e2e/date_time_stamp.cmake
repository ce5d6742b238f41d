# The same stamp test under a locale whose date and time forms differ from
# the default entry's en_US.
kelvane_add_variant(${KELVANE_TEST_EXE} en_GB "DateTimeStamp.*" LC_ALL=en_GB.UTF-8)
# Wine keeps the user's date and time forms in the prefix's registry, which a
# process started under another locale rewrites: a run under en_GB beside
# the en_US tests would hand them its forms, and take theirs.
set_tests_properties(${KELVANE_TEST_EXE}_en_GB PROPERTIES RUN_SERIAL TRUE)
