// Files and memory blocks: a high-score table read from a text file, a new score written to a
// file of our own with typed writes and read back, and a picture computed byte by byte in a
// memory block, turned into an image and shown as a sprite. Run it from the examples folder so
// that media/ is found. Escape ends it.
#include <cstdint>
#include <string>
#include <vector>

#include "zarvo/zarvo.h"

namespace {

constexpr int kSlot = 1;          // file slots 1 to 64
constexpr int kPixelBlock = 1;    // memory blocks 1 to 257
constexpr int kPictureImage = 1;
constexpr int kPictureSprite = 1;
constexpr int kSize = 128;

std::vector<std::string> ReadScores() {
  std::vector<std::string> lines;
  zarvo::OpenToRead(kSlot, "media/scores.txt");
  while (zarvo::FileOpen(kSlot) && !zarvo::FileEnd(kSlot)) {
    const std::string line = zarvo::ReadString(kSlot);  // one line, without its line break
    if (!line.empty()) lines.push_back(line);
  }
  zarvo::CloseFile(kSlot);
  return lines;
}

// Typed writes land in the file as little-endian bytes; reads come back in the same order.
int SaveAndReloadScore(const char* file, int score) {
  if (zarvo::FileExists(file)) zarvo::DeleteFile(file);  // OpenToWrite does not overwrite
  zarvo::OpenToWrite(kSlot, file);
  zarvo::WriteString(kSlot, "You");
  zarvo::WriteLong(kSlot, score);
  zarvo::CloseFile(kSlot);

  zarvo::OpenToRead(kSlot, file);
  zarvo::ReadString(kSlot);
  const int back = zarvo::ReadLong(kSlot);
  zarvo::CloseFile(kSlot);
  zarvo::DeleteFile(file);
  return back;
}

// An image block is a 12-byte header (width, height, bits per pixel) and then the pixels,
// top row first, each 32-bit pixel as 0xAARRGGBB.
void MakePicture() {
  zarvo::MakeMemoryBlock(kPixelBlock, 12 + kSize * kSize * 4);
  zarvo::WriteMemoryBlockDword(kPixelBlock, 0, kSize);
  zarvo::WriteMemoryBlockDword(kPixelBlock, 4, kSize);
  zarvo::WriteMemoryBlockDword(kPixelBlock, 8, 32);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t colour = 0xFF000000u | uint32_t(x * 2) << 16 | uint32_t((x ^ y) & 0xFF) << 8 | uint32_t(y * 2);
      zarvo::WriteMemoryBlockDword(kPixelBlock, 12 + (y * kSize + x) * 4, colour);
    }
  zarvo::MakeImageFromMemoryBlock(kPictureImage, kPixelBlock);
  zarvo::DeleteMemoryBlock(kPixelBlock);
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Files and memory blocks");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  const std::vector<std::string> scores = ReadScores();
  const int reloaded = SaveAndReloadScore("my_score.dat", 5150);
  MakePicture();
  zarvo::PlaceSprite(kPictureSprite, 460, 60, kPictureImage);

  while (zarvo::ShouldContinue()) {
    zarvo::ClearSurface(zarvo::MakeColor(40, 30, 30));
    zarvo::DrawTextAt(20, 20, "High scores from media/scores.txt:");
    int y = 45;
    for (const std::string& line : scores) {
      zarvo::DrawTextAt(40, y, line.c_str());
      y += 20;
    }
    const std::string saved = "Saved and read back: " + std::to_string(reloaded);
    zarvo::DrawTextAt(20, y + 20, saved.c_str());
    zarvo::DrawTextAt(460, 200, "Made in a memory block");
    zarvo::RenderFrame();
  }
  zarvo::DeleteSprite(kPictureSprite);
  zarvo::DeleteImage(kPictureImage);
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
