#pragma once
// The probe through which a test reaches what only tests read or set of a class of the host
// window (tests/support/probes.h): the class keeps those members private and names
// `friend class test::Probe<TheClass>;` above them, so its public part holds only what the window
// and the other concerns call.

namespace velmora::test {

template <typename T>
class Probe;

}  // namespace velmora::test
