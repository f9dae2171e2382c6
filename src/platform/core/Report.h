// The run's summary line, printed at the end of every run:
//   APP: scene=NAME frames=N time=SECONDS [KEY=VALUE ...]
// (APP: the program's name in lower case, given by the build). Game code sets the extra fields as the
// run goes.
#pragma once

#include <string>
#include <string_view>

namespace qd::Report {

/// Sets (or replaces) a field of the summary line; fields print in the order first set.
void Set(std::string_view key, std::string value);
void Clear();
/// No field set, as at start-up.
bool AtStart();
/// The whole line for the run so far.
std::string SummaryLine(std::string_view scene, unsigned long long frames, double gameTime);

}  // namespace qd::Report
