// The binary shape of the classes that cross the DLL boundary.
//
// Windows hosts are mostly built with the Microsoft C++ ABI (MSVC,
// clang-cl), whose virtual table gives a virtual destructor one slot: a
// deleting destructor that takes flags (bit 0: free the object, bit 1: an
// array of them, with its element count in the word in front of the first
// element). The Itanium ABI that GCC follows gives it two slots. So on
// Windows every boundary class keeps the Microsoft order whichever compiler
// builds it: slot 0 is the deleting destructor, then the operations in
// their documented order. Built by GCC (mingw), the class gets that slot
// as an explicit first virtual function and its ordinary virtual destructor
// after the operations, where hosts of the Microsoft ABI never look.
// Elsewhere, and under MSVC, the destructor simply comes first.
//
//   class ITevRTPSession {
//    public:
//     TEVRTP_INTERFACE_DESTRUCTOR_SLOT(ITevRTPSession)
//     virtual int CreateStapaPacket(...) = 0;
//     ...
//     TEVRTP_INTERFACE_DESTRUCTOR_TAIL(ITevRTPSession)
//   };
//
// The packet classes, which a host may create with new and new[], also get
// class-level allocation functions on Windows, defined in the DLL: every
// packet is freed by the heap that allocated it. They return null instead
// of throwing, so a host's new-expression gives null when memory runs out.
#ifndef TEVRTP_ABI_H
#define TEVRTP_ABI_H

#include <stddef.h>

#include "tevrtp_export.h"

#if defined(_WIN32) && !defined(_MSC_VER)
#include <new>

// Objects the library implements behind an interface are single objects
// made by its factories, never elements of a host's new[]: bit 1 cannot
// reach this slot.
#define TEVRTP_INTERFACE_DESTRUCTOR_SLOT(Class)             \
  virtual void* TevrtpDeletingDestructor(unsigned int flags) { \
    if (flags & 1u) {                                          \
      delete this;                                             \
    } else {                                                   \
      this->~Class();                                          \
    }                                                          \
    return this;                                               \
  }
#define TEVRTP_INTERFACE_DESTRUCTOR_TAIL(Class) \
  virtual ~Class() {}
// Defined in the DLL; handles both flag bits.
#define TEVRTP_CLASS_DESTRUCTOR_SLOT(Class) virtual void* TevrtpDeletingDestructor(unsigned int flags);
#define TEVRTP_CLASS_DESTRUCTOR_TAIL(Class) virtual ~Class();
#define TEVRTP_CLASS_HEAP                                                              \
  static void* TEVRTP_CALL operator new(size_t size) noexcept;                                     \
  static void* TEVRTP_CALL operator new[](size_t size) noexcept;                                   \
  static void* TEVRTP_CALL operator new(size_t size, const std::nothrow_t&) noexcept;              \
  static void* TEVRTP_CALL operator new[](size_t size, const std::nothrow_t&) noexcept;            \
  static void TEVRTP_CALL operator delete(void* block) noexcept;                                   \
  static void TEVRTP_CALL operator delete[](void* block) noexcept;                                 \
  static void TEVRTP_CALL operator delete(void* block, const std::nothrow_t&) noexcept;            \
  static void TEVRTP_CALL operator delete[](void* block, const std::nothrow_t&) noexcept;

#else

#define TEVRTP_INTERFACE_DESTRUCTOR_SLOT(Class) \
  virtual ~Class() {}
#define TEVRTP_INTERFACE_DESTRUCTOR_TAIL(Class)
#define TEVRTP_CLASS_DESTRUCTOR_SLOT(Class) virtual ~Class();
#define TEVRTP_CLASS_DESTRUCTOR_TAIL(Class)
#if defined(_WIN32)
// The same functions as above, as a host of the Microsoft ABI sees them.
#define TEVRTP_CLASS_HEAP                                  \
  static void* TEVRTP_CALL operator new(size_t size) noexcept;         \
  static void* TEVRTP_CALL operator new[](size_t size) noexcept;       \
  static void TEVRTP_CALL operator delete(void* block) noexcept;       \
  static void TEVRTP_CALL operator delete[](void* block) noexcept;
#else
#define TEVRTP_CLASS_HEAP
#endif

#endif

#endif  // TEVRTP_ABI_H
