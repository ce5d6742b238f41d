kelvane_add_variant(${KELVANE_TEST_EXE} cp932 "ProgramFolderDoubleByte.*" LC_ALL=ja_JP.UTF-8)
