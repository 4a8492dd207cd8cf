# int testPoppedBytes(void* procedure, int bytes): pushes `bytes` zero bytes as
# arguments, calls the procedure and returns how many bytes it removed from
# the stack, so a test can prove a stdcall procedure pops exactly its arguments.
        .text
        .globl  testPoppedBytes
        .type   testPoppedBytes, @function
testPoppedBytes:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %esi
        pushl   %edi
        pushl   %ebx
        movl    8(%ebp), %edx
        movl    12(%ebp), %ecx
        movl    %esp, %esi
        subl    %ecx, %esp
        movl    %esp, %edi
        xorl    %eax, %eax
        cld
        rep stosb
        call    *%edx
        movl    %esi, %ecx
        subl    %esp, %ecx
        movl    12(%ebp), %eax
        subl    %ecx, %eax
        movl    %esi, %esp
        popl    %ebx
        popl    %edi
        popl    %esi
        popl    %ebp
        ret
        .size   testPoppedBytes, . - testPoppedBytes
        .section .note.GNU-stack,"",@progbits
