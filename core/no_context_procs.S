# The procedures of the no-context table: one per size of argument list. Each
# is a real stdcall procedure that returns 0 and pops exactly its arguments, so
# one procedure serves every command whose arguments take that many bytes.
        .text
        .macro NOCONTEXT bytes
        .globl  __glNoContext\bytes
        .hidden __glNoContext\bytes
        .type   __glNoContext\bytes, @function
        .p2align 4
__glNoContext\bytes:
        xorl    %eax, %eax
        .if \bytes
        ret     $\bytes
        .else
        ret
        .endif
        .size   __glNoContext\bytes, . - __glNoContext\bytes
        .endm

        NOCONTEXT 0
        NOCONTEXT 4
        NOCONTEXT 8
        NOCONTEXT 12
        NOCONTEXT 16
        NOCONTEXT 20
        NOCONTEXT 24
        NOCONTEXT 28
        NOCONTEXT 32
        NOCONTEXT 36
        NOCONTEXT 40
        NOCONTEXT 48
        NOCONTEXT 56

        .section .note.GNU-stack,"",@progbits
