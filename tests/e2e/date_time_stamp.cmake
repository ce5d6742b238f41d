# The same stamp test under a locale whose date and time forms differ from
# the default entry's en_US.
kelvane_add_variant(${KELVANE_TEST_EXE} en_GB "DateTimeStamp.*" LC_ALL=en_GB.UTF-8)
