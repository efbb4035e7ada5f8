// One model reader on arbitrary bytes; what it reads is written back as text X where it can
// be, and read again, so that the writer meets every scene the readers can make.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/models/model_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zarvo::models;
  const std::span<const uint8_t> bytes(data, size);
  Scene scene;
  std::string why;
#if defined(ZARVO_FUZZ_FORMAT_xfile)
  const ModelResult r = ReadXFile(bytes, scene, &why);
#elif defined(ZARVO_FUZZ_FORMAT_md2)
  const ModelResult r = ReadMd2(bytes, scene, &why);
#elif defined(ZARVO_FUZZ_FORMAT_md3)
  const ModelResult r = ReadMd3(bytes, scene, &why);
#else
  const ModelResult r = ReadMdl(bytes, scene, &why);
  if (r == ModelResult::Ok) {
    for (const IndexedImage& skin : scene.embeddedSkins) DecodeIndexedImage(skin, GreyPalette());
  }
#endif
  if (r != ModelResult::Ok) return 0;
  std::string text;
  if (WriteXText(scene, text) == ModelResult::Ok) {
    Scene again;
    ReadXFile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), again, &why);
  }
  return 0;
}
