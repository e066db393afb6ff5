#include "zorvik/perthread.h"

#include <windows.h>

#include "zorvik/error.h"

namespace zorvik::detail {

namespace {

// Called by the system, with its calling convention, when a thread ends.
void WINAPI deleteHolder(void* holder) { delete static_cast<PerThreadHolder*>(holder); }

}  // namespace

unsigned long allocatePerThreadSlot() {
  DWORD slot = ::FlsAlloc(deleteHolder);
  if (slot == FLS_OUT_OF_INDEXES) throw Error("Out of fiber-local storage slots");
  return slot;
}

PerThreadHolder* perThreadHolder(unsigned long slot) {
  return static_cast<PerThreadHolder*>(::FlsGetValue(slot));
}

void setPerThreadHolder(unsigned long slot, PerThreadHolder* holder) {
  if (!::FlsSetValue(slot, holder)) throw Error("Cannot keep a per-thread object");
}

}  // namespace zorvik::detail
