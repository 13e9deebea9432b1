#include "parallel.h"

#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace tilm {

void ParallelFor(size_t count, const std::function<void(size_t)>& work) {
    if (count == 0) return;
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        for (size_t i = next++; i < count; i = next++) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    // The shared pool's threads stay alive between calls; when none is free
    // (the pool busy, or a call from inside a piece) this thread does the
    // rest of the work itself.
    QThreadPool* pool = QThreadPool::globalInstance();
    const size_t helpers = std::min(count, size_t(std::max(1, pool->maxThreadCount()))) - 1;
    QSemaphore finished;
    int started = 0;
    for (size_t t = 0; t < helpers; ++t) {
        if (!pool->tryStart([&run, &finished] {
                run();
                finished.release();
            }))
            break;
        ++started;
    }
    run();
    finished.acquire(started);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tilm
