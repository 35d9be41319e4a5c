/* The sample kernel, linked where kernels are entered. Its image is code and read-only data
 * only, so that it is still what the loader decoded when it checksums itself. */

#include "layout/constants.h"

OUTPUT_ARCH(mips)
ENTRY(kernel_entry)

SECTIONS
{
	. = LOADER_LOAD_ADDRESS;
	kernel_image_start = .;
	.text : {
		KEEP(*(.text.entry))
		*(.text .text.*)
	}
	.rodata : {
		*(.rodata .rodata.*)
	}
	.data : {
		*(.data .data.* .sdata .sdata.*)
	}
	kernel_image_end = .;

	.bss (NOLOAD) : ALIGN(16) {
		*(.bss .bss.* .sbss .sbss.* COMMON)
		. = ALIGN(16);
		. += 0x1000;
		kernel_stack_top = .;
	}

	/DISCARD/ : {
		*(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.comment) *(.gnu.attributes)
		*(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.mdebug.*)
	}
}

ASSERT(kernel_entry == LOADER_LOAD_ADDRESS, "the kernel is entered at its first byte")
ASSERT(SIZEOF(.data) == 0, "no writable data: the image must not change before it is checksummed")
