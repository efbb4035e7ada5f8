// The sprite store: entry points, sprite commands and queries.
#include <cmath>
#include <memory>

#include "core/coredata.h"
#include "core/errors.h"
#include "core/module_hooks.h"
#include "display/module.h"
#include "images/image_lookups.h"
#include "platform/gfx/device.h"
#include "sprites/module.h"
#include "sprites/sprite_state.h"

namespace zarvo::sprites {

namespace {

// State() creates this on first use and Destructor frees it. StateOrNull lets a caller test for it
// without creating it.
std::unique_ptr<SpriteState> g_state;

constexpr uint32_t kDefaultBackdropColour = 0xFF000080u;
constexpr int kInitialQueueCapacity = 100;

// Images use the same 1..kMaxId range as sprite numbers.
bool ValidImage(int image) { return image >= 1 && image <= kMaxId; }

// Width, height, texture and scales from the image, when it exists.
void TakeImage(SpriteEntry& e, int image) {
  // When the image is absent, the entry keeps its previous size, texture and scales.
  if (!images::ImageIsPresent(image)) return;
  e.width = images::GetImageWidth(image);
  e.height = images::GetImageHeight(image);
  e.texture = images::GetImageTexture(image);
  e.uScale = images::GetImageUScale(image);
  e.vScale = images::GetImageVScale(image);
}

// Reads only the size, not the texture or UV scales. Scaling and the size queries use it.
void TakeImageSize(SpriteEntry& e) {
  if (!images::ImageIsPresent(e.image)) return;
  e.width = images::GetImageWidth(e.image);
  e.height = images::GetImageHeight(e.image);
}

// A new entry with the initial values; image 0 makes a sprite without a picture.
std::unique_ptr<SpriteEntry> NewEntry(int x, int y, int image) {
  // Order matters here. TakeImage fills size and UV scales first, because texture coordinates and
  // vertices are computed from them.
  SpriteState& s = State();
  auto e = std::make_unique<SpriteEntry>();
  e->device = s.device;
  e->x = static_cast<float>(x), e->y = static_cast<float>(y);
  e->alpha = e->red = e->green = e->blue = 255;
  e->uScale = e->vScale = 1.0f;
  e->xScale = e->yScale = 1.0f;
  e->transparent = 1;
  e->image = image;
  e->visible = 1;
  // Image 0 skips the lookup. Width and height stay 0, so the quad collapses to the single point
  // (x - 0.5, y - 0.5).
  if (image != 0) TakeImage(*e, image);
  SetVertexColours(*e);
  ComputeTextureCoordinates(*e);
  ComputeVertices(*e, x, y);
  return e;
}

// The tables are indexed in whole degrees; Rotation reads them for integer angles.
void FillTables(SpriteState& s) {
  for (int i = 0; i < 360; ++i) {
    const float r = static_cast<float>(i) * 3.1415927f / 180.0f;
    s.cosTable[i] = std::cos(r);
    s.sinTable[i] = std::sin(r);
  }
}

// Drops the sprites, the queue and the backdrop copy. The trig tables, device and highestPriority
// are kept.
void ReleaseAll(SpriteState& s) {
  s.sprites.Clear();
  s.queue.clear();
  s.backdropCopy.reset();
  s.backBuffer = nullptr;
  s.backdropTried = false;
}

// Casting to unsigned turns negatives into huge values, so one comparison rejects both ends. For
// example, -1 becomes 4294967295, which is greater than 255.
bool OutOfRange(int value, uint32_t max) { return static_cast<uint32_t>(value) > max; }

}  // namespace

SpriteState& State() {
  if (!g_state) g_state = std::make_unique<SpriteState>();
  return *g_state;
}
SpriteState* StateOrNull() { return g_state.get(); }

bool ValidId(int id) { return id >= 1 && id <= kMaxId; }

// Raises exactly one error on failure and returns null, so callers just return.
SpriteEntry* Lookup(int sprite) {
  if (!ValidId(sprite)) {
    RaiseRuntimeError(kSpriteNumberIllegal);
    return nullptr;
  }
  SpriteEntry* e = State().sprites.Find(sprite);
  if (!e) RaiseRuntimeError(kSpriteNotFound);
  return e;
}

// ---- entry points ---------------------------------------------------------------------------

bool Constructor() {
  SpriteState& s = State();
  s.device = display::GetDisplayDevice();
  FillTables(s);
  s.highestPriority = 0;
  // reserve only ever grows the buffer. When Constructor runs again, a larger existing capacity is
  // kept.
  if (s.queue.capacity() < kInitialQueueCapacity) s.queue.reserve(kInitialQueueCapacity);
  // The image store may have linked before this module existed: register and link again.
  images::SetSpriteLink({&PasteImageAsSprite, &RefreshSpriteImages});
  images::LinkSpriteModule();
  return true;
}

void Destructor() {
  // A repeated call returns at once, because g_state is already null.
  if (!g_state) return;
  ReleaseAll(*g_state);
  g_state.reset();
  // Emptying the link and relinking stops the image store from calling back into a state that no
  // longer exists.
  images::SetSpriteLink({});
  images::LinkSpriteModule();
}

void PassCoreData(CoreData* core, int) {
  SpriteState& s = State();
  s.core = core;
  // A null core is accepted and only stored.
  if (core) core->backdropColour = kDefaultBackdropColour;
}

void RefreshD3D(int mode) {
  SpriteState& s = State();
  // Mode 0 releases every sprite. Any other mode reruns Constructor and passes the stored core
  // again, which resets the backdrop colour to its default.
  if (mode == 0) {
    ReleaseAll(s);
  } else {
    Constructor();
    PassCoreData(s.core, 0);
  }
}

void Register(ModuleHooks& hooks) {
  ModuleEntry& m = hooks.Add(ModuleId::Sprites);
  m.Constructor = &Constructor;
  m.Destructor = &Destructor;
  m.PassCoreData = &PassCoreData;
  m.RefreshD3D = &RefreshD3D;
  hooks.SaveSpriteBackdrop = &SaveSpriteBackdrop;
  hooks.DrawSprites = &DrawSprites;
  hooks.RestoreSpriteBackdrop = &RestoreSpriteBackdrop;
}

void RefreshSpriteImages() {
  SpriteState* s = StateOrNull();
  if (!s) return;
  // Visits each sprite in list order and refreshes its device, texture, size and scales. Sprites
  // whose image is absent keep their old values.
  for (auto* n = s->sprites.Head(); n; n = n->next) {
    SpriteEntry& e = *n->record;
    e.device = s->device;
    TakeImage(e, e.image);
  }
}

// ---- commands -------------------------------------------------------------------------------

}  // namespace zarvo::sprites

