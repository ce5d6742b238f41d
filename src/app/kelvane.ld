/* The layout of kelvane.exe, which links no C runtime: its code, constants
   and import tables in one read-only executable section, then the
   uninitialised data, the manifest resource and the relocations. Every
   section's file size is rounded up to 512 bytes, so fewer sections waste
   less; nothing is writable and executable at once, and the relocations
   (with them ASLR) stay.

   ld fills the import directory from an output section named .idata or,
   without one, from symbols named after the import pieces; those symbols
   are defined below, image-relative, which is how ld reads them. Build and
   check: cmake --build build --target kelvane && ctest -R exe_check */

SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text __image_base__ + __section_alignment__ (READONLY) :
  {
    *(.text) *(SORT(.text$*)) *(.text.*)
    /* A static constructor would need start files to run it: the exe has
       none, so the link fails when one appears (see ASSERT below). */
    __kelvane_ctors = .;
    KEEP (*(.ctors)) KEEP (*(.ctor)) KEEP (*(SORT_BY_NAME(.ctors.*)))
    KEEP (*(.dtors)) KEEP (*(.dtor)) KEEP (*(SORT_BY_NAME(.dtors.*)))
    __kelvane_ctors_end = .;
    /* The TLS directory and its callbacks: nothing refers to them but the
       image's TLS entry, which the linker fills after sections are dropped. */
    KEEP (*(.rdata$tls))
    *(.rdata) *(SORT(.rdata$*))
    /* Import descriptors, their closing null entry, the lookup tables, the
       address table the loader fills (it lifts the write protection for
       that), the hint/name entries and the DLL names: in this order. */
    ".idata$2" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$5))
    ".idata$6" = ABSOLUTE(.) - __image_base__;
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .data BLOCK(__section_alignment__) :
  {
    *(.data) *(.data2) *(SORT(.data$*))
  }
  .bss BLOCK(__section_alignment__) :
  {
    *(.bss) *(SORT(.bss$*)) *(COMMON)
  }
  .rsrc BLOCK(__section_alignment__) :
  {
    KEEP (*(.rsrc)) KEEP (*(SORT(.rsrc$*)))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /* Unwind tables come only from libgcc's objects, and nothing in the exe
     unwinds: there are no exceptions and no runtime to register them. */
  /DISCARD/ :
  {
    *(.eh_frame*)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
    *(.debug$S) *(.debug$T) *(.debug$F)
  }
}

ASSERT(__kelvane_ctors_end == __kelvane_ctors,
       "kelvane.exe has no start files: a static constructor or destructor would never run")
