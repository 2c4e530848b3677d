// The few run-time internals that the C++ library's statically linked sources use: allocation on
// the C run time's heap and a pointer that frees it.
#pragma once

#include <malloc.h>
#include <stdlib.h>

#define _malloc_crt malloc
#define _calloc_crt calloc
#define _free_crt free
#define _malloc_crt_t(type, count) static_cast<type *>(malloc(sizeof(type) * (count)))
#define _calloc_crt_t(type, count) static_cast<type *>(calloc((count), sizeof(type)))

#ifdef __cplusplus
template <typename T>
class __crt_unique_heap_ptr {
 public:
  __crt_unique_heap_ptr() noexcept = default;
  explicit __crt_unique_heap_ptr(T *pointer) noexcept : pointer_(pointer) {}
  __crt_unique_heap_ptr(const __crt_unique_heap_ptr &) = delete;
  __crt_unique_heap_ptr &operator=(const __crt_unique_heap_ptr &) = delete;
  ~__crt_unique_heap_ptr() noexcept { free(pointer_); }

  __crt_unique_heap_ptr &operator=(T *pointer) noexcept {
    free(pointer_);
    pointer_ = pointer;
    return *this;
  }

  T *get() const noexcept { return pointer_; }
  T *detach() noexcept {
    T *pointer = pointer_;
    pointer_ = nullptr;
    return pointer;
  }
  explicit operator bool() const noexcept { return pointer_ != nullptr; }

 private:
  T *pointer_ = nullptr;
};
#endif
