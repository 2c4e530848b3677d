// The global allocation functions, on the C run time's heap, which a host and its modules share:
// what one allocates another may free. A failed allocation asks the new handler, then throws
// std::bad_alloc (or returns null in the nothrow forms).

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
