// WorkerPool on std::thread: the workers sleep on a condition variable between loops. A loop is
// open while the caller works through it: every thread (the caller too) takes ranges from one
// atomic counter. Once the caller runs out of ranges it closes the loop and waits only for the
// workers that joined it, so a worker the system has not scheduled yet (the machine is shared)
// never holds the caller up; it finds the loop closed when it wakes and sleeps on.
//
// Each loop runs in the caller's floating-point environment (rounding, flush to zero), taken
// afresh every time, so that its iterations round the same on any thread.
#include <algorithm>
#include <atomic>
#include <cfenv>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__linux__)
#include <sched.h>
#endif

#include "engine/core/worker_pool.h"

struct WorkerPool::Shared {
  std::mutex mutex;
  std::condition_variable wake;  // a loop was opened, or the pool is closing
  std::condition_variable idle;  // the last worker in a closed loop left it
  std::uint64_t loop = 0;        // number of the loop opened last
  bool open = false;             // workers may still join that loop
  bool closing = false;
  int active = 0;  // workers in the current loop

  // The current loop (written under the mutex while no worker is in a loop).
  Task task = nullptr;
  void* context = nullptr;
  int count = 0, chunk = 1;
  std::fenv_t environment{};
  std::atomic<int> next{0};

  std::vector<std::thread> workers;

  void TakeRanges() {
    for (;;) {
      const int begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= count) return;
      task(context, begin, std::min(count, begin + chunk));
    }
  }

  void WorkerLoop() {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return closing || (open && loop != seen); });
      if (closing) return;
      seen = loop;
      ++active;
      std::fesetenv(&environment);
      lock.unlock();
      TakeRanges();
      lock.lock();
      if (--active == 0 && !open) idle.notify_one();
    }
  }
};

WorkerPool::WorkerPool(int threads) : threads_(std::max(1, threads)), shared_(new Shared) {
  shared_->workers.reserve(static_cast<std::size_t>(threads_ - 1));
  for (int i = 1; i < threads_; ++i) {
    shared_->workers.emplace_back([s = shared_.get()] { s->WorkerLoop(); });
  }
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closing = true;
  }
  shared_->wake.notify_all();
  for (std::thread& worker : shared_->workers) worker.join();
}

void WorkerPool::Run(int count, int chunk, Task task, void* context) {
  if (count <= 0) return;
  Shared& s = *shared_;
  if (s.workers.empty()) {
    task(context, 0, count);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.task = task;
    s.context = context;
    s.count = count;
    s.chunk = std::max(1, chunk);
    std::fegetenv(&s.environment);
    s.next.store(0, std::memory_order_relaxed);
    ++s.loop;
    s.open = true;
  }
  s.wake.notify_all();
  s.TakeRanges();
  std::unique_lock<std::mutex> lock(s.mutex);
  s.open = false;
  s.idle.wait(lock, [&s] { return s.active == 0; });
}

int WorkerPool::HardwareThreads() {
  // The processors this process may run on (taskset, cgroup cpusets, start /affinity), which
  // can be fewer than the machine has; asked each time, since the set can change while it runs.
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
#elif defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

bool WorkerPool::Available() { return true; }

// A BackgroundTask's thread runs in the floating-point environment of the thread that started
// it, as the pool's loops do.
struct BackgroundTask::State {
  std::thread thread;
  std::atomic<bool> done{true};
};

BackgroundTask::BackgroundTask() : state_(std::make_unique<State>()) {}

BackgroundTask::~BackgroundTask() { Wait(); }

void BackgroundTask::Start(Job job, void* context) {
  Wait();
  State& s = *state_;
  s.done.store(false, std::memory_order_relaxed);
  std::fenv_t environment;
  std::fegetenv(&environment);
  s.thread = std::thread([&s, job, context, environment] {
    std::fesetenv(&environment);
    job(context);
    s.done.store(true, std::memory_order_release);
  });
}

bool BackgroundTask::Done() const { return state_->done.load(std::memory_order_acquire); }

void BackgroundTask::Wait() {
  if (state_->thread.joinable()) state_->thread.join();
}
