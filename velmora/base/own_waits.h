#pragma once
// The GUI thread's own waits: how long it has spent, since the program started, waiting for
// something of the program's own (the show database's lock held by another connection), so
// that a stall of the window can be told apart from one the rest of the computer caused.
// Added to on the GUI thread, read on any thread.

namespace velmora::own_waits {

// Counts `seconds` more of waiting on the GUI thread.
void add(double seconds);
// Seconds counted so far.
double total();

}  // namespace velmora::own_waits
