// Sprite throughput with SFML 2.5: one sf::Sprite per sprite, each drawn on its own.
#include <SFML/Graphics.hpp>

#include "bench_common.h"

int main(int argc, char** argv) {
  const bench::Options o = bench::ParseOptions(argc, argv);
  // The window has a fixed size, with a title bar and close button but no resizing.
  sf::RenderWindow window(sf::VideoMode(bench::kWidth, bench::kHeight), "sprites", sf::Style::Titlebar | sf::Style::Close);
  window.setVerticalSyncEnabled(false);
  // With vsync off and no frame limit, display() never waits for the screen.
  window.setFramerateLimit(0);

  const std::vector<uint8_t> pixels = bench::MakePixels();
  sf::Texture texture;
  if (!texture.create(bench::kImageSize, bench::kImageSize)) return 1;
  texture.update(pixels.data());

  // Every sprite is a copy of one sprite bound to the texture, so the texture must outlive the
  // vector.
  std::vector<sf::Sprite> sprites(size_t(o.count), sf::Sprite(texture));
  if (o.rotate)
    for (auto& s : sprites) s.setOrigin(16.f, 16.f);

  auto frame = [&](int f) {
    sf::Event e;
    while (window.pollEvent(e))
      if (e.type == sf::Event::Closed) window.close();
    window.clear(sf::Color::Black);
    for (int i = 0; i < o.count; ++i) {
      sf::Sprite& s = sprites[size_t(i)];
      if (o.rotate) {
        s.setPosition(float(bench::SpriteX(i, f) + 16), float(bench::SpriteY(i, f) + 16));
        s.setRotation(float(bench::SpriteAngle(i, f)));
        // A white colour leaves the texture's RGB as it is and scales only its alpha.
        s.setColor(sf::Color(255, 255, 255, uint8_t(bench::SpriteAlpha(i, f))));
      } else {
        s.setPosition(float(bench::SpriteX(i, f)), float(bench::SpriteY(i, f)));
      }
      window.draw(s);
    }
    window.display();
  };

  int f = 0;
  for (; f < o.warmup && window.isOpen(); ++f) frame(f);
  const auto start = bench::Clock::now();
  int done = 0;
  // done counts only timed frames; closing the window stops both loops early.
  for (; done < o.frames && window.isOpen(); ++done, ++f) frame(f);
  const auto end = bench::Clock::now();
  bench::Report(o, done, start, end);
  return 0;
}
