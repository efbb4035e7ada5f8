// Animated sprites: a sheet of equally sized frames in a grid, shown one frame at a time.
#include "core/coredata.h"
#include "core/errors.h"
#include "core/media_file.h"
#include "images/image_lookups.h"
#include "platform/timing/clock.h"
#include "sprites/module.h"
#include "sprites/sprite_state.h"

namespace zarvo::sprites {

namespace {

// Frame stepping of a plain sprite: frame n shows image n - 1, so the zero-based index is the
// image number.
void ShowImageFrame(SpriteEntry& e, int index) {
  const int image = index;
  if (!images::ImageIsPresent(image)) return;
  e.image = image;
  e.texture = images::GetImageTexture(image);
  e.uScale = images::GetImageUScale(image);
  e.vScale = images::GetImageVScale(image);
  ComputeTextureCoordinates(e);
}

}  // namespace

void ShowSheetFrame(SpriteEntry& e, int index) {
  if (index < 0 || index >= e.frameCount) return;
  e.lastFrameShown = e.currentFrame;
  e.currentFrame = index;
  e.width = e.frameWidth;
  e.height = e.frameHeight;
  ComputeTextureCoordinates(e);
}

}  // namespace zarvo::sprites

namespace zarvo {
using namespace sprites;

void CreateAnimatedSprite(int sprite, const char* file, int across, int down, int image) {
  if (!ValidId(sprite)) return RaiseRuntimeError(kSpriteNumberIllegal);
  SpriteState& s = State();
  if (s.sprites.Contains(sprite)) return RaiseRuntimeError(kSpriteAlreadyExists);
  if (across < 1 || across > kMaxId) return RaiseRuntimeError(kSpriteFramesAcrossIllegal);
  if (down < 1 || down > kMaxId) return RaiseRuntimeError(kSpriteFramesDownIllegal);
  if (static_cast<uint32_t>(image) > static_cast<uint32_t>(kMaxId)) return RaiseRuntimeError(kSpriteImageNumberIllegal);

  // The name goes through the core's media hooks, as every loader's does; one too long for
  // them goes to the image store as given, which refuses it.
  {
    const char* name = file ? file : "";
    const MediaFile media(s.core, name);
    if (zarvo::ImageExists(image)) images::DeleteAnyImage(image);
    images::LoadImageFile(media.Ok() ? media.Path() : name, image, 1);
    PlaceSprite(sprite, -1000000, -1000000, image);
  }

  SpriteEntry* e = s.sprites.Find(sprite);
  if (!e) return RaiseRuntimeError(kAnimatedSpriteNotMade);
  e->animated = 1;
  e->image = image;
  e->frameWidth = images::GetImageWidth(image) / across;
  e->frameHeight = images::GetImageHeight(image) / down;
  e->uScale = images::GetImageUScale(image);
  e->vScale = images::GetImageVScale(image);
  // across x down can exceed the 32-bit range; no sheet has that many frames.
  const int64_t count = int64_t(across) * int64_t(down);
  e->frameCount = count > kMaxId ? kMaxId : static_cast<int32_t>(count);
  e->across = across;
  e->down = down;
  e->currentFrame = 0;
  e->lastFrameShown = 0;
  SetSpriteFrame(sprite, 1);
  SizeSprite(sprite, e->frameWidth, e->frameHeight);
}

void SetSpriteFrame(int sprite, int frame) {
  const int index = frame > 0 ? frame - 1 : frame;
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (static_cast<uint32_t>(index) > static_cast<uint32_t>(kMaxId)) return RaiseRuntimeError(kImageNumberIllegal);
  if (e->animated)
    ShowSheetFrame(*e, index);
  else
    ShowImageFrame(*e, index);
}

void PlaySprite(int sprite, int firstFrame, int lastFrame, int delay) {
  SpriteEntry* e = Lookup(sprite);
  if (!e) return;
  if (firstFrame < 1 || firstFrame > kMaxId) return RaiseRuntimeError(kImageNumberIllegal);
  if (lastFrame < 1 || lastFrame > kMaxId) return RaiseRuntimeError(kImageNumberIllegal);
  if (static_cast<uint32_t>(delay) > static_cast<uint32_t>(kMaxId)) return RaiseRuntimeError(kSpriteDelayIllegal);
  e->firstFrame = firstFrame - 1;
  e->lastFrame = lastFrame - 1;
  e->delay = delay;
  if (!e->playStarted) {
    e->currentFrame = firstFrame - 1;
    e->playStarted = 1;
    return;
  }
  if (e->animated && e->currentFrame >= e->frameCount) return RaiseRuntimeError(kImageNumberIllegal);
  const uint32_t now = timing::TimeGetTime();
  e->now = now;
  if (now <= e->lastChangeTime + static_cast<uint32_t>(e->delay)) return;
  if (e->animated)
    ShowSheetFrame(*e, e->currentFrame);
  else
    ShowImageFrame(*e, e->currentFrame);  // a plain sprite steps through images first..last
  e->lastFrameShown = e->currentFrame;
  if (e->animated) {
    e->width = e->frameWidth;
    e->height = e->frameHeight;
  }
  e->currentFrame = e->currentFrame < e->lastFrame ? e->currentFrame + 1 : e->firstFrame;
  e->lastChangeTime = now;
}

}  // namespace zarvo
