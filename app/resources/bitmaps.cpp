/*
 * Registers each entry of the bitmap table under its own identifier, then the icon, which needs a
 * different resource type.
 */
#include "app/resources/bitmaps.h"

#include "app/resources/bitmap_data.h"
#include "platform/win/resource.h"

void RegisterBitmapResources(HINSTANCE hInstance) {
  for (int i = 0; i < kBitmapResourceCount; ++i) {
    RegisterResource(hInstance, ResourceType::Bitmap, kBitmapResources[i].uId,
                     &kBitmapResources[i].resource);
  }
  RegisterResource(hInstance, ResourceType::Icon, kIconResource.uId, &kIconResource.resource);
}
