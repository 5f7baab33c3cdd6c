// The benchmark's built-in positions: a first list of 30 full FENs and a second
// list of 100 four-field FENs, searched in that order.
#pragma once

#include <string>
#include <vector>

namespace bench {

extern const std::vector<std::string> FIRST_LIST;
extern const std::vector<std::string> SECOND_LIST;

}  // namespace bench
