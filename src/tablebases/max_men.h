// The largest number of men (kings included) of any loaded tablebase; 0 without
// tablebases. Written by the tablebase registry when it loads tables, read by the
// material table (which marks the configurations worth probing) and the search.
#pragma once

inline int tbMaxMen = 0;
