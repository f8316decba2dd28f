// The simulated SIM card.
#include <cstdio>

#include "platform/sim/sim.h"
#include "tools/morvane-store/tool_commands.h"

// Without an option hr stays S_OK and the card is left as it is; the call just prints the state. A
// successful change ends in PrintSim too, so its output shows the state after the change.
int CTool::Sim(const Command& c) {
  // The bools add up as 0 or 1, so --fill with --clear gives 2 and is refused before the card is
  // touched.
  int chosen = c.HasValue("--capacity") + c.Has("--fill") + c.Has("--clear") + c.Has("--absent") +
               c.Has("--present");
  if (chosen > 1)
    return Usage("sim takes one of --capacity N, --fill, --clear, --absent, --present");
  HRESULT hr = S_OK;
  if (c.HasValue("--capacity")) {
    long long capacity = 0;
    if (!ParseCount(c.Value("--capacity"), 0, &capacity) || capacity > 10000)
      return Usage("--capacity takes a number from 0 to 10000");
    hr = PlatformSimSetCapacity(static_cast<DWORD>(capacity));
    // Tested before the general check below, which could not tell the user why a smaller capacity
    // was refused.
    if (hr == SIM_E_MEMORYFULL) return Fail("more SIM slots are in use than that");
  } else if (c.Has("--absent") || c.Has("--present")) {
    hr = PlatformSimSetPresent(c.Has("--present"));
  } else if (c.Has("--fill")) {
    hr = FillSim();
  } else if (c.Has("--clear")) {
    hr = ClearSim();
  }
  if (hr == SIM_E_NOSIM) return Fail("there is no SIM card");
  if (FAILED(hr)) return Fail("cannot change the SIM card");
  return PrintSim();
}

// Adds messages up to the capacity: with 3 of 10 slots used, i runs from 3 to 9 and the texts from
// "SIM message 4" to "SIM message 10". The first failed write ends the loop; messages written
// before it stay.
HRESULT CTool::FillSim() {
  HSIM sim = nullptr;
  HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
  if (FAILED(hr)) return hr;
  DWORD used = 0, total = 0;
  hr = SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
  SimDeinitialize(sim);
  for (DWORD i = used; SUCCEEDED(hr) && i < total; ++i) {
    DWORD slot = 0;
    hr = WriteToSim("+15550100", "SIM message " + std::to_string(i + 1), &slot);
  }
  return hr;
}

HRESULT CTool::ClearSim() {
  HSIM sim = nullptr;
  HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
  if (FAILED(hr)) return hr;
  DWORD used = 0, total = 0;
  hr = SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
  // Slots count from 1, and the loop goes up to total, not used, as messages may lie anywhere. An
  // empty slot answers SIM_E_NOTFOUND, which is no failure.
  for (DWORD slot = 1; SUCCEEDED(hr) && slot <= total; ++slot) {
    HRESULT del = SimDeleteMessage(sim, SIM_SMSSTORAGE_SIM, slot);
    if (FAILED(del) && del != SIM_E_NOTFOUND) hr = del;
  }
  SimDeinitialize(sim);
  return hr;
}

int CTool::PrintSim() {
  HSIM sim = nullptr;
  HRESULT hr = SimInitialize(0, nullptr, 0, &sim);
  DWORD used = 0, total = 0;
  // Worked out before the status call overwrites hr. A missing card is a normal answer here and
  // returns kExitOk.
  bool present = hr != SIM_E_NOSIM;
  if (SUCCEEDED(hr)) {
    hr = SimGetSmsStorageStatus(sim, SIM_SMSSTORAGE_SIM, &used, &total);
    SimDeinitialize(sim);
  }
  if (present && FAILED(hr)) return Fail("cannot read the SIM card");
  if (m_bJson)
    std::printf("{\"present\": %s, \"used\": %u, \"total\": %u}\n", present ? "true" : "false",
                used, total);
  else if (present)
    std::printf("SIM: %u of %u used\n", used, total);
  else
    std::printf("SIM: absent\n");
  return kExitOk;
}
