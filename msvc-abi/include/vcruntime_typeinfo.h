// type_info, bad_cast and bad_typeid as the Visual C++ run time declares them. The layout (the
// virtual table, then the undecorated-name cache and the decorated name) is what the compiler's
// type descriptors hold; comparing, hashing and naming go to vcruntime140.dll.
#pragma once

#include <vcruntime.h>
#include <vcruntime_exception.h>

#pragma pack(push, _CRT_PACKING)

extern "C" {
struct __type_info_node {
  void *_MemPtr;
  __type_info_node *_Next;
};
extern __type_info_node __type_info_root_node;

// The decorated name runs on past its one declared character, so sizeof does not cover the whole
// object. A copy would cut the name short, which is why construction and copying are deleted.
struct __std_type_info_data {
  const char *_UndecoratedName;
  const char _DecoratedName[1];
  __std_type_info_data() = delete;
  __std_type_info_data(const __std_type_info_data &) = delete;
  __std_type_info_data &operator=(const __std_type_info_data &) = delete;
};

_VCRTIMP int __cdecl __std_type_info_compare(const __std_type_info_data *left, const __std_type_info_data *right);
_VCRTIMP size_t __cdecl __std_type_info_hash(const __std_type_info_data *data);
_VCRTIMP const char *__cdecl __std_type_info_name(__std_type_info_data *data, __type_info_node *root);
}

extern "C++" class type_info {
 public:
  type_info(const type_info &) = delete;
  type_info &operator=(const type_info &) = delete;

  size_t hash_code() const noexcept { return __std_type_info_hash(&_Data); }
  // Two modules can each hold a descriptor of the same type, so equality is left to the run time's
  // comparison and not decided by address alone.
  bool operator==(const type_info &other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) == 0; }
  bool before(const type_info &other) const noexcept { return __std_type_info_compare(&_Data, &other._Data) < 0; }
  // The run time may store the undecorated name in the object, so it takes a non-const pointer;
  // this const method can pass one only because _Data is mutable.
  const char *name() const noexcept { return __std_type_info_name(&_Data, &__type_info_root_node); }
  const char *raw_name() const noexcept { return _Data._DecoratedName; }

  // Being virtual, the destructor gives the class the virtual table pointer that precedes _Data in
  // the layout.
  virtual ~type_info() noexcept;

 private:
  mutable __std_type_info_data _Data;
};

namespace std {
using ::type_info;

class bad_cast : public exception {
 public:
  bad_cast() noexcept : exception("bad cast", 1) {}
  // The message pointer is kept without a copy, so the text must outlive the exception; a string
  // literal does.
  static bad_cast __construct_from_string_literal(const char *const message) noexcept { return bad_cast(message, 1); }

 private:
  bad_cast(const char *const message, int) noexcept : exception(message, 1) {}
};

class bad_typeid : public exception {
 public:
  bad_typeid() noexcept : exception("bad typeid", 1) {}
  static bad_typeid __construct_from_string_literal(const char *const message) noexcept {
    return bad_typeid(message, 1);
  }

 private:
  // The message constructor is private, so the derived class needs this friendship to call it.
  friend class __non_rtti_object;
  bad_typeid(const char *const message, int) noexcept : exception(message, 1) {}
};

class __non_rtti_object : public bad_typeid {
 public:
  static __non_rtti_object __construct_from_string_literal(const char *const message) noexcept {
    return __non_rtti_object(message, 1);
  }

 private:
  __non_rtti_object(const char *const message, int) noexcept : bad_typeid(message, 1) {}
};
}  // namespace std

#pragma pack(pop)
