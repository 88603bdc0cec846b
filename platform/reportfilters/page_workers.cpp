// The number of worker threads for pages made in parallel.
#include "platform/reportfilters/page_workers.h"

#include <QThread>

namespace tabulon::reportfilters::internal {

int PageWorkerCount() { return std::clamp(QThread::idealThreadCount(), 1, 4); }

}  // namespace tabulon::reportfilters::internal
