// The fault platform: a body of the store's platform calls for the tests, in which each call is
// passed on to the system's own body and counted, and on a plan one call fails, or the process
// ends there. An ended process makes no call again: whatever it still tries fails and changes
// nothing, and the descriptors it held are closed, as the system closes them for a killed process,
// so that its locks go. The next life starts afresh under a process number of its own, and the
// numbers of ended lives are no running process's. Each thread lives its own lives, so that
// several can run side by side, each in a folder of its own.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platformFaults {

enum class Fault {
  failed,    // fails, having done nothing (a full disk, a right refused, a device error)
  halfDone,  // half of the bytes written, then the failure
  missing,   // an open to read finds nothing there, as when another program has just removed it
  ended,     // the process ends just before the call
};

// What a call of that name can give: every call can end the process; each that can fail gives
// failed, writeAll also halfDone, openForReading also missing.
std::vector<Fault> faultsOf(std::string_view call);
const char* nameOf(Fault fault);

// The planned call's number, from 1, among the calls of this life; 0: none.
struct Plan {
  int call = 0;
  Fault fault = Fault::failed;
};

// Starts a new life of the process on this thread under `plan`: no call counted, nothing ended.
void startLife(Plan plan = {});
// Calls `hook` with the name of each call this life makes from now on, before the call is counted
// or passed on: a test acts there (another host's write while this one is in its turn).
void onEachCall(std::function<void(std::string_view call)> hook);
// The calls of this life so far, by name, in order.
const std::vector<std::string>& callsMade();
// Whether this life has ended.
bool ended();

}  // namespace platformFaults
