// SpriteEntry and the module's state, shared by the sprite sources.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/idlist.h"

namespace zarvo {
struct CoreData;
namespace gfx {
class Device;
class Surface;
class Texture;
}  // namespace gfx
}  // namespace zarvo

namespace zarvo::sprites {

constexpr int kMaxId = 22000000;
constexpr float kVertexZ = 0.5f;
constexpr double kDegreesToRadians = 0.01745329238474369;

// Pre-transformed vertex: XYZRHW | DIFFUSE | TEX1.
struct SpriteVertex {
  float x = 0, y = 0, z = kVertexZ, rhw = 1.0f;
  uint32_t diffuse = 0xFFFFFFFF;
  float u = 0, v = 0;
};
static_assert(sizeof(SpriteVertex) == 28, "the device reads 28-byte vertices");

// A corner as a sprite keeps it; depth, rhw and the colour are the same for every corner and are
// added when the quad is drawn (a hundred thousand sprites hold 4.4 MB less).
struct SpriteCorner {
  float x = 0, y = 0, u = 0, v = 0;
};

// Frame stepping: only sprites made from a sheet or played through frames hold one.
struct SpriteAnimation {
  int32_t firstFrame = 0, lastFrame = 0;
  uint32_t lastChangeTime = 0, now = 0;
  int32_t delay = 0;
  int32_t frameWidth = 0, frameHeight = 0, frameCount = 0;
  int32_t across = 0, down = 0;
  int32_t currentFrame = 0, lastFrameShown = 0;
  uint8_t playStarted = 0;
};

// A sprite's animation, if it has one; a copied sprite gets a copy of its own. A sprite that
// never animated reads as the defaults, and Edit makes the record.
class AnimationSlot {
 public:
  AnimationSlot() = default;
  AnimationSlot(const AnimationSlot& other) : record_(Copy(other)) {}
  AnimationSlot& operator=(const AnimationSlot& other) {
    if (this != &other) record_ = Copy(other);
    return *this;
  }
  AnimationSlot(AnimationSlot&&) noexcept = default;
  AnimationSlot& operator=(AnimationSlot&&) noexcept = default;

  const SpriteAnimation& operator*() const {
    static const SpriteAnimation none;
    return record_ ? *record_ : none;
  }
  const SpriteAnimation* operator->() const { return &**this; }
  SpriteAnimation& Edit() {
    if (!record_) record_ = std::make_unique<SpriteAnimation>();
    return *record_;
  }

 private:
  static std::unique_ptr<SpriteAnimation> Copy(const AnimationSlot& other) {
    return other.record_ ? std::make_unique<SpriteAnimation>(*other.record_) : nullptr;
  }
  std::unique_ptr<SpriteAnimation> record_;
};

enum Corner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };

struct SpriteEntry {
  gfx::Device* device = nullptr;
  float x = 0, y = 0;
  int32_t alpha = 0, red = 0, green = 0, blue = 0;
  int32_t offsetX = 0, offsetY = 0;
  int32_t width = 0, height = 0;
  float uScale = 0, vScale = 0;
  float xScale = 0, yScale = 0;
  int32_t sizeX = 0, sizeY = 0;
  float angle = 0;
  int32_t priority = 0;
  gfx::Texture* texture = nullptr;  // borrowed; image sprites fetch it again at every draw
  int32_t image = 0;
  int32_t lastCollision = 0;
  uint8_t transparent = 0, visible = 0, flip = 0, mirror = 0;

  int32_t animated = 0;  // made from a sheet of frames
  uint32_t diffuse = 0xFFFFFFFF;
  AnimationSlot animation;
  std::array<SpriteCorner, 4> vertices{};
};

// One sprite waiting to be drawn: sorted by (priority, list order), which keeps ties in list
// order without a stable sort's scratch memory.
struct QueuedSprite {
  int32_t priority;
  uint32_t order;
  const SpriteEntry* entry;
};

struct SpriteState {
  IdList<SpriteEntry> sprites;
  std::vector<QueuedSprite> queue;
  std::vector<SpriteVertex> run;  // vertices of the quads drawn together, kept between frames
  int lastQueueLength = 0;
  CoreData* core = nullptr;
  gfx::Device* device = nullptr;
  int32_t highestPriority = 0;
  int32_t backdropMode = 0;
  bool automaticBackdrop = true;
  bool linearFilter = false;
  std::array<float, 360> cosTable{};
  std::array<float, 360> sinTable{};
  gfx::Surface* backBuffer = nullptr;             // borrowed from the device
  std::unique_ptr<gfx::Surface> backdropCopy;     // system-memory copy for backdrop mode 1
  bool backdropTried = false;
};

SpriteState& State();
SpriteState* StateOrNull();

// Lookup with the ID (301) and existence (302) checks; null after an error.
SpriteEntry* Lookup(int sprite);
bool ValidId(int id);

// Geometry (sprite_geometry.cpp).
void ComputeVertices(SpriteEntry& e, int x, int y);
void ComputeVerticesAtPosition(SpriteEntry& e);
void ComputeTextureCoordinates(SpriteEntry& e);
void SetVertexColours(SpriteEntry& e);

// Drawing (sprite_draw.cpp): draws the queued entries, or one entry alone.
void DrawQueue();
void DrawSingle(const SpriteEntry& e);

// Animation (sprite_animation.cpp): shows frame `index` (zero-based) of an animated sprite.
void ShowSheetFrame(SpriteEntry& e, int index);

}  // namespace zarvo::sprites
