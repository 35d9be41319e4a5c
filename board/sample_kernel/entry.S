/* The sample kernel's entry, its first byte. It keeps the stack pointer it was entered with for
 * the report (a0..a3 pass straight through), moves to a stack of its own behind its image, reports
 * and halts. */

	.set	noreorder

	.section .text.entry, "ax", @progbits
	.globl	kernel_entry
	.type	kernel_entry, @function
kernel_entry:
	move	$t0, $sp
	la	$sp, kernel_stack_top
	addiu	$sp, $sp, -24		/* o32: room for four argument words, the fifth at 16 */
	jal	kernel_main
	 sw	$t0, 16($sp)		/* the entry stack pointer is kernel_main's fifth argument */
halt:
	b	halt
	 nop
	.size	kernel_entry, . - kernel_entry
