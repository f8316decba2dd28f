/*
 * Turns PNG bytes in memory into a cairo surface in ARGB32, whatever format the decoder picked.
 * The signature is checked first, then cairo pulls the bytes through a callback that moves a
 * cursor on the stack. The caller owns the one reference returned.
 */
#include "platform/gdi/png_decode.h"

#include <cstring>

namespace {

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Reader {
  const unsigned char* data;
  size_t size;
  size_t offset;
};

cairo_status_t Read(void* closure, unsigned char* out, unsigned int length) {
  auto* reader = static_cast<Reader*>(closure);
  // offset never passes size, so the subtraction cannot wrap. With size 100 and offset 90, a
  // request for 20 fails and copies nothing.
  if (reader->size - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(out, reader->data + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_surface_t* DecodePngBuffer(const unsigned char* data, size_t size) {
  if (data == nullptr || size < sizeof(kPngSignature) ||
      std::memcmp(data, kPngSignature, sizeof(kPngSignature)) != 0)
    return nullptr;
  Reader reader{data, size, 0};
  cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(Read, &reader);
  // On failure cairo returns an error surface rather than null, so the status is what tells.
  if (cairo_surface_status(decoded) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(decoded);
    return nullptr;
  }
  if (cairo_image_surface_get_format(decoded) == CAIRO_FORMAT_ARGB32) return decoded;
  int w = cairo_image_surface_get_width(decoded), h = cairo_image_surface_get_height(decoded);
  cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, decoded, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(decoded);
  cairo_surface_flush(argb);
  if (cairo_surface_status(argb) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(argb);
    return nullptr;
  }
  return argb;
}
