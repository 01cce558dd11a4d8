/* The .COM program: the code at offset 0x100 of the PSP's segment, the data in a segment
   of its own that starts on the first paragraph after the code. The data is linked at
   offset 0 and loaded (in the file) right behind the code. */
ENTRY(_start)
SECTIONS {
  . = 0x100;
  /* .text.codetable, among .text.*, is the constant tables marked CODE_TABLE: read only
     through readCodeTable, which copies them from CS. */
  .text : { *(.text.start) *(.text.startup .text.startup.*) *(.text .text.*) }
  __data_load = ALIGN(16);
  __data_paragraph = __data_load / 16;
  .data 0 : AT(__data_load) {
    LONG(0)  /* offset 0 is the null pointer: no object may have it */
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