namespace zarvo {
using namespace sprites;

// An animated sprite is only moved. Its image argument is neither checked nor used.
void PlaceSprite(int sprite, int x, int y, int image) {
  if (!ValidId(sprite)) return RaiseRuntimeError(kSpriteNumberIllegal);
  SpriteState& s = State();
  SpriteEntry* e = s.sprites.Find(sprite);
  if (e && e->animated) {
    e->x = static_cast<float>(x), e->y = static_cast<float>(y);
    ComputeVertices(*e, x, y);
    return;
  }
  if (!ValidImage(image)) return RaiseRuntimeError(kImageNumberIllegal);
  if (!e) {
    if (!images::GetImageTexture(image)) return RaiseRuntimeError(kImageNumberIllegal);
    // Only the first sprite made here while automatic backdrop is on switches it off and selects
    // backdrop mode 2.
    if (s.automaticBackdrop) {
      s.automaticBackdrop = false;
      s.backdropMode = 2;
    }
    s.sprites.AddOrReplace(sprite, NewEntry(x, y, image));
    return;
  }
  e->x = static_cast<float>(x), e->y = static_cast<float>(y);
  // Image data is re-read only when the image number changes. Vertices and texture coordinates are
  // recomputed either way.
  if (image != e->image) TakeImage(*e, image);
  e->image = image;
  ComputeVertices(*e, x, y);
  ComputeTextureCoordinates(*e);
}

void SetSpriteDrawMode(int sprite, int backdropMode, int transparency) {
  if (!ValidId(sprite)) return RaiseRuntimeError(kSpriteNumberIllegal);
  if (OutOfRange(backdropMode, 2)) return RaiseRuntimeError(kSpriteBackdropModeIllegal);
  if (OutOfRange(transparency, 1)) return RaiseRuntimeError(kSpriteTransparencyIllegal);
  SpriteState& s = State();
  SpriteEntry* e = s.sprites.Find(sprite);
  // A missing sprite is created at the origin without an image. The backdrop mode applies to the
  // whole module; transparency applies to this sprite.
  if (!e) e = s.sprites.AddOrReplace(sprite, NewEntry(0, 0, 0));
  s.backdropMode = backdropMode;
  s.automaticBackdrop = false;
  e->transparent = static_cast<uint8_t>(transparency);
}

void SizeSprite(int sprite, int width, int height) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (width < 0 || height < 0) return RaiseRuntimeError(kSpriteSizeIllegal);
  // A nonzero sizeX selects the fixed-size branch of ComputeVertices. The scales follow the size,
  // so width 200 gives xScale 2.0 and SpriteScaleX 200.
  e->sizeX = e->width = width;
  e->sizeY = e->height = height;
  e->xScale = static_cast<float>(width) / 100.0f;
  e->yScale = static_cast<float>(height) / 100.0f;
  ComputeVerticesAtPosition(*e);
}

