/*
 * Keeps the main frame's shortcuts as constant data and registers them under IDR_MAINFRAME; some
 * commands have two keys, such as 57643 on Ctrl+Z and Alt+Backspace.
 */
#include "app/resources/accelerators.h"

#include "app/resources/resource_ids.h"
#include "platform/win/resource.h"

namespace {

// Only Ctrl+Q has an effect; the frame accepts Ctrl+N and ignores the rest.
const ACCEL kMainFrameKeys[] = {
    {FVIRTKEY | FCONTROL, 'Q', 57665},
    {FVIRTKEY | FCONTROL, 'N', 57600},
    {FVIRTKEY | FCONTROL, 'O', 57601},
    {FVIRTKEY | FCONTROL, 'S', 57603},
    {FVIRTKEY | FCONTROL, 'Z', 57643},
    {FVIRTKEY | FCONTROL, 'X', 57635},
    {FVIRTKEY | FCONTROL, 'C', 57634},
    {FVIRTKEY | FCONTROL, 'V', 57637},
    {FVIRTKEY | FALT, VK_BACK, 57643},
    {FVIRTKEY | FSHIFT, VK_DELETE, 57635},
    {FVIRTKEY | FCONTROL, VK_INSERT, 57634},
    {FVIRTKEY | FSHIFT, VK_INSERT, 57637},
    {FVIRTKEY, VK_F6, 57680},
    {FVIRTKEY | FSHIFT, VK_F6, 57681},
};

// The count, now 14, is taken from the array, so a new row needs no second change. Static storage
// keeps the registered address valid.
const AcceleratorResource kMainFrameTable = {kMainFrameKeys,
                                             static_cast<int>(_countof(kMainFrameKeys))};

}  // namespace

void RegisterAcceleratorResources(HINSTANCE hInstance) {
  RegisterResource(hInstance, ResourceType::Accelerator, IDR_MAINFRAME, &kMainFrameTable);
}
