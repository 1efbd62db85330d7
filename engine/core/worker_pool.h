// WorkerPool: a few persistent threads that share out the iterations of one loop at a time with
// the thread that asks. The engine's collision pass uses it to sweep independent
// movers side by side (engine/collision/col_pass.h).
//
// Two builds of it exist and CMake picks one (engine/CMakeLists.txt, option STAY_ABOARD_THREADS):
// core/workers/pool_threads.cpp runs on std::thread; core/workers/pool_inline.cpp, for targets
// without threads (the web build), runs every iteration on the calling thread and reports one
// hardware thread.
#pragma once

#include <memory>

class WorkerPool {
 public:
  // Body of a loop: handles the iterations [begin, end). Called from several threads at once,
  // each time with a different range.
  using Task = void (*)(void* context, int begin, int end);

  // threads counts the calling thread: WorkerPool(2) starts one worker. The workers wait
  // asleep between loops and are joined by the destructor.
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return threads_; }

  // Runs task over [0, count) in ranges of at most chunk iterations, handed out first come
  // first served to the workers and the calling thread; returns once every range is done.
  // Not reentrant: one loop at a time, asked from one thread.
  void Run(int count, int chunk, Task task, void* context);

  // The hardware threads this process may run on: its CPU affinity where the system has one
  // (at least 1; 1 where the build has no threads).
  static int HardwareThreads();
  // False for the build without threads, whose pools run everything on the calling thread.
  static bool Available();

 private:
  struct Shared;
  int threads_ = 1;
  std::unique_ptr<Shared> shared_;
};

// BackgroundTask: one job at a time on a thread of its own while the caller goes on, for work
// whose result can wait (the refining of a mesh's triangle tree). In the build without threads
// Start runs the job on the calling thread before it returns.
class BackgroundTask {
 public:
  using Job = void (*)(void* context);

  BackgroundTask();
  ~BackgroundTask();  // waits for the job
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;

  // Starts job(context); the last one started must be Done.
  void Start(Job job, void* context);
  // The job started last has finished (true when none was started).
  bool Done() const;
  // Waits until it has.
  void Wait();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