void ScaleSprite(int sprite, float percent) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  // Written as a negated range so that NaN fails as well.
  if (!(percent >= 0.0f && percent <= 250000.0f)) return RaiseRuntimeError(kSpriteScaleIllegal);
  // Clearing the fixed size makes vertices use image size times scale. TakeImageSize first
  // restores the width and height that SizeSprite overwrote.
  e->sizeX = e->sizeY = 0;
  TakeImageSize(*e);
  e->xScale = e->yScale = percent / 100.0f;
  ComputeVerticesAtPosition(*e);
}

void StretchSprite(int sprite, int xPercent, int yPercent) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (xPercent < 0 || xPercent > 250000 || yPercent < 0 || yPercent > 250000) return RaiseRuntimeError(kSpriteScaleIllegal);
  e->sizeX = e->sizeY = 0;
  // Each axis is scaled separately: 50 and 200 give xScale 0.5 and yScale 2.0.
  e->xScale = static_cast<float>(xPercent) / 100.0f;
  e->yScale = static_cast<float>(yPercent) / 100.0f;
  ComputeVerticesAtPosition(*e);
}

void OffsetSprite(int sprite, int x, int y) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  e->offsetX = x, e->offsetY = y;
  ComputeVerticesAtPosition(*e);
}

void MirrorSprite(int sprite) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  // Toggles the flag. Texture coordinates are recomputed before the vertices.
  e->mirror = e->mirror ? 0 : 1;
  ComputeTextureCoordinates(*e);
  ComputeVerticesAtPosition(*e);
}

void FlipSprite(int sprite) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  e->flip = e->flip ? 0 : 1;
  ComputeTextureCoordinates(*e);
  ComputeVerticesAtPosition(*e);
}

void RotateSprite(int sprite, float angle) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  // The angle is in degrees and stored as given. Vertices pick it up through Rotation.
  e->angle = angle;
  ComputeVerticesAtPosition(*e);
}

void MoveSprite(int sprite, float distance) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  // Angle 0 moves up the screen (y decreases). Angle 90 gives sin 1 and cos 0, so the sprite moves
  // right by the distance.
  const double r = static_cast<double>(e->angle) * kDegreesToRadians;
  e->x = static_cast<float>(e->x + std::sin(r) * distance);
  e->y = static_cast<float>(e->y - std::cos(r) * distance);
  ComputeVerticesAtPosition(*e);
}

void HideSprite(int sprite) {
  if (SpriteEntry* e = Lookup(sprite)) e->visible = 0;
}
void ShowSprite(int sprite) {
  if (SpriteEntry* e = Lookup(sprite)) e->visible = 1;
}
void HideAllSprites() {
  State().sprites.ForEach([](int, SpriteEntry& e) { e.visible = 0; });
}
void ShowAllSprites() {
  State().sprites.ForEach([](int, SpriteEntry& e) { e.visible = 1; });
}

void DeleteSprite(int sprite) {
  if (!Lookup(sprite)) return;
  SpriteState& s = State();
  s.sprites.Remove(sprite);
  // Removing the last sprite returns the backdrop mode to 0. automaticBackdrop stays as it was.
  if (s.sprites.Empty()) s.backdropMode = 0;
}

