/* Sections of the device test, included by each board's script after its
 * MEMORY regions FLASH and RAM. The stack grows down from the end of RAM. */
ENTRY(reset_handler)

SECTIONS
{
  .text : {
    KEEP(*(.vectors))
    *(EXCLUDE_FILE(*libzelrds.a: *libc_nano.a: *libgcc.a:) .text EXCLUDE_FILE(*libzelrds.a: *libc_nano.a: *libgcc.a:) .text.*)
    /* The library's code and the C library and compiler functions it calls
     * in one range, which bench/embedded.sh traces. */
    . = ALIGN(4);
    __traced_start = .;
    *libzelrds.a:*(.text .text.*)
    *libc_nano.a:*(.text .text.*)
    *libgcc.a:*(.text .text.*)
    __traced_end = .;
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > FLASH

  .ARM.exidx : { *(.ARM.exidx*) } > FLASH

  .data : {
    . = ALIGN(4);
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(4);
    __data_end = .;
  } > RAM AT > FLASH
  __data_load = LOADADDR(.data);

  .bss (NOLOAD) : {
    . = ALIGN(4);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > RAM

  __stack_top = ORIGIN(RAM) + LENGTH(RAM);
  __stack_limit = __bss_end;
}
