// What the list's tests read back from the SIM card.
#pragma once

#include <gtest/gtest.h>

#include "platform/sim/sim.h"

// Slots of the card's message storage in use.
inline DWORD SimSlotsUsed() {
  HSIM hSim = nullptr;
  DWORD used = 0, total = 0;
  EXPECT_EQ(SimInitialize(0, nullptr, 0, &hSim), S_OK);
  EXPECT_EQ(SimGetSmsStorageStatus(hSim, SIM_SMSSTORAGE_SIM, &used, &total), S_OK);
  SimDeinitialize(hSim);
  return used;
}
