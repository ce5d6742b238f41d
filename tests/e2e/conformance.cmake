# The whole run again under other user locales; under ja_JP the ANSI code
# page is 932, where the double-byte case runs (it skips elsewhere).
kelvane_add_variant(${KELVANE_TEST_EXE} en_GB "Conformance.*" LC_ALL=en_GB.UTF-8)
kelvane_add_variant(${KELVANE_TEST_EXE} de_DE "Conformance.*" LC_ALL=de_DE.UTF-8)
kelvane_add_variant(${KELVANE_TEST_EXE} ja_JP "Conformance*" LC_ALL=ja_JP.UTF-8)
