// The seven mode variables as the plug-in registers them with the host. Apart from the mode
// table, so that what highwater-history shares with the plug-in needs nothing of the host.
#pragma once

#include "ModeTable.h"
#include "corvanmod/wrappers.h"

// Registers the seven mode variables with the host in registration order: each with the default
// text "0", its mode's description, and the bounds of a peak.
inline void registerModeVariables(CVarManagerWrapper& console) {
  for (const TrackedMode* mode : modesInRegistrationOrder()) {
    console.registerCvar(mode->varName, "0", mode->varDescription, true, true, static_cast<float>(kLowestPeak), true,
                         static_cast<float>(kHighestPeak), true);
  }
}