void SetSpriteImage(int sprite, int image) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (!ValidImage(image)) return RaiseRuntimeError(kImageNumberIllegal);
  // Only the image, texture and UV scales change. Width, height and vertices keep their values
  // until the next geometry call.
  e->image = image;
  e->texture = images::GetImageTexture(image);
  e->uScale = images::GetImageUScale(image);
  e->vScale = images::GetImageVScale(image);
  ComputeTextureCoordinates(*e);
}

void SetSpriteAlpha(int sprite, int alpha) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (OutOfRange(alpha, 255)) return RaiseRuntimeError(kSpriteAlphaIllegal);
  e->alpha = alpha;
  SetVertexColours(*e);
}

void SetSpriteDiffuse(int sprite, int red, int green, int blue) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (OutOfRange(red, 255) || OutOfRange(green, 255) || OutOfRange(blue, 255)) return RaiseRuntimeError(kSpriteColourIllegal);
  e->red = red, e->green = green, e->blue = blue;
  SetVertexColours(*e);
}

void SetSpriteTextureCoordinates(int sprite, int corner, float u, float v) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  // The corner follows the Corner enum order. The next ComputeTextureCoordinates call (mirror,
  // flip or an image change) overwrites it.
  if (OutOfRange(corner, 3)) return RaiseRuntimeError(kSpriteCornerIllegal);
  e->vertices[corner].u = u;
  e->vertices[corner].v = v;
}

void SetSpritePriority(int sprite, int priority) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  e->priority = priority;
  SpriteState& s = State();
  // highestPriority only rises. Lowering a priority or deleting a sprite leaves it unchanged.
  if (priority > s.highestPriority) s.highestPriority = priority;
}

void CloneSprite(int sprite, int newSprite) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (!ValidId(newSprite)) return RaiseRuntimeError(kSpriteNumberIllegal);
  SpriteState& s = State();
  if (s.sprites.Contains(newSprite)) return RaiseRuntimeError(kSpriteAlreadyExists);
  // The copy gets its own animation record through AnimationSlot, but shares the borrowed texture
  // pointer.
  s.sprites.AddOrReplace(newSprite, std::make_unique<SpriteEntry>(*e));
}

void SetSpriteFilter(int flag) { State().linearFilter = flag != 0; }

}  // namespace zarvo

namespace zarvo::sprites {

// ---- queries --------------------------------------------------------------------------------

}  // namespace zarvo::sprites

namespace zarvo {
int SpriteExists(int sprite) {
  if (!ValidId(sprite)) {
    RaiseRuntimeError(kSpriteNumberIllegal);
    return 0;
  }
  // Only an illegal number raises an error. A missing sprite just returns 0.
  return State().sprites.Contains(sprite) ? 1 : 0;
}

// Each query returns the given failure value after Lookup has raised its error.
#define SPRITE_QUERY(name, failure, expression) \
  int name(int sprite) {                        \
    const SpriteEntry* e = Lookup(sprite);      \
    if (!e) return failure;                     \
    return (expression);                        \
  }

SPRITE_QUERY(SpriteX, -1, static_cast<int>(e->x))
SPRITE_QUERY(SpriteY, -1, static_cast<int>(e->y))
SPRITE_QUERY(SpriteImage, -1, e->image)
SPRITE_QUERY(SpriteScaleX, -1, static_cast<int>(e->xScale * 100.0f))
SPRITE_QUERY(SpriteScaleY, -1, static_cast<int>(e->yScale * 100.0f))
SPRITE_QUERY(SpriteMirrored, 0, e->mirror ? 1 : 0)
SPRITE_QUERY(SpriteFlipped, 0, e->flip ? 1 : 0)
SPRITE_QUERY(SpriteVisible, -1, e->visible ? 1 : 0)
SPRITE_QUERY(SpriteOffsetX, -1, e->offsetX)
SPRITE_QUERY(SpriteOffsetY, -1, e->offsetY)
SPRITE_QUERY(SpriteAlpha, -1, e->alpha)
SPRITE_QUERY(SpriteRed, -1, e->red)
SPRITE_QUERY(SpriteGreen, -1, e->green)
SPRITE_QUERY(SpriteBlue, -1, e->blue)
SPRITE_QUERY(SpriteFrame, -1, e->animated ? e->animation->lastFrameShown + 1 : e->image)
#undef SPRITE_QUERY

int SpriteWidth(int sprite) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return -1;
  // The size is refreshed from the image first. A fixed size wins; otherwise the result is width
  // times scale, truncated (64 × 1.5 = 96).
  TakeImageSize(*e);
  if (e->sizeX != 0) return e->sizeX;
  return static_cast<int>(static_cast<float>(e->width) * e->xScale);
}

