// The imaging factory: PNG files and buffers to image objects. Registered with COM before
// the program starts, so CoCreateInstance of CLSID_ImagingFactory finds it.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/png_decode.h"
#include "platform/imaging/image.h"
#include "platform/sys/text.h"

const CLSID CLSID_ImagingFactory = {
    0x327ABDA8, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
const IID IID_IImagingFactory = {
    0x327ABDA7, 0x072B, 0x11D3, {0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// Our own identifier of the image interface.
const IID IID_IImage = {
    0x6d6f7276, 0x616e, 0x4900, {0x69, 0x6d, 0x61, 0x67, 0x65, 0x00, 0x00, 0x01}};

namespace {

// 64 MB, or 67,108,864 bytes; a file of exactly this size still passes, since ReadFile tests for
// more than the limit.
constexpr size_t kMaxFileBytes = 64u << 20;
// The platform's UTF-8 with '\\' turned into '/'.
std::string PathFromWide(LPCWSTR path) {
  std::string out = WideToUtf8(std::wstring(path));
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

// Appends the file to bytes in chunks of 64 KB. On false, bytes may already hold part of the
// content, so the caller must discard it.
bool ReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  unsigned char chunk[65536];
  bool ok = true;
  for (;;) {
    size_t n = std::fread(chunk, 1, sizeof(chunk), file);
    bytes->insert(bytes->end(), chunk, chunk + n);
    // Checked after each chunk, so the vector holds at most one chunk beyond the limit before
    // reading stops.
    if (bytes->size() > kMaxFileBytes) ok = false;
    if (n < sizeof(chunk) || !ok) break;
  }
  // A short read means either the end of the file or an error; ferror tells them apart, and it has
  // to be asked before fclose.
  if (std::ferror(file)) ok = false;
  std::fclose(file);
  return ok;
}

class CImagingFactory : public IImagingFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IImagingFactory || iid == IID_IUnknown) {
      *object = static_cast<IImagingFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override {
    // The new count is kept in a local because delete this destroys m_cRef before the return.
    ULONG n = --m_cRef;
    if (n == 0) delete this;
    return n;
  }

  HRESULT CreateImageFromFile(LPCWSTR path, IImage** image) override {
    if (image == nullptr) return E_POINTER;
    *image = nullptr;
    if (path == nullptr || *path == 0) return E_INVALIDARG;
    std::vector<unsigned char> bytes;
    if (!ReadFile(PathFromWide(path), &bytes)) return E_FAIL;
    // The cast to UINT cannot lose bits, because ReadFile has refused anything above 64 MB.
    return CreateImageFromBuffer(bytes.data(), UINT(bytes.size()), image);
  }

  HRESULT CreateImageFromBuffer(const void* data, UINT size, IImage** image) override {
    if (image == nullptr) return E_POINTER;
    *image = nullptr;
    if (data == nullptr) return E_INVALIDARG;
    cairo_surface_t* surface = DecodePngBuffer(static_cast<const unsigned char*>(data), size);
    if (surface == nullptr) return E_FAIL;
    *image = new CImage(surface);
    return S_OK;
  }

 private:
  // Private, so code outside the class can end a factory only through Release and cannot put one
  // on the stack.
  virtual ~CImagingFactory() = default;
  std::atomic<ULONG> m_cRef{1};
};

HRESULT CreateForCom(REFIID iid, void** object) {
  IImagingFactory* factory = nullptr;
  HRESULT hr = CreateImagingFactory(&factory);
  if (FAILED(hr)) return hr;
  // QueryInterface takes its own reference, so releasing the one from creation leaves the caller
  // with exactly one; when the interface is refused, that Release deletes the factory.
  hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

// Runs before main: whoever names CLSID_ImagingFactory links this file in.
const bool g_registered = (PlatformRegisterComClass(CLSID_ImagingFactory, CreateForCom), true);

}  // namespace

HRESULT CreateImagingFactory(IImagingFactory** factory) {
  if (factory == nullptr) return E_POINTER;
  *factory = new CImagingFactory();
  return S_OK;
}
