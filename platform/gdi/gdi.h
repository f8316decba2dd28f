// The platform's GDI: device contexts for windows and memory, bitmaps, block transfers,
// alpha blending, pens and lines, brushes and fills, fonts and text, device capabilities.
// Every bitmap holds 32-bit premultiplied ARGB pixels (cairo's ARGB32); a 24-bit bitmap
// keeps its alpha at 255. Drawing is done on the thread that owns the windows.
#pragma once

#include "platform/sys/types.h"

// ---- Objects ---------------------------------------------------------------------------
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_MEMDC 10

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define HGDI_ERROR ((HGDIOBJ)(intptr_t)-1)
#define CLR_INVALID 0xFFFFFFFFu

// Selects obj into the DC and answers the object it replaces (null on failure). A bitmap can
// be selected into one memory DC at a time; fonts, pens and brushes into any number.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
// Stock objects and objects still selected into a DC are not deleted (FALSE).
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetStockObject(int index);
DWORD GetObjectType(HGDIOBJ obj);
// Copies the object's description (BITMAP, LOGFONTW, LOGPEN, LOGBRUSH) into buffer and
// answers the bytes copied; with a null buffer, the size needed. 0 on failure.
int GetObjectW(HGDIOBJ obj, int cbBuffer, LPVOID buffer);
#define GetObject GetObjectW
HGDIOBJ GetCurrentObject(HDC hdc, UINT objectType);

// ---- Device contexts -------------------------------------------------------------------
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// GetDC(NULL) is the screen DC (device capabilities; draws into the composed screen).
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A memory DC starts with a 1 x 1 stock bitmap selected.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC hdc, POINT* origin);

// Clipping in logical coordinates; answers NULLREGION, SIMPLEREGION or ERROR.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
// Drops the clipping that IntersectClipRect set (the DC clips to its surface again).
int PlatformResetClip(HDC hdc);
int GetClipBox(HDC hdc, RECT* rect);

// ---- Device capabilities ---------------------------------------------------------------
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
#define LOGPIXELSY 90

int GetDeviceCaps(HDC hdc, int index);
// The screen's dots per inch (96 unless set); tests set other values.
void PlatformSetScreenDpi(int dpi);
int PlatformScreenDpi();

// ---- Bitmaps ---------------------------------------------------------------------------
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

#define BI_RGB 0
#define DIB_RGB_COLORS 0

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // negative: rows run top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

// A bitmap like the one selected into hdc: 32-bit when that one is, else 24-bit (opaque
// black at first).
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
// bitsPerPixel 24 or 32; bits (optional) are rows of 32-bit premultiplied BGRA words,
// top-down, width * 4 bytes each.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// 24- or 32-bit BI_RGB sections whose pixels the caller reaches through *bits. The pixels are
// always 32-bit premultiplied BGRA words; rows must run top-down (negative biHeight).
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);

// ---- Brushes and fills -----------------------------------------------------------------
#define BS_SOLID 0
#define BS_NULL 1

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};

HBRUSH CreateSolidBrush(COLORREF color);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Outlines with the current pen and fills the inside with the current brush.
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);

// ---- Pens and lines --------------------------------------------------------------------
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_NULL 5

struct LOGPEN {
  UINT lopnStyle;
  POINT lopnWidth;
  COLORREF lopnColor;
};

HPEN CreatePen(int style, int width, COLORREF color);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
// Lines run through pixel centres and leave out their end point, as on the phone.
BOOL LineTo(HDC hdc, int x, int y);
BOOL Polyline(HDC hdc, const POINT* points, int count);

// ---- Block transfers -------------------------------------------------------------------
#define SRCCOPY 0x00CC0020u
#define PATCOPY 0x00F00021u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Nearest-neighbour scaling.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, DWORD rop);

#define AC_SRC_OVER 0x00
#define AC_SRC_ALPHA 0x01

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

// With AC_SRC_ALPHA the source is premultiplied: dst = src * k + dst * (1 - srcAlpha * k),
// k = SourceConstantAlpha / 255. Without it: dst = src * k + dst * (1 - k).
BOOL AlphaBlend(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int widthSrc, int heightSrc, BLENDFUNCTION blend);

// ---- Text ------------------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2

COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004  // with DT_SINGLELINE only, as on the phone
#define DT_BOTTOM 0x00000008   // with DT_SINGLELINE only
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800  // without it "&x" draws "x" and "&&" draws "&"
#define DT_END_ELLIPSIS 0x00008000
#define DT_WORD_ELLIPSIS 0x00040000  // like DT_END_ELLIPSIS, line by line

// count -1: a terminated text. Answers the height of the text drawn (0 on failure); with
// DT_CALCRECT draws nothing and sets rect's right and bottom to the text's extent.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);
#define DrawText DrawTextW
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx);
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);

// ---- Fonts -----------------------------------------------------------------------------
#define LF_FACESIZE 32

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900
#define FW_BLACK FW_HEAVY

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1

#define DEFAULT_QUALITY 0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5

#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// lfHeight < 0: the character height in pixels; > 0: the cell height (ascent + descent);
// 0: the default size.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTW LOGFONT;

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};

// The face "Tahoma" resolves to the Tahoma-compatible font of the platform; faces that do
// not exist fall back to a sans-serif face; glyphs a face lacks come from another face.
HFONT CreateFontIndirectW(const LOGFONTW* logFont);
#define CreateFontIndirect CreateFontIndirectW
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);

// ---- Resources: bitmaps and icons ------------------------------------------------------
// A bitmap or icon resource: a PNG image compiled into the program. bitsPerPixel 24 makes
// an opaque bitmap (alpha forced to 255), 32 one with per-pixel alpha.
struct BitmapResource {
  int width;
  int height;
  int bitsPerPixel;
  const unsigned char* png;
  size_t pngSize;
};
typedef BitmapResource IconResource;

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define LR_DEFAULTCOLOR 0x0000

HBITMAP LoadBitmapW(HINSTANCE hInstance, LPCWSTR name);
#define LoadBitmap LoadBitmapW
// An icon or bitmap resource; width and height 0 keep its own size, others scale it.
HANDLE LoadImageW(HINSTANCE hInstance, LPCWSTR name, UINT type, int width, int height, UINT flags);
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR name);
BOOL DestroyIcon(HICON icon);
#define DI_NORMAL 0x0003
// Blends the icon into (x, y, width, height); width and height 0 keep its size.
BOOL DrawIconEx(HDC hdc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flickerFreeBrush, UINT flags);
BOOL PlatformGetIconSize(HICON icon, SIZE* size);
