/* The loader's link layout. Code from the image's first byte, startup first; the read-only
 * strings; zero fill to a multiple of 4; the .lzma stream to the image's end. Behind the image,
 * on the next cache line: the eight variables, the stack, then the decoder's cells. The link is
 * redone for every stream, since these addresses follow from its length. */

#include "layout/constants.h"

OUTPUT_FORMAT("elf32-tradbigmips")
OUTPUT_ARCH(mips)
ENTRY(startup)

SECTIONS
{
	. = LOADER_RUN_ADDRESS;

	.text : {
		KEEP(*(.text.entry))
		*(.text .text.*)
	}

	.rodata ALIGN(4) : {
		*(.rodata.loader_strings)
	}

	.payload ALIGN(4) : {
		PAYLOAD_START = .;
		KEEP(*(.payload))
		PAYLOAD_END = .;
	}

	BSS_START = ALIGN(PAYLOAD_END, LOADER_CACHE_LINE_SIZE);
	.bss BSS_START (NOLOAD) : {
		*(.bss.loader_variables)
	}
	BSS_END = BSS_START + LOADER_VARIABLES_SIZE;
	STACK_TOP = BSS_END + LOADER_STACK_SIZE;
	probability_workspace = STACK_TOP;

	/* Nothing of these may exist: the image holds no initialised data and no table, and the
	 * variables are the only thing behind it. */
	.forbidden (NOLOAD) : {
		*(.data .data.* .sdata .sdata.* .sbss .sbss.* .scommon .bss .bss.* COMMON)
		*(.rodata .rodata.* .got .got.* .lit4 .lit8 .ctors .dtors .init_array* .fini_array*)
	}

#include "layout/outside_image.ld.h"
}

ASSERT(SIZEOF(.forbidden) == 0, "initialised data, tables or other variables would land in the loader image")
ASSERT(SIZEOF(.bss) == LOADER_VARIABLES_SIZE, "the loader's variables must be exactly eight words at BSS_START")
ASSERT(ADDR(.text) == LOADER_RUN_ADDRESS && startup == LOADER_RUN_ADDRESS, "startup must be the image's first byte")
ASSERT(BSS_START - LOADER_RUN_ADDRESS <= LOADER_RUN_ADDRESS - LOADER_LOAD_ADDRESS, "image too large: its copy (BSS_START - RUN_ADDRESS) would not fit below RUN_ADDRESS from LOAD_ADDRESS")
