// The global allocation functions and their tags, as the Visual C++ run time declares them.
#pragma once

#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)

extern "C++" {
namespace std {
// A scoped enumeration does not convert from an integer, so an alignment cannot be taken for the
// size in the sized forms of operator delete below.
enum class align_val_t : size_t {};

struct nothrow_t {
  explicit nothrow_t() = default;
};

extern const nothrow_t nothrow;
}  // namespace std

// These are not marked as imports: Memory.cpp defines them for the module that links it. This form
// throws when allocation fails, so its result is not null; the nothrow form returns null instead.
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new(size_t size);
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new(size_t size, const std::nothrow_t &) noexcept;
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new[](size_t size);
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new[](size_t size, const std::nothrow_t &) noexcept;
void __CRTDECL operator delete(void *block) noexcept;
void __CRTDECL operator delete(void *block, const std::nothrow_t &) noexcept;
void __CRTDECL operator delete[](void *block) noexcept;
void __CRTDECL operator delete[](void *block, const std::nothrow_t &) noexcept;
void __CRTDECL operator delete(void *block, size_t size) noexcept;
void __CRTDECL operator delete[](void *block, size_t size) noexcept;

// Aligned blocks come from _aligned_malloc and must go back through a delete that takes an
// alignment, which calls _aligned_free. Handing one to plain free would corrupt the heap.
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new(size_t size, std::align_val_t alignment);
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new(size_t size, std::align_val_t alignment,
                                                           const std::nothrow_t &) noexcept;
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new[](size_t size, std::align_val_t alignment);
[[nodiscard]] _VCRT_ALLOCATOR void *__CRTDECL operator new[](size_t size, std::align_val_t alignment,
                                                             const std::nothrow_t &) noexcept;
void __CRTDECL operator delete(void *block, std::align_val_t alignment) noexcept;
// A new expression with the same extra arguments calls this form when the constructor throws.
void __CRTDECL operator delete(void *block, std::align_val_t alignment, const std::nothrow_t &) noexcept;
void __CRTDECL operator delete[](void *block, std::align_val_t alignment) noexcept;
void __CRTDECL operator delete[](void *block, std::align_val_t alignment, const std::nothrow_t &) noexcept;
void __CRTDECL operator delete(void *block, size_t size, std::align_val_t alignment) noexcept;
void __CRTDECL operator delete[](void *block, size_t size, std::align_val_t alignment) noexcept;

#define __PLACEMENT_NEW_INLINE
[[nodiscard]] inline void *__CRTDECL operator new(size_t, void *where) noexcept { return where; }
// The storage belongs to the caller, so there is nothing to release when a constructor throws
// during placement new.
inline void __CRTDECL operator delete(void *, void *) noexcept {}

#define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void *__CRTDECL operator new[](size_t, void *where) noexcept { return where; }
inline void __CRTDECL operator delete[](void *, void *) noexcept {}
}

#pragma pack(pop)
