// Sprite throughput with Allegro 5: al_draw_bitmap per sprite inside held drawing.
#include <allegro5/allegro.h>

#include "bench_common.h"

int main(int argc, char** argv) {
  const bench::Options o = bench::ParseOptions(argc, argv);
  if (!al_init()) {
    std::fprintf(stderr, "al_init failed\n");
    return 1;
  }
  al_set_new_display_flags(ALLEGRO_OPENGL | ALLEGRO_WINDOWED);
  al_set_new_display_option(ALLEGRO_VSYNC, 2, ALLEGRO_SUGGEST);  // 2: off
  ALLEGRO_DISPLAY* display = al_create_display(bench::kWidth, bench::kHeight);
  if (!display) {
    std::fprintf(stderr, "al_create_display failed\n");
    return 1;
  }
  ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
  al_register_event_source(queue, al_get_display_event_source(display));

  // Straight (not premultiplied) alpha, like the other programs.
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
  // The bitmap is made as a video bitmap, so the texture is created on the display's side before
  // its pixels are copied in.
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  ALLEGRO_BITMAP* bitmap = al_create_bitmap(bench::kImageSize, bench::kImageSize);
  if (!bitmap) return 1;
  const std::vector<uint8_t> pixels = bench::MakePixels();
  // Write-only lock: the pixels are only written, never read back.
  ALLEGRO_LOCKED_REGION* lr = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY);
  if (!lr) return 1;
  // Copied row by row because the lock's pitch need not equal kImageSize * 4 bytes and may be
  // negative.
  for (int y = 0; y < bench::kImageSize; ++y)
    std::memcpy(static_cast<uint8_t*>(lr->data) + y * lr->pitch, &pixels[size_t(y) * bench::kImageSize * 4],
                bench::kImageSize * 4);
  al_unlock_bitmap(bitmap);

  bool quit = false;
  auto frame = [&](int f) {
    ALLEGRO_EVENT e;
    while (al_get_next_event(queue, &e))
      if (e.type == ALLEGRO_EVENT_DISPLAY_CLOSE) quit = true;
    al_clear_to_color(al_map_rgb(0, 0, 0));
    // Holding defers the draws of the same bitmap until the hold is released, so the loop's calls
    // are sent together.
    al_hold_bitmap_drawing(true);
    for (int i = 0; i < o.count; ++i) {
      const float x = float(bench::SpriteX(i, f)), y = float(bench::SpriteY(i, f));
      if (o.rotate) {
        // Alpha is taken from SpriteAlpha through the tint; the pivot (16, 16) is placed at (x +
        // 16, y + 16), and the angle is turned from degrees to radians.
        al_draw_tinted_scaled_rotated_bitmap(bitmap, al_map_rgba(255, 255, 255, uint8_t(bench::SpriteAlpha(i, f))),
                                             16.f, 16.f, x + 16.f, y + 16.f, 1.f, 1.f,
                                             float(bench::SpriteAngle(i, f)) * 3.14159265f / 180.f, 0);
      } else {
        al_draw_bitmap(bitmap, x, y, 0);
      }
    }
    al_hold_bitmap_drawing(false);
    al_flip_display();
  };

  int f = 0;
  // Warm-up frames run untimed; closing the window ends both loops, and done counts only the timed
  // frames.
  for (; f < o.warmup && !quit; ++f) frame(f);
  const auto start = bench::Clock::now();
  int done = 0;
  for (; done < o.frames && !quit; ++done, ++f) frame(f);
  const auto end = bench::Clock::now();
  bench::Report(o, done, start, end);

  al_destroy_bitmap(bitmap);
  al_destroy_event_queue(queue);
  al_destroy_display(display);
  return 0;
}
