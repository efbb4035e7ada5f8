// The demo program. With ZARVO_DEMO_CAPTURE naming a folder (the headless run of
// scripts/demo.sh) it runs for a few seconds, ends itself with Escape and saves what it showed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/demo/frame_recorder.h"
#include "core/demo/twirl_bust.h"
#include "zarvo/core.h"

namespace {

std::string g_captureFolder;

void Program() {
  if (!g_captureFolder.empty()) zarvo::demo::StartRecording(64, 4000);
  zarvo::demo::RunTwirlBustDemo();
  if (g_captureFolder.empty()) return;
  const std::string screen = g_captureFolder + "/demo_screen.png", strip = g_captureFolder + "/demo_frames.png";
  const bool saved = zarvo::demo::SaveLastFramePng(screen) && zarvo::demo::SaveFrameStripPng(strip);
  std::printf("%s %d frames presented, %zu distinct: %s and %s\n", saved ? "Saved" : "Could not save",
              zarvo::demo::PresentedFrameCount(), zarvo::demo::RecordedFrames().size(), screen.c_str(),
              strip.c_str());
  zarvo::demo::StopRecording();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* folder = std::getenv("ZARVO_DEMO_CAPTURE")) g_captureFolder = folder;
  return zarvo::RunProgram(argc, argv, Program);
}
