/* Entry of the floor program: a stack, one call, then the halt that ends the run. The program is
 * loaded at its link address, so nothing moves. */

	.set	noreorder

	.section .text.entry, "ax", @progbits
	.align	2
	.globl	floor_entry
	.type	floor_entry, @function
floor_entry:
	la	$sp, floor_stack_top - 16
	jal	floor_main
	 nop
halt:
	b	halt			/* the board ends the run at this loop */
	 nop
	.size	floor_entry, . - floor_entry
