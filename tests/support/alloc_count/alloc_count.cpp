#include "tests/support/alloc_count/alloc_count.h"

#include <malloc.h>  // malloc_usable_size; _msize on Windows

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

namespace {

std::int64_t UsableSize(void* p) {
#ifdef _WIN32
  return static_cast<std::int64_t>(_msize(p));
#else
  return static_cast<std::int64_t>(malloc_usable_size(p));
#endif
}

std::atomic<std::int64_t> g_in_use{0};
std::atomic<std::int64_t> g_peak{0};

void Added(void* p) {
  if (p == nullptr) return;
  const std::int64_t now = g_in_use += UsableSize(p);
  std::int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

void Removed(void* p) {
  if (p != nullptr) g_in_use -= UsableSize(p);
}

}  // namespace

// Sanitizer builds (whose runtime owns malloc) and Windows (whose C library has no internal
// names to forward to) count operator new alone.
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
constexpr bool kCountsMalloc = false;

void* operator new(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Added(p);
  return p;
}
void operator delete(void* p) noexcept {
  Removed(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
// The sanitizer runtime has its own form of every other operator; the forms that pair with the
// delete above must come from here too (temporary buffers use the nothrow one).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  void* p = std::malloc(size == 0 ? 1 : size);
  Added(p);
  return p;
}
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
#else
constexpr bool kCountsMalloc = true;

// glibc's own allocator under its internal names; operator new calls malloc, so it is counted
// through these.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
  void* p = __libc_malloc(size);
  Added(p);
  return p;
}
void* calloc(std::size_t count, std::size_t size) {
  void* p = __libc_calloc(count, size);
  Added(p);
  return p;
}
void* realloc(void* old, std::size_t size) {
  Removed(old);
  void* p = __libc_realloc(old, size);
  // A failed realloc leaves the old block as it was.
  Added(p != nullptr || size == 0 ? p : old);
  return p;
}
void free(void* p) {
  Removed(p);
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
  void* p = __libc_memalign(alignment, size);
  Added(p);
  return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(std::size_t size) { return memalign(4096, size); }
void* pvalloc(std::size_t size) { return memalign(4096, (size + 4095) & ~std::size_t{4095}); }
}
#endif

namespace test_support {

std::int64_t PeakDuring(const std::function<void()>& f) {
  const std::int64_t before = g_in_use.load();
  g_peak = before;
  f();
  return g_peak.load() - before;
}

bool CountsMalloc() { return kCountsMalloc; }

}  // namespace test_support
