// CHandleRegistry: the live objects behind one sort of handle. It tells whether a handle a
// caller gives names a live object and finds it. The tables of kernel objects, menus, and the
// drawing layer's objects, DCs and icons are each one of these.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>

// How a registry makes its handles.
enum class HandleValues {
  // Fresh numbers, never reused, so a stale handle names nothing.
  Numbers,
  // The object's own address: the drawing layer reads its objects straight through the
  // handle. An address can come back for a later object.
  Addresses,
};

// Holder is the registry's share of the object: std::unique_ptr<T> when the registry owns
// it alone, std::shared_ptr<T> when callers keep counted references beyond a lookup (a
// kernel object outlives the closing of its handle while another thread waits on it).
// Thread-safe; objects are destroyed outside the registry's lock.
template <typename T, typename Holder>
class CHandleRegistry {
 public:
  // Numbered handles start at nFirst and step by 4: never 0, never odd.
  explicit CHandleRegistry(HandleValues values, uintptr_t nFirst = 0x1000)
      : m_nRemovals(NextEpoch()), m_values(values), m_nNext(nFirst) {}
  CHandleRegistry(const CHandleRegistry&) = delete;
  CHandleRegistry& operator=(const CHandleRegistry&) = delete;

  // Registers the object under a new handle; nKind (not negative) is what a typed lookup
  // asks for, 0 in a registry of one kind. An object is registered once. Null for no object.
  void* Add(Holder object, int nKind = 0) {
    if (!object) return nullptr;
    std::lock_guard<std::mutex> hold(m_lock);
    uintptr_t key = 0;
    if (m_values == HandleValues::Numbers) {
      key = m_nNext;
      m_nNext += 4;
    } else {
      key = reinterpret_cast<uintptr_t>(object.get());
    }
    m_objects.emplace(key, Entry{std::move(object), nKind});
    return reinterpret_cast<void*>(key);
  }

  static constexpr int kAnyKind = -1;

  // The object of a live handle (registered with that kind, unless any kind is asked for), or
  // null. The pointer stays good only while no other thread may remove the handle; where one
  // may, hold a shared reference from Share instead.
  T* Find(const void* handle, int nKind = kAnyKind) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const Entry* entry = EntryOf(handle, nKind);
    return entry != nullptr ? entry->object.get() : nullptr;
  }
  // Drawing calls ask this of the same DC many times a frame: the handle this thread last
  // found live is answered without the lock while nothing has been removed since.
  bool Contains(const void* handle) const {
    thread_local LiveHandle t_last;
    const uint64_t nRemovals = m_nRemovals.load(std::memory_order_acquire);
    if (handle != nullptr && t_last.pRegistry == this && t_last.pHandle == handle &&
        t_last.nRemovals == nRemovals)
      return true;
    if (Find(handle) == nullptr) return false;
    t_last = LiveHandle{this, handle, nRemovals};
    return true;
  }

  // A counted reference to a live handle's object (shared holders only), or empty.
  Holder Share(const void* handle, int nKind = kAnyKind) const {
    std::lock_guard<std::mutex> hold(m_lock);
    const Entry* entry = EntryOf(handle, nKind);
    return entry != nullptr ? entry->object : Holder();
  }

  // Unregisters a live handle and hands back the registry's share of its object, which the
  // caller lets go of outside the lock; empty when the handle names nothing.
  Holder Remove(const void* handle) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == m_objects.end()) return Holder();
    Holder object = std::move(found->second.object);
    m_objects.erase(found);
    m_nRemovals.fetch_add(1, std::memory_order_release);
    return object;
  }

  // True when fn(const T&) holds for a live object; runs under the lock, so fn must not call
  // back into this registry.
  template <typename Fn>
  bool AnyOf(Fn fn) const {
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_objects)
      if (fn(static_cast<const T&>(*entry.second.object))) return true;
    return false;
  }

  size_t Count() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_objects.size();
  }

 private:
  struct Entry {
    Holder object;
    int nKind;
  };
  struct LiveHandle {
    const CHandleRegistry* pRegistry = nullptr;
    const void* pHandle = nullptr;
    uint64_t nRemovals = 0;
  };

  static uint64_t NextEpoch() {
    static std::atomic<uint64_t> s_nRegistries{0};
    return (s_nRegistries.fetch_add(1) + 1) << 40;
  }

  const Entry* EntryOf(const void* handle, int nKind) const {
    if (handle == nullptr) return nullptr;
    auto found = m_objects.find(reinterpret_cast<uintptr_t>(handle));
    if (found == m_objects.end()) return nullptr;
    if (nKind != kAnyKind && found->second.nKind != nKind) return nullptr;
    return &found->second;
  }

  mutable std::mutex m_lock;
  std::unordered_map<uintptr_t, Entry> m_objects;
  // Moves on with every handle removed; starts apart from every other registry's, so a
  // registry made where an earlier one was never answers from that one's handles.
  std::atomic<uint64_t> m_nRemovals;
  const HandleValues m_values;
  uintptr_t m_nNext;
};
