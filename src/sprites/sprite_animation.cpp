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
  SpriteAnimation& a = e.animation.Edit();
  if (index < 0 || index >= a.frameCount) return;
  a.lastFrameShown = a.currentFrame;
  a.currentFrame = index;
  e.width = a.frameWidth;
  e.height = a.frameHeight;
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
  SpriteAnimation& a = e->animation.Edit();
  e->animated = 1;
  e->image = image;
  a.frameWidth = images::GetImageWidth(image) / across;
  a.frameHeight = images::GetImageHeight(image) / down;
  e->uScale = images::GetImageUScale(image);
  e->vScale = images::GetImageVScale(image);
  // across x down can exceed the 32-bit range; no sheet has that many frames.
  const int64_t count = int64_t(across) * int64_t(down);
  a.frameCount = count > kMaxId ? kMaxId : static_cast<int32_t>(count);
  a.across = across;
  a.down = down;
  a.currentFrame = 0;
  a.lastFrameShown = 0;
  SetSpriteFrame(sprite, 1);
  SizeSprite(sprite, a.frameWidth, a.frameHeight);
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
  SpriteAnimation& a = e->animation.Edit();
  a.firstFrame = firstFrame - 1;
  a.lastFrame = lastFrame - 1;
  a.delay = delay;
  if (!a.playStarted) {
    a.currentFrame = firstFrame - 1;
    a.playStarted = 1;
    return;
  }
  if (e->animated && a.currentFrame >= a.frameCount) return RaiseRuntimeError(kImageNumberIllegal);
  const uint32_t now = timing::TimeGetTime();
  a.now = now;
  if (now <= a.lastChangeTime + static_cast<uint32_t>(a.delay)) return;
  if (e->animated)
    ShowSheetFrame(*e, a.currentFrame);
  else
    ShowImageFrame(*e, a.currentFrame);  // a plain sprite steps through images first..last
  a.lastFrameShown = a.currentFrame;
  if (e->animated) {
    e->width = a.frameWidth;
    e->height = a.frameHeight;
  }
  a.currentFrame = a.currentFrame < a.lastFrame ? a.currentFrame + 1 : a.firstFrame;
  a.lastChangeTime = now;
}

}  // namespace zarvo
