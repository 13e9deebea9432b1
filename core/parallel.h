#pragma once
// Independent pieces of work spread over the machine's cores.
#include <cstddef>
#include <functional>

namespace tilm {

// Calls work(0) .. work(count - 1), each once, on the calling thread and the
// free threads of the shared thread pool (one per core), and returns when all
// are done. The pieces must not touch the user interface, nor a database
// connection another piece uses. The first exception a piece throws is
// thrown again here.
void ParallelFor(size_t count, const std::function<void(size_t)>& work);

}  // namespace tilm
