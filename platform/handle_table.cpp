/*
 * Turns handles into the records behind them, for GDI objects and files alike. Adding a record
 * issues the next number, and finding or removing looks it up; a removed record is the caller's to
 * delete. The table's lock covers the lookup only, not later use of the record.
 */
#include <unordered_map>

#include "platform/platform_internal.h"

namespace {

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, PlatformObject*> objects;
  uintptr_t next = 0x1000;
};

HandleTable& table() {
  static HandleTable* instance = new HandleTable;  // outlives every static destructor
  return *instance;
}

}  // namespace

uintptr_t __platformAddObject(PlatformObject* object) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Numbers are not reused on removal, so a stale handle does not find a newer object.
  t.next += 4;
  t.objects.emplace(t.next, object);
  return t.next;
}

PlatformObject* __platformFindObject(uintptr_t handle) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto found = t.objects.find(handle);
  return found == t.objects.end() ? nullptr : found->second;
}

PlatformObject* __platformRemoveObject(uintptr_t handle) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> guard(t.lock);
  auto found = t.objects.find(handle);
  if (found == t.objects.end()) return nullptr;
  PlatformObject* object = found->second;
  t.objects.erase(found);
  return object;
}

std::recursive_mutex& __platformGdiLock() {
  static std::recursive_mutex* lock = new std::recursive_mutex;
  return *lock;
}
