// WorkerPool for builds without threads (the web build): no workers; every loop runs on the
// calling thread, in order.
#include <algorithm>

#include "engine/core/worker_pool.h"

struct WorkerPool::Shared {};

WorkerPool::WorkerPool(int threads) : threads_(std::max(1, threads)) {}

WorkerPool::~WorkerPool() = default;

void WorkerPool::Run(int count, int /*chunk*/, Task task, void* context) {
  if (count > 0) task(context, 0, count);
}

int WorkerPool::HardwareThreads() { return 1; }

bool WorkerPool::Available() { return false; }

struct BackgroundTask::State {};

BackgroundTask::BackgroundTask() = default;

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::Start(Job job, void* context) { job(context); }

bool BackgroundTask::Done() const { return true; }

void BackgroundTask::Wait() {}
