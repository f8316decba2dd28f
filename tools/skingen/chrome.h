// The skin's chrome: header strip, buttons, list rows, dropdown pieces, scroll bars,
// expander arrows and the status strip.
#pragma once

#include <cairo.h>

namespace skingen {

enum class Face { Normal, Pressed, Disabled };

void HeaderStrip(cairo_t* cr, int width, int height);
void StatusStrip(cairo_t* cr, int width, int height);
void SelectedRow(cairo_t* cr, int width, int height);
void PressedRow(cairo_t* cr, int width, int height);
void PlainRow(cairo_t* cr, int width, int height);

// The account and folder buttons: a rounded face with a drop-down triangle at the right.
void TextButton(cairo_t* cr, int width, int height, Face face);
// The new-message button. With headerTop >= 0 the header strip of that height shows behind
// it as from that row on (for the opaque bitmaps); with -1 the corners stay transparent.
void ComposeButton(cairo_t* cr, int width, int height, bool pressed, int headerTop,
                   int headerHeight);
// The delete button of a message row (an X).
void RowDeleteButton(cairo_t* cr, int width, int height, bool pressed);

// Scroll bars: the message list's opaque track, its 4-pixel thumb pieces, and the
// translucent track and thumb of the dropdowns and the folder dialog.
void ListScrollTrack(cairo_t* cr, int width, int height);
void ThumbBody(cairo_t* cr, int width, int height);
void ThumbEnd(cairo_t* cr, int width, int height);
void SkinScrollTrack(cairo_t* cr, int width, int height);
void SkinScrollThumb(cairo_t* cr, int width, int height);

void DropdownLine(cairo_t* cr, int width, int height);
void DropdownShadow(cairo_t* cr, int width, int height);
// The expander: expanded points down, collapsed points right; focus is white.
void ExpanderArrow(cairo_t* cr, int width, int height, bool expanded, bool focus);

// The program's icon.
void AppIcon(cairo_t* cr, int width, int height);

}  // namespace skingen
