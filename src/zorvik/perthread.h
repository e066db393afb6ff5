#pragma once
// One object of a type per thread, made on first use and destroyed when its thread ends.

#include <memory>

namespace zorvik {

#ifdef _WIN32
namespace detail {
struct PerThreadHolder {
  virtual ~PerThreadHolder() = default;
};
template <class T>
struct PerThreadOf final : PerThreadHolder {
  T object;
};
/// A new fiber-local slot whose holder the system deletes when a thread ends.
unsigned long allocatePerThreadSlot();
/// The calling thread's holder in `slot`, or null.
PerThreadHolder* perThreadHolder(unsigned long slot);
/// Stores `holder` in `slot` for the calling thread; throws zorvik::Error when it cannot.
void setPerThreadHolder(unsigned long slot, PerThreadHolder* holder);
}  // namespace detail
#endif

/// The calling thread's own T. On Windows it is kept in fiber-local storage rather than as a
/// thread_local: with the MinGW runtime a thread_local's destructor can run after the
/// runtime has freed the thread's storage, a use after free on every thread that ends.
template <class T>
T& perThread() {
#ifdef _WIN32
  static const unsigned long slot = detail::allocatePerThreadSlot();
  auto* holder = static_cast<detail::PerThreadOf<T>*>(detail::perThreadHolder(slot));
  if (holder == nullptr) {
    auto made = std::make_unique<detail::PerThreadOf<T>>();
    detail::setPerThreadHolder(slot, made.get());
    holder = made.release();
  }
  return holder->object;
#else
  thread_local T object;
  return object;
#endif
}

}  // namespace zorvik
