# Start-up of the cross compiler's programs on the simulator: a stack, main,
# then __stop, where the runner stops. The simulator's memory starts zeroed,
# so .bss needs no clearing.
	.text
	.globl _start
_start:
	lis 1,stacktop@ha
	addi 1,1,stacktop@l
	bl main
	.globl __stop
__stop:
	b __stop
	.bss
	.balign 16
	.space 65536
stacktop:
	.space 64
