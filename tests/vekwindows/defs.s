; A program with the debug records and tables the compiler writes for
; defs.c with its #define, typedef and label names (qvppc +debug -p-xx),
; the sections placed by hand, with a start-up and abs() beside it:
;  1  #define LIMIT 7
;  2  typedef int count_t;
;  3  int abs(int i);
;  4  count_t total;
;  5  int main(void)
;  6  {
;  7      count_t k;
;  8      k = LIMIT;
;  9      total = abs(-k);
; 10  done:
; 11      return total;   /* not strlen (total) */
; 12  }
.sconst: section .text,-long
        org     $1100
.vtext: section .text
        org     $1200
        switch  .bss
        org     $4000
        switch  .text
        org     $1000
        xdef    __stext,_abs
__stext:
        e_lis   r1,$1
        e_bl    _main
        dc.w    0
_abs:
        se_cmpi r3,0
        se_bge  A1
        se_neg  r3
A1:
        se_blr
	switch	.debug
	.dopt	"defs.c:0",L2
	.dfile	"defs.c"
L5:
	dc.l	L11
	dc.l	L7
L11:
	dc.b	"defs.c",0
	dc.b	140
L31:
	dc.b	"main",0
	dc.b	6
L51:
	dc.l	14336
	.dtable	"defs.c~main"
L7:
	dc.l	L71
	dc.l	L5
	dc.l	L31
	dc.l	6
	dc.l	12
	dc.l	402653184
	dc.l	L51
	dc.l	L32
	dc.l	L12
L52:
	dc.b	"k",0
	dc.b	4
L72:
	dc.l	1
L13:
	dc.b	"done",0
	dc.b	18
L32:
	dc.l	L52
	dc.l	5
	dc.l	402653184
	dc.l	L72
	dc.l	L13
	dc.l	L3
	dc.l	1476395008
	dc.l	0
	dc.l	0
L12:
	.dstring	"~abs"
	dc.l	1
	.dstring	"~total"
	dc.l	1
	switch	.sconst
	align	4
L6:
	dc.l	_total
	switch	.vtext
	even
_main:
	.dstart	"defs.c~_main:6-6"
	subi	r1,12
OFST:	set	12
	stw	r31,8(r1)
	stw	r2,4(r1)
	mflr	r0
	stw	r0,0(r1)
	.dcall	"12,0,_main"
	la	r2,L6
	.dentry	"defs.c~_main:-12.12.0.0"
	.dline	"defs.c:8.4-8.13"
	li	r31,7
	.dline	"defs.c:9.4-9.19"
	.dcall	":_abs"
	mr	r3,r31
	neg	r3
	bl	_abs
	.dcall	"_main:_abs"
	lwz	r4,0(r2)
	stw	r3,0(r4)
L3:
	.dline	"defs.c:11.4-11.16"
	lwz	r3,0(r2)
	lwz	r3,0(r3)
	.dline	"defs.c:12"
	.dquit	"defs.c~_main:0"
	lwz	r0,0(r1)
	mtlr	r0
	lwz	r2,4(r1)
	lwz	r31,8(r1)
	addi	r1,12
	blr
	.dendfn	"defs.c:12-12"
	switch	.debug
L71:
	dc.l	0
	dc.l	L5
	dc.l	0
	dc.l	1
	dc.l	12
	dc.l	0
	dc.l	0
	dc.l	L33
L53:
	dc.b	"count_t",0
	dc.b	17
L73:
	dc.b	"total",0
	dc.b	6
L14:
	dc.l	12288
L33:
	dc.l	L53
	dc.l	0
	dc.l	402653184
	dc.l	0
	dc.l	L73
	dc.l	_total
	dc.l	402653184
	dc.l	L14
	dc.l	0
	.dstring	"~#LIMIT"
	dc.b	"7",0
	xdef	_main
	switch	.bss
	align	4
_total:
	ds.l	1
	xdef	_total
	xref.l	_abs
	align	4
	switch	.debug
L2:
	dc.l	256
	dc.l	128
	dc.l	64
	dc.l	0
	dc.l	512
	dc.l	0
	dc.l	32
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	dc.l	0
	end
