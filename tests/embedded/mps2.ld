/* ARM MPS2 with the AN385 (Cortex-M3) or AN386 (Cortex-M4) image: code in
 * SSRAM1 from address 0, data in SSRAM2. */
MEMORY
{
  FLASH (rx) : ORIGIN = 0x00000000, LENGTH = 4M
  RAM (rwx)  : ORIGIN = 0x20000000, LENGTH = 4M
}
INCLUDE sections.ld
