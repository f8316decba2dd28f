#include "platform/backend/sdl.h"

#include <SDL.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend/sdl_input_internal.h"

namespace {

class SdlBackend : public Backend {
 public:
  SdlBackend(int width, int height, int zoom) : mWidth(width), mHeight(height), mZoom(zoom) {}
  // Also runs after an Open that failed halfway, so each handle may be null. The texture and
  // renderer go before the window they depend on, and SDL_Quit comes last.
  ~SdlBackend() override {
    if (mTexture) SDL_DestroyTexture(mTexture);
    if (mRenderer) SDL_DestroyRenderer(mRenderer);
    if (mWindow) SDL_DestroyWindow(mWindow);
    SDL_Quit();
  }

  bool Open(std::string* error) {
    // Only a driver that shows a window will do: SDL would otherwise fall back to one that
    // draws nowhere, and the inbox would run unseen. SDL_VIDEODRIVER still names another.
    const char* chosen = SDL_getenv("SDL_VIDEODRIVER");
    if (chosen == nullptr || *chosen == 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
      *error = SDL_GetError();
      return false;
    }
    mWakeEvent = SDL_RegisterEvents(1);
    // Hidden until its first frame: a start that only hands its request to the running
    // instance never shows a window of its own.
    mWindow = SDL_CreateWindow("Morvane", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               mWidth * mZoom, mHeight * mZoom, SDL_WINDOW_HIDDEN);
    if (!mWindow) {
      *error = SDL_GetError();
      return false;
    }
    mRenderer = SDL_CreateRenderer(mWindow, -1, SDL_RENDERER_SOFTWARE);
    if (!mRenderer) {
      *error = SDL_GetError();
      return false;
    }
    // Typed characters come from the desktop's text input: it knows the layout, so "@" and
    // "." reach an edit control like letters do.
    SDL_StartTextInput();
    return MakeTexture(error);
  }

  int ScreenWidth() const override { return mWidth; }
  int ScreenHeight() const override { return mHeight; }

  void SetScreenSize(int width, int height) override {
    mWidth = width;
    mHeight = height;
    // The window grows by the zoom, while the texture is remade at the plain phone size, since a
    // texture cannot be resized.
    SDL_SetWindowSize(mWindow, width * mZoom, height * mZoom);
    std::string error;
    MakeTexture(&error);
  }

  // Waits until the clock reaches NowMs() + timeoutMs, on the millisecond boundary, so a
  // 1 ms timer gets its ticks: long waits sleep in SDL, the last two milliseconds in short
  // steps of our own.
  bool WaitEvent(InputEvent* event, uint32_t timeoutMs) override {
    // NowMs drops the fraction, which puts the deadline on a millisecond boundary: at 5,700 us a 1
    // ms wait ends at 6,000 us, not 6,700. A timeout of 0 is already due and only polls.
    uint64_t deadlineUs = (NowMs() + timeoutMs) * 1000;
    SDL_Event e;
    for (;;) {
      if (TakeTranslated(event) || TakeInjected(event)) return true;
      while (SDL_PollEvent(&e)) {
        // Inject queues its event before waking, so it is found here; with nothing queued this was
        // a plain wake and the answer is false.
        if (e.type == mWakeEvent) return TakeInjected(event);
        if (Translate(e, event)) return true;
      }
      uint64_t now = NowUs();
      if (now >= deadlineUs) return false;
      uint64_t left = deadlineUs - now;
      if (left > 3000) {
        // Stops about 2 ms early, as the sleep in SDL may overrun: 10,500 us left gives a wait of
        // 8 ms.
        if (SDL_WaitEventTimeout(&e, int(left / 1000) - 2)) {
          if (e.type == mWakeEvent) return TakeInjected(event);
          if (Translate(e, event)) return true;
        }
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(left < 250 ? left : 250));
      }
    }
  }

  uint64_t NowMs() override { return NowUs() / 1000; }

  void TimeOfDay(int* hour, int* minute) override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    *hour = local.tm_hour;
    *minute = local.tm_min;
  }

  void Present(const uint8_t* pixels, int width, int height, int stride) override {
    if (width != mWidth || height != mHeight) return;
    SDL_UpdateTexture(mTexture, nullptr, pixels, stride);
    mHasFrame = true;
    ShowFrame();
    if (!mShown) {
      SDL_ShowWindow(mWindow);
      mShown = true;
    }
  }

  void Raise() override {
    if (mShown) SDL_RaiseWindow(mWindow);
  }

  void Wake() override {
    SDL_Event e{};
    e.type = mWakeEvent;
    SDL_PushEvent(&e);
  }

  void Inject(const InputEvent& event) override {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mInjected.push_back(event);
    }
    // Wakes only after the event is in the queue; the other order could let the waiting thread
    // find it empty.
    Wake();
  }

 private:
  // The last frame again: the desktop forgets what a window showed while another covered it.
  void ShowFrame() {
    if (!mHasFrame) return;
    SDL_RenderClear(mRenderer);
    SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    SDL_RenderPresent(mRenderer);
  }

  bool MakeTexture(std::string* error) {
    mHasFrame = false;
    if (mTexture) SDL_DestroyTexture(mTexture);
    mTexture = SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 mWidth, mHeight);
    if (!mTexture) *error = SDL_GetError();
    return mTexture != nullptr;
  }

  uint64_t NowUs() const {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now() - mStart).count());
  }

  bool TakeInjected(InputEvent* event) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mInjected.empty()) return false;
    *event = std::move(mInjected.front());
    mInjected.pop_front();
    return true;
  }

  // One SDL event may stand for several input events (a text event for each character):
  // they are handed out one at a time.
  bool Translate(const SDL_Event& e, InputEvent* event) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED) ShowFrame();
    TranslateSdlEvent(e, mZoom, Uint16(SDL_GetModState()), &mTranslated);
    return TakeTranslated(event);
  }

  bool TakeTranslated(InputEvent* event) {
    if (mTranslated.empty()) return false;
    *event = std::move(mTranslated.front());
    mTranslated.erase(mTranslated.begin());
    return true;
  }

  int mWidth;
  int mHeight;
  int mZoom;
  SDL_Window* mWindow = nullptr;
  SDL_Renderer* mRenderer = nullptr;
  SDL_Texture* mTexture = nullptr;
  Uint32 mWakeEvent = 0;
  bool mShown = false;     // shown with its first frame
  bool mHasFrame = false;  // the texture holds a frame of the current size
  std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
  // Guards mInjected, which other threads fill.
  std::mutex mMutex;
  std::deque<InputEvent> mInjected;
  std::vector<InputEvent> mTranslated;  // UI thread only
};

}  // namespace

std::unique_ptr<Backend> CreateSdlBackend(int width, int height, int zoom, std::string* error) {
  // A zoom below 1 becomes 1, since mouse positions are divided by it.
  auto backend = std::make_unique<SdlBackend>(width, height, zoom < 1 ? 1 : zoom);
  if (!backend->Open(error)) return nullptr;
  return backend;
}
