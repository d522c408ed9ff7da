#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tavelo::cloud {

// tavelo-cloud serve | config set/get | analytics report | admin grant.
// Returns the exit status; messages go to out and err.
int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace tavelo::cloud
