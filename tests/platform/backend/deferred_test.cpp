// The backend made on first need: nothing opens it before the window system waits for input or
// presents a frame; what came before reaches the real one; a screen that cannot be opened is
// told once and asks the program to close.
#include "platform/backend/deferred.h"

#include <gtest/gtest.h>

#include "platform/backend/headless.h"

namespace {

struct Opened {
  int nMade = 0;
  HeadlessBackend* pReal = nullptr;
  std::vector<std::string> failures;
};

std::unique_ptr<DeferredBackend> MakeDeferred(Opened* opened, bool canOpen) {
  return std::make_unique<DeferredBackend>(
      240, 400,
      [opened, canOpen](int width, int height, std::string* error) -> std::unique_ptr<Backend> {
        ++opened->nMade;
        if (!canOpen) {
          *error = "x11,wayland not available";
          return nullptr;
        }
        auto real = std::make_unique<HeadlessBackend>(width, height, false);
        opened->pReal = real.get();
        return real;
      },
      [opened](const std::string& error) { opened->failures.push_back(error); });
}

TEST(DeferredBackendTest, OpensOnlyWhenInputIsAwaitedOrAFrameShown) {
  Opened opened;
  auto backend = MakeDeferred(&opened, true);
  backend->SetScreenSize(400, 240);
  EXPECT_EQ(backend->ScreenWidth(), 400);
  backend->NowMs();
  int hour = 0, minute = 0;
  backend->TimeOfDay(&hour, &minute);
  InputEvent tap;
  tap.kind = InputEvent::PenDown;
  tap.x = 7;
  backend->Inject(tap);
  backend->Raise();
  EXPECT_EQ(opened.nMade, 0) << "opened before it was needed";

  InputEvent event;
  ASSERT_TRUE(backend->WaitEvent(&event, 0));
  ASSERT_EQ(opened.nMade, 1);
  EXPECT_EQ(opened.pReal->ScreenWidth(), 400) << "made at the size asked for before";
  EXPECT_EQ(event.kind, InputEvent::PenDown);
  EXPECT_EQ(event.x, 7);
  uint32_t pixels[400 * 240] = {};
  backend->Present(reinterpret_cast<const uint8_t*>(pixels), 400, 240, 400 * 4);
  EXPECT_EQ(opened.pReal->PresentCount(), 1);
  backend->Raise();
  EXPECT_EQ(opened.pReal->RaiseCount(), 1);
  EXPECT_EQ(opened.nMade, 1);
  EXPECT_FALSE(backend->OpenFailed());
}

// The first top-level window asks for the screen before it is made.
TEST(DeferredBackendTest, ReadyOpensTheScreen) {
  for (bool canOpen : {true, false}) {
    Opened opened;
    auto backend = MakeDeferred(&opened, canOpen);
    EXPECT_EQ(backend->Ready(), canOpen);
    EXPECT_EQ(backend->Ready(), canOpen) << "asked again";
    EXPECT_EQ(opened.nMade, 1);
    EXPECT_EQ(opened.failures.size(), canOpen ? 0u : 1u);
  }
}

// Another thread's wake while nothing was open yet is not lost: the first wait answers it.
TEST(DeferredBackendTest, AWakeBeforeTheOpenIsKept) {
  Opened opened;
  auto backend = MakeDeferred(&opened, true);
  backend->Wake();
  InputEvent event;
  EXPECT_FALSE(backend->WaitEvent(&event, 60000)) << "waited although woken";
  EXPECT_EQ(opened.nMade, 1);
}

TEST(DeferredBackendTest, AScreenThatCannotOpenIsToldOnceAndAsksToClose) {
  Opened opened;
  auto backend = MakeDeferred(&opened, false);
  uint32_t pixel = 0;
  backend->Present(reinterpret_cast<const uint8_t*>(&pixel), 1, 1, 4);
  InputEvent event;
  ASSERT_TRUE(backend->WaitEvent(&event, 0));
  EXPECT_EQ(event.kind, InputEvent::Close);
  EXPECT_FALSE(backend->WaitEvent(&event, 0)) << "asked once";
  EXPECT_EQ(opened.nMade, 1);
  EXPECT_EQ(opened.failures, std::vector<std::string>{"x11,wayland not available"});
  EXPECT_TRUE(backend->OpenFailed());
}

}  // namespace
