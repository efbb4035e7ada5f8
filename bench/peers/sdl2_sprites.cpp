// Sprite throughput with SDL2's renderer: one SDL_RenderCopy(Ex) per sprite.
#include <SDL.h>

#include "bench_common.h"

// Reads the options, then builds a window, an accelerated renderer and one texture. It runs the
// warm-up frames untimed, times the remaining frames and reports them.
int main(int argc, char** argv) {
  const bench::Options o = bench::ParseOptions(argc, argv);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("sprites", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, bench::kWidth,
                                        bench::kHeight, 0);
  // The renderer is only requested when the window exists, so either failure ends up here with
  // SDL_GetError's text.
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "renderer: %s\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  std::fprintf(stderr, "SDL renderer: %s\n", info.name);

  std::vector<uint8_t> pixels = bench::MakePixels();
  // The surface wraps the pixel vector rather than owning it. Rows are kImageSize * 4 bytes of
  // 32-bit pixels, which ABGR8888 lays out as R, G, B, A bytes on a little-endian machine.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), bench::kImageSize, bench::kImageSize, 32,
                                                            bench::kImageSize * 4, SDL_PIXELFORMAT_ABGR8888);
  SDL_Texture* texture = surface ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
  // The texture holds its own copy, so the surface can be freed at once, whether or not the
  // texture was made.
  if (surface) SDL_FreeSurface(surface);
  if (!texture) {
    std::fprintf(stderr, "texture: %s\n", SDL_GetError());
    return 1;
  }
  // Blending makes both the image's alpha and the per-sprite alpha modulation take effect.
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

  bool quit = false;
  auto frame = [&](int f) {
    SDL_Event e;
    // A quit request only sets the flag; the frame still finishes, and both loops test the flag
    // before the next frame.
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = true;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (int i = 0; i < o.count; ++i) {
      const SDL_Rect dst{bench::SpriteX(i, f), bench::SpriteY(i, f), bench::kImageSize, bench::kImageSize};
      if (o.rotate) {
        // Every sprite shares one texture, so its alpha modulation is reset just before each copy.
        // With a null centre, the rotation is about the middle of dst.
        SDL_SetTextureAlphaMod(texture, uint8_t(bench::SpriteAlpha(i, f)));
        SDL_RenderCopyEx(renderer, texture, nullptr, &dst, bench::SpriteAngle(i, f), nullptr, SDL_FLIP_NONE);
      } else {
        SDL_RenderCopy(renderer, texture, nullptr, &dst);
      }
    }
    SDL_RenderPresent(renderer);
  };

  int f = 0;
  for (; f < o.warmup && !quit; ++f) frame(f);
  const auto start = bench::Clock::now();
  int done = 0;
  // f carries on from the warm-up count, so the timed frames continue the motion; done counts only
  // the timed frames, which is fewer if the window was closed.
  for (; done < o.frames && !quit; ++done, ++f) frame(f);
  const auto end = bench::Clock::now();
  bench::Report(o, done, start, end);

  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