int SpriteHeight(int sprite) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return -1;
  TakeImageSize(*e);
  if (e->sizeY != 0) return e->sizeY;
  return static_cast<int>(static_cast<float>(e->height) * e->yScale);
}

float SpriteAngle(int sprite) {
  const SpriteEntry* e = Lookup(sprite);
  return e ? e->angle : -1.0f;
}

}  // namespace zarvo

namespace zarvo::sprites {

// ---- collision ------------------------------------------------------------------------------

namespace {

struct Box {
  float left, top, right, bottom;
};

// An axis-aligned box around the four corners, so a rotated sprite collides by its bounding box.
Box BoxOf(const SpriteEntry& e) {
  Box b{e.vertices[0].x, e.vertices[0].y, e.vertices[0].x, e.vertices[0].y};
  for (const SpriteCorner& v : e.vertices) {
    b.left = std::fmin(b.left, v.x), b.right = std::fmax(b.right, v.x);
    b.top = std::fmin(b.top, v.y), b.bottom = std::fmax(b.bottom, v.y);
  }
  return b;
}

bool Overlap(const SpriteEntry& a, const SpriteEntry& b) {
  // A sprite without an image never collides.
  if (a.image <= 0 || b.image <= 0) return false;
  const Box p = BoxOf(a), q = BoxOf(b);
  // The edges are inclusive, so boxes that only touch count as overlapping.
  return p.right >= q.left && p.left <= q.right && p.bottom >= q.top && p.top <= q.bottom;
}

// The collision result, or -1 after an error.
int Collision(int sprite, int other, SpriteEntry** self) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return -1;
  *self = e;
  // Other 0 tests against every sprite. A value from 1 to kMaxId tests that one sprite and yields
  // 1 or 0.
  if (other < 0 || other > kMaxId) {
    RaiseRuntimeError(kSpriteNumberIllegal);
    return -1;
  }
  SpriteState& s = State();
  if (other > 0) {
    const SpriteEntry* o = s.sprites.Find(other);
    if (!o) {
      RaiseRuntimeError(kSpriteNotFound);
      return -1;
    }
    return Overlap(*e, *o) ? 1 : 0;
  }
  // Returns the number of the first overlapping sprite in list order, skipping itself.
  for (auto* n = s.sprites.Head(); n; n = n->next)
    if (n->key != sprite && Overlap(*e, *n->record)) return n->key;
  return 0;
}

}  // namespace

}  // namespace zarvo::sprites

namespace zarvo {
int SpriteCollision(int sprite, int other) {
  SpriteEntry* e = nullptr;
  const int r = Collision(sprite, other, &e);
  // Errors (-1) are reported as no collision.
  return r < 0 ? 0 : r;
}

int SpriteNewCollision(int sprite, int other) {
  SpriteEntry* e = nullptr;
  const int r = Collision(sprite, other, &e);
  if (r < 0) return 0;
  // Reports a hit only when the previous result was 0. For example, 7, then 7 again, returns 7 and
  // then 0. An error leaves lastCollision unchanged.
  const int previous = e->lastCollision;
  e->lastCollision = r;
  return (r > 0 && previous == 0) ? r : 0;
}

}  // namespace zarvo

namespace zarvo::sprites {

// ---- diagnostics ----------------------------------------------------------------------------

int BackdropMode() { return StateOrNull() ? g_state->backdropMode : 0; }
// Returns 0 when no state exists, without creating one.
int QueueCapacity() { return StateOrNull() ? static_cast<int>(g_state->queue.capacity()) : 0; }
int LastQueueLength() { return StateOrNull() ? g_state->lastQueueLength : 0; }

}  // namespace zarvo::sprites
