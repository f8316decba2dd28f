// The imaging library: PNG files to images, drawn scaled with their alpha; bad files fail.
#include "platform/imaging/imaging.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/gdi_test_util.h"

namespace {

// Writes small PNG files into a temporary folder, opens them through the imaging factory and draws
// the images onto a canvas whose pixels are then compared. SetUp makes the folder and the factory,
// and TearDown releases and removes them again. A file has to get its path from Track, because the
// folder can be removed only once it is empty. Open turns a path into wide characters byte by
// byte, which suits the plain ASCII names used here. Images belong to the test that opened them
// and are released there.
class ImagingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/morvane-imaging-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_dir = pattern;
    ASSERT_TRUE(SUCCEEDED(CreateImagingFactory(&m_factory)));
  }
  void TearDown() override {
    m_factory->Release();
    for (const std::string& f : m_files) unlink(f.c_str());
    rmdir(m_dir.c_str());
  }

  // A 2 x 2 PNG: opaque red, opaque green / opaque blue, fully transparent.
  std::string WriteQuadrants(const std::string& name) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
    auto* px = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    // Cairo gives the stride in bytes, and a row may be longer than its pixels, so the second row
    // is found through the stride in 4-byte units.
    int stride = cairo_image_surface_get_stride(s) / 4;
    px[0] = 0xFFFF0000u;
    px[1] = 0xFF00FF00u;
    px[stride] = 0xFF0000FFu;
    px[stride + 1] = 0x00000000u;
    // Cairo has to be told that the pixels were changed behind its back before it uses the surface
    // again.
    cairo_surface_mark_dirty(s);
    std::string path = Track(name);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
  }
  std::string WriteBytes(const std::string& name, const std::vector<char>& bytes) {
    std::string path = Track(name);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }
  std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), {});
  }
  std::string Track(const std::string& name) {
    // The path is noted before anything is written, so a file left by a failed write is removed
    // too.
    m_files.push_back(m_dir + "/" + name);
    return m_files.back();
  }
  HRESULT Open(const std::string& path, IImage** image) {
    std::wstring wide(path.begin(), path.end());
    return m_factory->CreateImageFromFile(wide.c_str(), image);
  }

  std::string m_dir;
  std::vector<std::string> m_files;
  IImagingFactory* m_factory = nullptr;
};

TEST_F(ImagingTest, DecodesAPngAndDrawsItScaledWithItsAlpha) {
  IImage* image = nullptr;
  ASSERT_EQ(S_OK, Open(WriteQuadrants("q.png"), &image));
  ImageInfo info{};
  ASSERT_EQ(S_OK, image->GetImageInfo(&info));
  EXPECT_EQ(2u, info.Width);
  EXPECT_EQ(2u, info.Height);

  TestCanvas canvas(40, 40);
  canvas.Fill(0xFFFFFFFFu);
  RECT dst{0, 0, 40, 40};
  ASSERT_EQ(S_OK, image->Draw(canvas.dc(), &dst, nullptr));
  // Far from the quadrant borders the colours are the image's own.
  EXPECT_EQ(0xFFFF0000u, canvas.At(2, 2));
  EXPECT_EQ(0xFF00FF00u, canvas.At(37, 2));
  EXPECT_EQ(0xFF0000FFu, canvas.At(2, 37));
  EXPECT_EQ(0xFFFFFFFFu, canvas.At(37, 37));  // transparent: the ground shows
  image->Release();
}

TEST_F(ImagingTest, DrawsAtItsNaturalSizeExactly) {
  IImage* image = nullptr;
  ASSERT_EQ(S_OK, Open(WriteQuadrants("n.png"), &image));
  TestCanvas canvas(4, 4);
  canvas.Fill(0xFF000000u);
  // The target is 2 x 2 like the image, so nothing is blended and neighbouring pixels can be
  // compared exactly. The transparent pixel falls on (2,2) and leaves the black ground, and (0,0)
  // lies outside the target.
  RECT dst{1, 1, 3, 3};
  ASSERT_EQ(S_OK, image->Draw(canvas.dc(), &dst, nullptr));
  EXPECT_EQ(0xFFFF0000u, canvas.At(1, 1));
  EXPECT_EQ(0xFF00FF00u, canvas.At(2, 1));
  EXPECT_EQ(0xFF0000FFu, canvas.At(1, 2));
  EXPECT_EQ(0xFF000000u, canvas.At(2, 2));
  EXPECT_EQ(0xFF000000u, canvas.At(0, 0));
  image->Release();
}

TEST_F(ImagingTest, BackslashesSeparateFolders) {
  WriteQuadrants("b.png");
  std::wstring path(m_dir.begin(), m_dir.end());
  path += L"\\b.png";
  IImage* image = nullptr;
  ASSERT_EQ(S_OK, m_factory->CreateImageFromFile(path.c_str(), &image));
  image->Release();
}

TEST_F(ImagingTest, BadFilesFailWithoutImage) {
  std::vector<char> good = ReadBytes(WriteQuadrants("good.png"));
  // The cuts and the overwriting below rely on the file being longer than 40 bytes.
  ASSERT_GT(good.size(), 40u);
  std::vector<std::string> bad = {
      m_dir + "/missing.png",
      WriteBytes("empty.png", {}),
      WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', '\n'}),
      WriteBytes("truncated.png", std::vector<char>(good.begin(), good.begin() + good.size() / 2)),
      WriteBytes("signature.png", std::vector<char>(good.begin(), good.begin() + 8)),
      m_dir,
  };
  std::vector<char> corrupt = good;
  // Keeps the signature and image header, which take the first 33 bytes, and the 12-byte end
  // chunk. The file still begins like a PNG, and the fault appears only further in.
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] = char(0x5A);
  bad.push_back(WriteBytes("corrupt.png", corrupt));
  for (const std::string& path : bad) {
    // Starts with a pointer that is not null and is never followed, so the check below proves that
    // a failing call clears it.
    IImage* image = reinterpret_cast<IImage*>(0x1);
    EXPECT_TRUE(FAILED(Open(path, &image))) << path;
    EXPECT_EQ(nullptr, image) << path;
  }
}

TEST_F(ImagingTest, TheFactoryComesFromCom) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  IImagingFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoCreateInstance(CLSID_ImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IImagingFactory, reinterpret_cast<void**>(&factory)));
  ASSERT_NE(nullptr, factory);
  // The object is released before COM is closed down.
  factory->Release();
  CoUninitialize();
}

}  // namespace
