/*
 * Builds the list of images the skin consists of and renders one of them on request. An entry
 * pairs a name, a size and a colour depth with a drawing function, and nothing is drawn while the
 * list is built. Catalogue fills the vector through three Add functions: one for each skin folder
 * and one for the compiled-in images. Small helpers bind extra arguments such as the button face,
 * so that the drawing functions share one signature. Render later makes a surface of the entry's
 * size and runs its function on it.
 */
#include "tools/skingen/catalogue.h"

#include "tools/skingen/chrome.h"
#include "tools/skingen/icons.h"

namespace skingen {
namespace {

// The mark and message icons are drawn at fixed coordinates for this size and ignore the width and
// height they get, so a change here would not scale them.
constexpr int kIconSize = 43;
// The header heights serve the header images and also the strip behind the opaque compose buttons.
// Both must use the same value, or the gradient behind a button would not match the header around
// it.
constexpr int kHeaderPortraitHeight = 53;
constexpr int kHeaderLandscapeHeight = 47;

using DrawFn = std::function<void(cairo_t*, int, int)>;

// Leaves bitsPerPixel at its default of 32, so Render keeps the background of a PNG transparent.
Art File(const std::string& folder, const std::string& name, int w, int h, DrawFn draw,
         Ground ground = Ground::White) {
  Art art;
  art.folder = folder;
  art.name = name + ".png";
  art.width = w;
  art.height = h;
  art.ground = ground;
  art.draw = std::move(draw);
  return art;
}

// Leaves folder empty, which marks a compiled-in image, and builds the name from the id, as in
// "bitmap 201". With 24 bits Render lays the drawing on white.
Art Bitmap(int id, int w, int h, int bits, DrawFn draw) {
  Art art;
  art.name = "bitmap " + std::to_string(id);
  art.resourceId = id;
  art.width = w;
  art.height = h;
  art.bitsPerPixel = bits;
  art.draw = std::move(draw);
  return art;
}

// The function has the same name as the enum. In Face(Face::Normal) the name before :: is looked
// up as a type, so it still means the enum. The face is captured by value because the closure runs
// long after this call has returned.
DrawFn Face(Face face) {
  return [face](cairo_t* cr, int w, int h) { TextButton(cr, w, h, face); };
}
DrawFn Selected() {
  return SelectedRow;
}
DrawFn Pressed() {
  return PressedRow;
}
DrawFn Arrow(bool expanded, bool focus) {
  return [=](cairo_t* cr, int w, int h) { ExpanderArrow(cr, w, h, expanded, focus); };
}
// A headerTop of -1 draws no strip, and headerHeight is then not used.
DrawFn Compose(bool pressed, int headerTop, int headerHeight) {
  return
      [=](cairo_t* cr, int w, int h) { ComposeButton(cr, w, h, pressed, headerTop, headerHeight); };
}

// The pieces both skin folders hold: expander arrows and the scroll bar.
void AddSharedPieces(std::vector<Art>* out, const std::string& folder) {
  // Number 01 is the expanded arrow, 02 the collapsed one. The focus twins are white and would
  // vanish on a white ground, hence Ground::Blue.
  out->push_back(File(folder, "inbox_icon_arrow_01", 11, 6, Arrow(true, false)));
  out->push_back(File(folder, "inbox_icon_arrow_01_focus", 11, 6, Arrow(true, true), Ground::Blue));
  out->push_back(File(folder, "inbox_icon_arrow_02", 11, 6, Arrow(false, false)));
  out->push_back(
      File(folder, "inbox_icon_arrow_02_focus", 11, 6, Arrow(false, true), Ground::Blue));
  out->push_back(File(folder, "scroll_bg", 7, 245, SkinScrollTrack));
  out->push_back(File(folder, "scroll_bar_01", 7, 40, SkinScrollThumb));
}

void AddInboxFolder(std::vector<Art>* out) {
  const std::string f = "inbox";
  // The "_hor" twins use the same drawing at another size, since these functions work from the
  // width and height they are given.
  out->push_back(File(f, "list_dropdown", 97, 41, Face(Face::Normal)));
  out->push_back(File(f, "list_dropdown_press", 97, 41, Face(Face::Pressed)));
  out->push_back(File(f, "list_dropdown_hor", 167, 41, Face(Face::Normal)));
  out->push_back(File(f, "list_dropdown_hor_press", 167, 41, Face(Face::Pressed)));
  out->push_back(File(f, "title_bg", 240, kHeaderPortraitHeight, HeaderStrip));
  out->push_back(File(f, "title_bg_hor", 400, kHeaderLandscapeHeight, HeaderStrip));
  out->push_back(File(f, "status_bar", 240, 26, StatusStrip));
  out->push_back(File(f, "new_msg_btn", 41, 41, Compose(false, -1, 0)));
  out->push_back(File(f, "new_msg_btn_hor", 54, 41, Compose(false, -1, 0)));
  out->push_back(File(f, "new_msg_btn_hor_press", 54, 41, Compose(true, -1, 0)));
  out->push_back(File(f, "new_msg_btn_press", 41, 41, Compose(true, -1, 0)));
  out->push_back(File(f, "dropdown_line", 169, 1, DropdownLine));
  out->push_back(File(f, "dropdown_line_hor", 166, 1, DropdownLine));
  out->push_back(File(f, "dropdown_list", 169, 49, PlainRow));
  out->push_back(File(f, "dropdown_list_focus", 169, 49, Selected()));
  out->push_back(File(f, "dropdown_list_hor", 166, 36, PlainRow));
  out->push_back(File(f, "dropdown_list_hor_focus", 166, 36, Selected()));
  out->push_back(File(f, "dropdown_list_hor_press", 166, 36, Pressed()));
  out->push_back(File(f, "dropdown_list_press", 169, 49, Pressed()));
  out->push_back(File(f, "dropdown_shadow", 169, 8, DropdownShadow));
  out->push_back(File(f, "dropdown_shadow_hor", 166, 8, DropdownShadow));
  AddSharedPieces(out, f);
}

void AddIconFolder(std::vector<Art>* out) {
  const std::string f = "inbox/inbox_icon";
  out->push_back(File(f, "list_focus", 240, 54, Selected()));
  out->push_back(File(f, "list_focus_hor", 400, 47, Selected()));
  out->push_back(File(f, "list_press", 240, 54, Pressed()));
  out->push_back(File(f, "list_press_hor", 400, 47, Pressed()));
  AddSharedPieces(out, f);
  for (const char* name : {"icon_check", "icon_check_focus", "icon_delete", "icon_delete_focus"}) {
    // The closure keeps its own string for the later drawing. Its result is dropped, so a name
    // that DrawMarkIcon does not know would give a blank image.
    std::string n = name;
    out->push_back(
        File(f, n, kIconSize, kIconSize, [n](cairo_t* cr, int, int) { DrawMarkIcon(cr, n); }));
  }
  // A new row in the icon table of icons.cpp appears here by itself, as two images: the plain icon
  // and its "_press" twin with a halo.
  for (const std::string& name : MessageIconNames()) {
    out->push_back(File(f, name, kIconSize, kIconSize,
                        [name](cairo_t* cr, int, int) { DrawMessageIcon(cr, name); }));
    out->push_back(File(
        f, name + "_press", kIconSize, kIconSize,
        [name](cairo_t* cr, int w, int h) {
          // The icon must go to c, the context WithHalo hands over, not to cr.
          WithHalo(cr, w, h, [&](cairo_t* c) { DrawMessageIcon(c, name); });
        },
        Ground::Blue));
  }
  for (const char* name :
       {"newaccount_email", "newaccount_message", "newaccount_outlook", "newaccount_newaccount"}) {
    std::string n = name;
    // Account rows show the same icon selected or not: a light halo keeps it clear on blue.
    out->push_back(File(f, n, kIconSize, kIconSize, [n](cairo_t* cr, int w, int h) {
      WithHalo(cr, w, h, [&](cairo_t* c) { DrawAccountIcon(c, n); });
    }));
  }
}

void AddResources(std::vector<Art>* out) {
  out->push_back(Bitmap(201, 7, 295, 24, ListScrollTrack));
  out->push_back(Bitmap(202, 7, 141, 24, ListScrollTrack));
  // The thumb pieces have one colour per column, so a single row holds the whole pattern.
  out->push_back(Bitmap(203, 4, 1, 24, ThumbBody));
  out->push_back(Bitmap(204, 4, 1, 24, ThumbEnd));
  // The order of the states varies between pairs: 206 is selected and 207 pressed, but 208 is
  // pressed and 209 selected. Check the id, not the position, when changing one.
  out->push_back(Bitmap(205, 4, 1, 24, ThumbEnd));
  out->push_back(Bitmap(206, 240, 58, 24, Selected()));
  out->push_back(Bitmap(207, 240, 58, 24, Pressed()));
  out->push_back(Bitmap(208, 400, 46, 24, Pressed()));
  out->push_back(Bitmap(209, 400, 46, 24, Selected()));
  out->push_back(Bitmap(210, 240, 54, 24, Selected()));
  out->push_back(Bitmap(211, 240, 54, 24, Pressed()));
  out->push_back(Bitmap(212, 400, kHeaderLandscapeHeight, 24, HeaderStrip));
  out->push_back(Bitmap(213, 240, kHeaderPortraitHeight, 24, HeaderStrip));
  out->push_back(
      Bitmap(214, 53, 49, 32, [](cairo_t* cr, int w, int h) { RowDeleteButton(cr, w, h, true); }));
  out->push_back(
      Bitmap(215, 53, 49, 32, [](cairo_t* cr, int w, int h) { RowDeleteButton(cr, w, h, false); }));
  out->push_back(Bitmap(216, 97, 41, 32, Face(Face::Pressed)));
  out->push_back(Bitmap(217, 97, 41, 32, Face(Face::Normal)));
  out->push_back(Bitmap(218, 97, 41, 32, Face(Face::Disabled)));
  out->push_back(Bitmap(219, 167, 41, 32, Face(Face::Disabled)));
  out->push_back(Bitmap(220, 167, 41, 32, Face(Face::Normal)));
  out->push_back(Bitmap(221, 167, 41, 32, Face(Face::Pressed)));
  // The icon buttons are opaque: the header strip shows behind their corners as it lies
  // behind the button (portrait at y 5, landscape at y 3).
  out->push_back(Bitmap(222, 41, 41, 24, Compose(false, 5, kHeaderPortraitHeight)));
  out->push_back(Bitmap(223, 41, 41, 24, Compose(true, 5, kHeaderPortraitHeight)));
  out->push_back(Bitmap(224, 54, 41, 24, Compose(false, 3, kHeaderLandscapeHeight)));
  out->push_back(Bitmap(225, 54, 41, 24, Compose(true, 3, kHeaderLandscapeHeight)));
  // Going through Bitmap sets the resource id and the depth; then the name is replaced and the
  // icon flag set.
  Art icon = Bitmap(128, 32, 32, 32, AppIcon);
  icon.name = "icon 128";
  icon.icon = true;
  out->push_back(icon);
}

}  // namespace

std::vector<Art> Catalogue() {
  std::vector<Art> out;
  AddInboxFolder(&out);
  AddIconFolder(&out);
  AddResources(&out);
  return out;
}

// The caller owns the returned surface and must release it with cairo_surface_destroy. The entry
// needs a draw function, as calling an empty std::function throws.
cairo_surface_t* Render(const Art& art) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, art.width, art.height);
  cairo_t* cr = cairo_create(surface);
  // A new image surface starts fully transparent. White paint makes the pixels opaque, and drawing
  // over them keeps them so, although the surface format stays ARGB32.
  if (art.bitsPerPixel == 24) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }
  art.draw(cr, art.width, art.height);
  // The context is used for one image, so a drawing may leave its scale or line settings changed.
  // The surface outlives it, and the flush completes pending drawing before the pixels are read
  // directly.
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

}  // namespace skingen
