// Sound: a blip played on Space (and once a second by itself), a humming engine placed in 3D
// that circles the listener, and a second of recording from the microphone. Without an audio
// device every sound command returns at once and the queries read 0, so it runs anywhere.
// Run it from the examples folder so that media/ is found. Escape ends it.
#include "zarvo/zarvo.h"

namespace {

constexpr int kBlip = 1, kHum = 2, kRecording = 3;

void ShowLine(int y, const char* label, int value) {
  zarvo::DrawTextAt(20, y, label);
  zarvo::DrawTextAt(300, y, zarvo::NumberToText(value));
}

}  // namespace

void Program() {
  zarvo::SetWindowCaption("Sound");
  zarvo::EnableManualRender();
  zarvo::SetFrameRateLimit(60);

  zarvo::LoadSound("media/blip.wav", kBlip);
  zarvo::SetSoundVolume(kBlip, 90);  // percent

  // A 3D sound is heard from where it is placed, relative to the listener at the origin looking
  // along +z. It must be mono; hum.wav loops without a click.
  zarvo::Load3DSound("media/hum.wav", kHum);
  zarvo::LoopSound(kHum);

  // Recording fills a new sound for up to 1000 ms; it can then be played or saved.
  zarvo::RecordSound(kRecording, 1000);

  int frame = 0;
  while (zarvo::ShouldContinue()) {
    zarvo::ClearSurface(zarvo::MakeColor(30, 30, 60));
    if (zarvo::SpaceKey() || frame % 60 == 0) zarvo::PlaySound(kBlip);

    const float angle = float(frame) * 2.0f;  // degrees
    const float x = 10 * zarvo::Sin(angle), z = 10 * zarvo::Cos(angle);
    zarvo::PositionSound(kHum, x, 0, z);

    // A map seen from above: the listener in the middle, the engine going round.
    zarvo::SetInk(zarvo::MakeColor(255, 255, 255), 0);
    zarvo::DrawCircle(320, 300, 100);
    zarvo::DrawBox(315, 295, 325, 305);
    zarvo::SetInk(zarvo::MakeColor(255, 160, 40), 0);
    zarvo::DrawBox(320 + int(x * 10) - 6, 300 - int(z * 10) - 6, 320 + int(x * 10) + 6, 300 - int(z * 10) + 6);

    ShowLine(20, "Blip playing (Space plays it)", zarvo::SoundPlaying(kBlip));
    ShowLine(40, "Engine looping", zarvo::SoundLooping(kHum));
    ShowLine(60, "Recorded sound exists", zarvo::SoundExists(kRecording));
    zarvo::RenderFrame();
    ++frame;
  }
  zarvo::StopRecordingSound();
}

int main(int argc, char** argv) { return zarvo::RunProgram(argc, argv, Program); }
