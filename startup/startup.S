/* The loader's entry: the boot firmware jumps to the image's first byte, wherever it placed the
 * image. Until the jump at the end this runs at that load address, so it uses registers only and
 * branches relative to the program counter; absolute addresses serve only as data. */

#include "layout/constants.h"
#include "platform/mips/cp0.h"

/* The Status bits that start-up clears: interrupts off, no exception or error level, kernel mode. */
#define STATUS_CLEARED (MIPS_STATUS_IE | MIPS_STATUS_EXL | MIPS_STATUS_ERL | MIPS_STATUS_KSU)

	.set	noreorder
	.set	noat

	.section .text.entry, "ax", @progbits
	.align	2
	.globl	startup
	.type	startup, @function
startup:
	/* No watchpoint or pending software interrupt may fire while the image moves. */
	mtc0	$zero, CP0_WATCHLO
	mtc0	$zero, CP0_WATCHHI
	mtc0	$zero, CP0_CAUSE

	/* Kernel mode, interrupts off, no exception or error level; BEV and the mask kept. */
	mfc0	$t0, CP0_STATUS
	li	$t1, MIPS_STATUS_CU0 | STATUS_CLEARED
	or	$t0, $t0, $t1
	xori	$t0, $t0, STATUS_CLEARED
	mtc0	$t0, CP0_STATUS
	ehb

	/* kseg0 cached write-back: the copy and everything after it run through the cache. */
	mfc0	$t0, CP0_CONFIG
	li	$t1, ~MIPS_CONFIG_K0_MASK
	and	$t0, $t0, $t1
	ori	$t0, $t0, MIPS_CONFIG_K0_WB
	mtc0	$t0, CP0_CONFIG
	/* A nop is no barrier: it only puts one instruction between this write and the next
	 * coprocessor-0 write. The ehb after Compare is the barrier before the first load or store
	 * through kseg0. */
	nop

	mtc0	$zero, CP0_COUNT
	mtc0	$zero, CP0_COMPARE
	ehb

	/* relocation_delta = where this runs - where it was linked to run. */
	bal	1f
	 nop
1:	la	$t1, 1b
	subu	$t2, $ra, $t1
	beqz	$t2, clear_variables
	 nop

	/* Ascending word copy to RUN_ADDRESS. The image at its load address ends below
	 * RUN_ADDRESS, so no word is overwritten before it is read. */
	la	$t3, startup			/* destination: RUN_ADDRESS */
	addu	$t4, $t3, $t2			/* source: the image's actual first byte */
	la	$t5, BSS_START
copy_word:
	lw	$t6, 0($t4)
	addiu	$t4, $t4, 4
	addiu	$t3, $t3, 4
	slt	$t7, $t3, $t5
	bnez	$t7, copy_word
	 sw	$t6, -4($t3)			/* the word just loaded, at the destination before the advance */

	/* The copy was written through the data cache and will be fetched as instructions. */
	la	$t3, startup
	li	$t7, ~(LOADER_CACHE_LINE_SIZE - 1)
	and	$t3, $t3, $t7
	and	$t5, $t5, $t7
	beq	$t3, $t5, copy_done
	 nop
maintain_line:
	cache	MIPS_CACHE_HIT_WRITEBACK_INV_D, 0($t3)
	addiu	$t3, $t3, LOADER_CACHE_LINE_SIZE
	bne	$t3, $t5, maintain_line
	 cache	MIPS_CACHE_HIT_INVALIDATE_I, -LOADER_CACHE_LINE_SIZE($t3)	/* the same line, after its data */
copy_done:
	sync

clear_variables:
	la	$t3, BSS_START
	la	$t5, BSS_END
clear_word:
	beq	$t3, $t5, set_stack
	 nop
	sw	$zero, 0($t3)
	b	clear_word
	 addiu	$t3, $t3, 4

set_stack:
	la	$sp, STACK_TOP - LOADER_STACK_RESERVE

	/* Absolute: this is the jump that carries execution into the copy. */
	la	$t0, boot_kernel
	jr	$t0
	 nop
	.size	startup, . - startup
