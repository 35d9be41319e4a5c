/* Layout of the floor program, at the loader's run address as the loader's decoder runs: code,
 * strings, the stream, then its few variables, an 8 KiB stack and the decoder's cells. */

#include "layout/constants.h"

OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(floor_entry)

SECTIONS
{
	. = LOADER_RUN_ADDRESS;

	.text : {
		KEEP(*(.text.entry))
		*(.text .text.*)
	}

	.rodata ALIGN(4) : {
		*(.rodata .rodata.*)
	}

	.payload ALIGN(4) : {
		floor_stream = .;
		KEEP(*(.payload))
		floor_stream_end = .;
	}

	.bss ALIGN(LOADER_CACHE_LINE_SIZE) (NOLOAD) : {
		*(.bss .bss.* .sbss .sbss.* COMMON)
	}
	floor_stack_top = ALIGN(., LOADER_CACHE_LINE_SIZE) + LOADER_STACK_SIZE;
	floor_heap = floor_stack_top;
	/* Cells for lc + lp up to 4, with room to spare. */
	floor_heap_end = floor_heap + 0x40000;

	.forbidden (NOLOAD) : {
		*(.data .data.* .sdata .sdata.* .got .got.* .ctors .dtors .init_array* .fini_array*)
	}

#include "layout/outside_image.ld.h"
}

ASSERT(SIZEOF(.forbidden) == 0, "the floor program must not need initialised data")
ASSERT(floor_entry == LOADER_RUN_ADDRESS, "floor_entry must be the program's first byte")
