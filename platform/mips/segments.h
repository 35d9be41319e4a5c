/* The unmapped segments of MIPS32: kseg0 (cached) and kseg1 (uncached) both map the low 512 MiB of
 * the physical address space one to one, without a TLB.
 *
 * Read by C++, by the assembler and by link scripts: plain macros only. */
#ifndef PLATFORM_MIPS_SEGMENTS_H
#define PLATFORM_MIPS_SEGMENTS_H

#define MIPS_KSEG0          0x80000000
#define MIPS_KSEG1          0xA0000000
#define MIPS_KSEG2          0xC0000000
#define MIPS_PHYSICAL_MASK  0x1FFFFFFF

/* The uncached address of a physical address (or of the same place seen through kseg0). */
#define KSEG1ADDR(address)  (((address) & MIPS_PHYSICAL_MASK) | MIPS_KSEG1)

#endif
