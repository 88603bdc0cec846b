// Registers the report engine's classes for reading components by class
// name: the report, bands and printables. Idempotent. GUI thread only.
#pragma once

namespace tabulon::report {

void RegisterReportClasses();

}  // namespace tabulon::report
