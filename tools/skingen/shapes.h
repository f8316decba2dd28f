// Drawing helpers of the skin generator: colours, rounded shapes, gradients and gloss.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace skingen {

struct Rgb {
  double r, g, b;
};

// 0xRRGGBB.
constexpr Rgb Hex(uint32_t v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
Rgb Mix(Rgb a, Rgb b, double t);

void SetColor(cairo_t* cr, Rgb c, double alpha = 1.0);
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
// A vertical linear gradient from top colour to bottom colour over [y0, y1].
void FillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom);
// Two-part gloss: a lighter upper half over a deeper lower half, inside the current path.
void FillGloss(cairo_t* cr, double y0, double y1, Rgb top, Rgb mid, Rgb midLow, Rgb bottom);
void Circle(cairo_t* cr, double cx, double cy, double r);
// A crisp 1-pixel horizontal line on row y from x0 to x1 (exclusive).
void HLine(cairo_t* cr, double x0, double x1, int y, Rgb c, double alpha = 1.0);

// The shared palette of the skin.
namespace palette {
constexpr Rgb kSelectTop = Hex(0x4A9BEA);
constexpr Rgb kSelectMid = Hex(0x2F80DB);
constexpr Rgb kSelectMidLow = Hex(0x1E6CCB);
constexpr Rgb kSelectBottom = Hex(0x1A5CB0);
constexpr Rgb kSelectEdge = Hex(0x154C94);
constexpr Rgb kPressTop = Hex(0x1D5BA8);
constexpr Rgb kPressMid = Hex(0x184F95);
constexpr Rgb kPressMidLow = Hex(0x123F7C);
constexpr Rgb kPressBottom = Hex(0x0E356B);
constexpr Rgb kPressEdge = Hex(0x0A2A57);
constexpr Rgb kHeaderTop = Hex(0xFDFEFF);
constexpr Rgb kHeaderMid = Hex(0xE7EEF6);
constexpr Rgb kHeaderMidLow = Hex(0xD5E1EE);
constexpr Rgb kHeaderBottom = Hex(0xC6D5E6);
constexpr Rgb kHeaderEdge = Hex(0x8CA3BD);
constexpr Rgb kSeparator = Hex(0xE6E6E6);
constexpr Rgb kInk = Hex(0x30445C);
constexpr Rgb kBlue = Hex(0x2F72C8);
constexpr Rgb kBlueLight = Hex(0x6AAEF2);
constexpr Rgb kPurple = Hex(0x8348C4);
constexpr Rgb kPurpleLight = Hex(0xB487E6);
constexpr Rgb kGreen = Hex(0x2E9E4A);
constexpr Rgb kRed = Hex(0xD93A30);
constexpr Rgb kOrange = Hex(0xEE8A1C);
constexpr Rgb kAmber = Hex(0xE9A91F);
constexpr Rgb kTeal = Hex(0x1B9AA8);
constexpr Rgb kGrey = Hex(0x8A97A6);
constexpr Rgb kWhite = Hex(0xFFFFFF);
constexpr Rgb kPaper = Hex(0xFBFCFE);
constexpr Rgb kPaperShade = Hex(0xE3E9F1);
}  // namespace palette

}  // namespace skingen
