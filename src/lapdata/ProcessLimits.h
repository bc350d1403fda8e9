#pragma once

#include <string>

namespace kestrion {

// The file descriptors that Qt is given free before it starts: its platform plugin folder,
// fontconfig's configuration and caches, the font files and its event dispatcher each hold one
// for a while, and with fewer than a handful Qt either aborts or draws text-less images without a
// word. Sixteen leave room for the program's own files beside them.
inline constexpr int kDescriptorsForQt = 16;

// How many more file descriptors this process may open, counted up to `enough`.
int FreeDescriptors(int enough);

// When fewer than `needed` more file descriptors may be opened: "too few file descriptors are
// allowed (ulimit -n N) to <purpose>; at least M are needed", M counting those already open.
// Empty when there are enough.
std::string TooFewDescriptors(int needed, const std::string& purpose);

// "the address space is limited to N MiB (ulimit -v K)" under an address space limit; empty
// without one.
std::string AddressSpaceLimit();

// What the process's limits say about a failure that Qt reported without a reason: "too few file
// descriptors are allowed (ulimit -n N)" when none is free, "memory may be short: the address
// space is limited to N MiB (ulimit -v K)" under an address space limit; empty otherwise.
std::string LimitAtFault();

}  // namespace kestrion
