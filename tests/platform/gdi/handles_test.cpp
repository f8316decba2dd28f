// What the drawing layer answers for handles that name nothing: deleted objects, deleted DCs,
// destroyed icons, and handles of another kind.
#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/window_link_internal.h"
#include "platform/win/resource.h"
#include "platform/win/testing.h"

namespace {

// Drives each handle through its whole life: it is created, shown to work, destroyed, and then
// passed back to several calls, which must each report failure in their own way (0, null, false or
// CLR_INVALID). The four small makers share one signature, so a table can send brush, pen, bitmap
// and font through the same loop. A memory DC is the place where objects are selected, and an
// object has to be selected out again before its deletion succeeds. The icon test first builds a
// PNG in memory and registers it as a resource, because the icon is loaded from there.
HGDIOBJ NewBrush() {
  return CreateSolidBrush(RGB(1, 2, 3));
}
HGDIOBJ NewPen() {
  return CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
}
HGDIOBJ NewBitmap() {
  return CreateBitmap(4, 4, 1, 32, nullptr);
}
HGDIOBJ NewFont() {
  LOGFONTW lf{};
  lf.lfHeight = -12;
  return CreateFontIndirectW(&lf);
}

TEST(GdiHandleTest, ADeletedObjectNamesNothing) {
  const struct {
    const char* kind;
    HGDIOBJ (*make)();
    DWORD type;
  } cases[] = {
      {"brush", NewBrush, OBJ_BRUSH},
      {"pen", NewPen, OBJ_PEN},
      {"bitmap", NewBitmap, OBJ_BITMAP},
      {"font", NewFont, OBJ_FONT},
  };
  HDC hdc = CreateCompatibleDC(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    HGDIOBJ object = c.make();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(GetObjectType(object), c.type);
    // Selected, it stays until it is selected out again.
    HGDIOBJ old = SelectObject(hdc, object);
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(DeleteObject(object));
    // SelectObject returns what was selected before, so getting the object back shows that the
    // refused deletion left it in place.
    EXPECT_EQ(SelectObject(hdc, old), object);
    EXPECT_TRUE(DeleteObject(object));

    // Nothing is created between the deletion and these checks, so the old handle value cannot
    // have been given to a new object here.
    EXPECT_EQ(GetObjectType(object), 0u);
    EXPECT_EQ(GetObjectW(object, 0, nullptr), 0);
    EXPECT_EQ(SelectObject(hdc, object), nullptr);
    EXPECT_FALSE(DeleteObject(object));
  }
  EXPECT_TRUE(DeleteDC(hdc));
}

TEST(GdiHandleTest, HandlesOfAnotherKindAreRefused) {
  HGDIOBJ pen = NewPen();
  HDC hdc = CreateCompatibleDC(nullptr);
  COLORREF colour = 0;
  EXPECT_FALSE(PlatformBrushColor(pen, &colour));
  EXPECT_TRUE(PlatformBrushColor(GetStockObject(BLACK_BRUSH), &colour));
  EXPECT_FALSE(DeleteObject(hdc));  // a DC is no object
  EXPECT_FALSE(DeleteDC(static_cast<HDC>(pen)));
  // The two refused deletions must not have harmed their targets: the DC still answers its type,
  // and both handles can still be deleted the right way.
  EXPECT_EQ(GetObjectType(hdc), static_cast<DWORD>(OBJ_MEMDC));
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_TRUE(DeleteObject(pen));
}

TEST(GdiHandleTest, ADeletedDcNamesNothing) {
  HDC hdc = CreateCompatibleDC(nullptr);
  ASSERT_NE(hdc, nullptr);
  EXPECT_TRUE(DeleteDC(hdc));
  EXPECT_EQ(GetObjectType(hdc), 0u);
  EXPECT_EQ(SetTextColor(hdc, RGB(1, 1, 1)), CLR_INVALID);
  EXPECT_EQ(SelectObject(hdc, GetStockObject(BLACK_PEN)), nullptr);
  // A null argument is accepted in the first line of this test, so this shows that a stale DC is
  // not treated like null.
  EXPECT_EQ(CreateCompatibleDC(hdc), nullptr);
  EXPECT_FALSE(DeleteDC(hdc));
  EXPECT_FALSE(DeleteDC(nullptr));
}

// Cairo may hand over the PNG in several pieces, so each call appends to the vector passed as
// closure.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

TEST(GdiHandleTest, ADestroyedIconNamesNothing) {
  HeadlessScreen screen(240, 400);  // the window system answers the drawing layer's resources
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  std::vector<unsigned char> png;
  ASSERT_EQ(cairo_surface_write_to_png_stream(image, AppendBytes, &png), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(image);
  // The registration is given the address of this struct, which points into the local png vector.
  // The last RegisterResource call passes null for the same instance, type and id while png still
  // exists.
  static BitmapResource resource;
  resource = {8, 8, 32, png.data(), png.size()};
  HINSTANCE instance = reinterpret_cast<HINSTANCE>(uintptr_t(0x7100));
  RegisterResource(instance, ResourceType::Icon, 9, &resource);

  HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(9));
  ASSERT_NE(icon, nullptr);
  SIZE size{};
  EXPECT_TRUE(PlatformGetIconSize(icon, &size));
  EXPECT_EQ(size.cx, 8);
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ bitmap = NewBitmap();
  HGDIOBJ old = SelectObject(hdc, bitmap);
  // The same call is repeated with the same arguments after DestroyIcon, so the icon's end alone
  // explains the different answer.
  EXPECT_TRUE(DrawIconEx(hdc, 0, 0, icon, 0, 0, 0, nullptr, 0));
  EXPECT_TRUE(DestroyIcon(icon));

  EXPECT_FALSE(PlatformGetIconSize(icon, &size));
  EXPECT_FALSE(DrawIconEx(hdc, 0, 0, icon, 0, 0, 0, nullptr, 0));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(nullptr));
  RegisterResource(instance, ResourceType::Icon, 9, nullptr);
  SelectObject(hdc, old);
  DeleteObject(bitmap);
  DeleteDC(hdc);
}

}  // namespace
