// The global allocation functions, on the C run time's heap, which a host and its modules share:
// what one allocates another may free. A failed allocation asks the new handler, then throws
// std::bad_alloc (or returns null in the nothrow forms). And the stack probe.

#include <malloc.h>

#include <new>

extern "C" _ACRTIMP int __cdecl _callnewh(size_t size);

static void *allocate(size_t size) {
  if (size == 0) size = 1;
  for (;;) {
    if (void *block = malloc(size)) return block;
    if (_callnewh(size) == 0) return nullptr;
  }
}

static void *allocateAligned(size_t size, std::align_val_t alignment) {
  if (size == 0) size = 1;
  for (;;) {
    if (void *block = _aligned_malloc(size, static_cast<size_t>(alignment))) return block;
    if (_callnewh(size) == 0) return nullptr;
  }
}

void *operator new(size_t size) {
  if (void *block = allocate(size)) return block;
  throw std::bad_alloc();
}

void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *block) noexcept { free(block); }
void operator delete[](void *block) noexcept { free(block); }
void operator delete(void *block, size_t) noexcept { free(block); }
void operator delete[](void *block, size_t) noexcept { free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { free(block); }

void *operator new(size_t size, std::align_val_t alignment) {
  if (void *block = allocateAligned(size, alignment)) return block;
  throw std::bad_alloc();
}

void *operator new[](size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void *operator new(size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return allocateAligned(size, alignment);
}
void *operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept {
  return allocateAligned(size, alignment);
}
void operator delete(void *block, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete(void *block, size_t, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete[](void *block, size_t, std::align_val_t) noexcept { _aligned_free(block); }
void operator delete(void *block, std::align_val_t, const std::nothrow_t &) noexcept { _aligned_free(block); }
void operator delete[](void *block, std::align_val_t, const std::nothrow_t &) noexcept { _aligned_free(block); }

// The stack probe the compiler calls before a frame of a page or more, with the frame's size in
// RAX: each page below the stack pointer is touched in turn, so that the guard page moves down
// one page at a time. Microsoft's static run time carries it in every module; Wine's kernel32
// exports one by that name and Microsoft's does not, so without it a module would import it from
// there and fail to load on Windows. It keeps every register but R10, R11 and the flags.
asm(".text\n"
    ".globl __chkstk\n"
    "__chkstk:\n"
    "  pushq %rcx\n"
    "  pushq %rax\n"
    "  leaq 24(%rsp), %rcx\n"  // the stack pointer as the caller had it
    "  cmpq $0x1000, %rax\n"
    "  jb 2f\n"
    "1:\n"
    "  subq $0x1000, %rcx\n"
    "  testq %rcx, (%rcx)\n"
    "  subq $0x1000, %rax\n"
    "  cmpq $0x1000, %rax\n"
    "  jae 1b\n"
    "2:\n"
    "  subq %rax, %rcx\n"
    "  testq %rcx, (%rcx)\n"
    "  popq %rax\n"
    "  popq %rcx\n"
    "  retq\n");
