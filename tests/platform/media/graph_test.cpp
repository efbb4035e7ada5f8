/*
 * Tests Graph, which opens a media file, decodes it and feeds the fixture's hand-run mixer. Each
 * test writes a file into the temporary folder, opens and runs it, mixes frames by hand and
 * compares the output with the source samples. Ramp values do not repeat, so a mixed value shows
 * which source frame is playing. Completion is seen through GetEvent, which MixUntilComplete polls
 * between blocks. The tests cover WAV exactness, completion, pause, stop, seek, rate, volume,
 * compressed formats, MIDI through the fixture's sound font, and failures to open.
 */
#include <sndfile.h>

#include "media_fixture.h"

namespace zarvo::media::testing {
namespace {

TEST_F(MediaTest, WavPlaysThroughTheMixerSampleForSampleAndCompletes) {
  const auto ramp = Ramp(3000);
  ASSERT_TRUE(WriteWav(folder_ / "ramp.wav", ramp));
  auto graph = Graph::Open(folder_ / "ramp.wav");
  ASSERT_TRUE(graph);
  // The duration of 3000 frames at 22,050 Hz, in kUnitsPerSecond units. The product is taken as
  // long long.
  EXPECT_EQ(graph->Duration(), 3000LL * kUnitsPerSecond / 22050);
  // An opened graph stays silent until Run.
  EXPECT_TRUE(Silent(Mix(100)));  // stopped until run

  graph->Run();
  const auto out = Mix(1000);
  // The file's rate equals the mixer's, so output frame i carries source sample i. The mono sample
  // is copied to both channels.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(out[2 * i], ramp[i]) << i;
    ASSERT_EQ(out[2 * i + 1], ramp[i]) << i;
  }
  long code = 0;
  EXPECT_FALSE(graph->GetEvent(&code));
  // 2000 frames remain. Polling in 500-frame blocks lets completion be seen up to a block early or
  // late.
  const int more = MixUntilComplete(*graph, 10000, 500);
  EXPECT_GE(more, 1500);
  EXPECT_LE(more, 2500);
  EXPECT_TRUE(graph->AtEnd());
  // Completion is reported once, not on every later poll.
  EXPECT_FALSE(graph->GetEvent(&code));  // one completion only
  // Reaching the end posts completion but leaves the graph in the Running state.
  EXPECT_EQ(graph->State(), PlayState::Running);
  EXPECT_TRUE(Silent(Mix(500)));

  // Rewinding a finished graph that is still running plays it again, and a completion not
  // yet taken goes with the run it ended.
  Mix(10);
  // Seeking to frame 2999 and mixing ends the ramp again. That leaves a new completion untaken,
  // which the rewind below must drop.
  ASSERT_TRUE(graph->SetPosition(kUnitsPerSecond / 22050 * 2999));
  Mix(10);
  ASSERT_TRUE(graph->SetPosition(0));
  EXPECT_FALSE(graph->AtEnd());
  EXPECT_FALSE(graph->GetEvent(&code));
  EXPECT_EQ(Mix(10)[0], ramp[0]);
}

TEST_F(MediaTest, PauseAndStopKeepThePositionAndSeekingMovesIt) {
  const auto ramp = Ramp(20000);
  ASSERT_TRUE(WriteWav(folder_ / "ramp.wav", ramp));
  auto graph = Graph::Open(folder_ / "ramp.wav");
  ASSERT_TRUE(graph);
  graph->Run();
  Mix(1000);
  graph->Pause();
  EXPECT_EQ(graph->State(), PlayState::Paused);
  EXPECT_TRUE(Silent(Mix(300)));
  graph->Run();
  // After a pause, playback resumes at frame 1000, where it paused.
  EXPECT_EQ(Mix(1)[0], ramp[1000]);
  graph->Stop();
  EXPECT_TRUE(Silent(Mix(300)));
  graph->Run();
  // Stop also keeps the position, so playback continues at frame 1001.
  EXPECT_EQ(Mix(1)[0], ramp[1001]);

  ASSERT_TRUE(graph->SetPosition(kUnitsPerSecond / 2));  // frame 11025
  EXPECT_EQ(graph->Position(), kUnitsPerSecond / 2);
  EXPECT_EQ(Mix(1)[0], ramp[11025]);
  // The ramp is 20,000 frames, shorter than 2 seconds. Both seeks are refused and the position
  // stays at 11026.
  EXPECT_FALSE(graph->SetPosition(-1));
  EXPECT_FALSE(graph->SetPosition(2 * kUnitsPerSecond));  // past the end
  EXPECT_EQ(Mix(1)[0], ramp[11026]);
}

TEST_F(MediaTest, RateChangesSpeedAndPitch) {
  const auto ramp = Ramp(8000);
  ASSERT_TRUE(WriteWav(folder_ / "ramp.wav", ramp));
  auto graph = Graph::Open(folder_ / "ramp.wav");
  ASSERT_TRUE(graph);
  // Zero, negative and very large rates are refused.
  for (double bad : {0.0, -1.0, 100.0}) EXPECT_FALSE(graph->SetRate(bad)) << bad;
  ASSERT_TRUE(graph->SetRate(2.0));
  EXPECT_EQ(graph->Rate(), 2.0);
  graph->Run();
  const auto out = Mix(100);
  // At rate 2, output frame i is source frame 2i, so speed and pitch change together.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[2 * i], ramp[2 * i]) << i;
  // About 7800 source frames remain, which play as about 3900 output frames at double speed.
  const int rest = MixUntilComplete(*graph, 8000, 100);
  EXPECT_GE(rest, 3800);
  EXPECT_LE(rest, 4000);
}

TEST_F(MediaTest, VolumeInHundredthsOfADecibel) {
  ASSERT_TRUE(WriteWav(folder_ / "tone.wav", std::vector<int16_t>(4000, 10000)));
  auto graph = Graph::Open(folder_ / "tone.wav");
  ASSERT_TRUE(graph);
  graph->Run();
  struct Case {
    int32_t volume;
    int16_t expected;
  };
  // The volume is in hundredths of a decibel. -600 is -6 dB, a factor of 10^(-6/20) ≈ 0.5012, so
  // 10000 becomes 5012. -2000 is -20 dB, a factor of 0.1, so 10000 becomes 1000. -10000 is
  // silence.
  for (const Case& c : {Case{0, 10000}, Case{-600, 5012}, Case{-2000, 1000}, Case{-10000, 0}}) {
    ASSERT_TRUE(graph->SetVolume(c.volume));
    EXPECT_EQ(graph->Volume(), c.volume);
    EXPECT_NEAR(Mix(1)[0], c.expected, 1) << c.volume;
  }
  // Values above 0 or below -10000 are refused, and the last accepted volume stays in place.
  EXPECT_FALSE(graph->SetVolume(1));
  EXPECT_FALSE(graph->SetVolume(-10001));
  EXPECT_EQ(graph->Volume(), -10000);
}

TEST_F(MediaTest, CompressedFormatsStream) {
  // One second of a 100-frame-period sine, written below in each compressed format through
  // libsndfile.
  const auto tone = Tone(22050);
  struct Case {
    const char* name;
    int format;
  };
  for (const Case& c : {Case{"t.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                        Case{"t.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                        Case{"t.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteSound(folder_ / c.name, tone, c.format));
    auto graph = Graph::Open(folder_ / c.name);
    ASSERT_TRUE(graph);
    graph->Run();
    EXPECT_FALSE(Silent(Mix(4000)));
    // About 18,050 frames remain after the 4000 mixed. The bounds are loose around that.
    const int rest = MixUntilComplete(*graph, 40000);
    EXPECT_GT(rest, 10000);
    EXPECT_LT(rest, 22000);
  }
}

TEST_F(MediaTest, MidiIsSynthesisedAndEndsAfterItsLastEvent) {
  // Two notes of a quarter of a second.
  WriteBytes(folder_ / "song.mid", MidiFile(2, 240));
  auto graph = Graph::Open(folder_ / "song.mid");
  ASSERT_TRUE(graph);
  // Two notes of 240 ticks at 960 ticks a second last half a second.
  EXPECT_EQ(graph->Duration(), kUnitsPerSecond / 2);
  graph->Run();
  EXPECT_FALSE(Silent(Mix(4000)));
  // Half a second is 11025 frames, minus the 4000 already mixed. The bounds allow a block early
  // and two blocks late.
  const int rest = MixUntilComplete(*graph, 22050 * 4, 256);
  EXPECT_GE(rest, 11025 - 4000 - 256);
  EXPECT_LE(rest, 11025 - 4000 + 512);

  // A rewound piece plays again from its first note.
  ASSERT_TRUE(graph->SetPosition(0));
  EXPECT_FALSE(Silent(Mix(2000)));
  EXPECT_GE(MixUntilComplete(*graph, 22050 * 4, 256), 11025 - 2000 - 256);

  // Seeking into the second note.
  ASSERT_TRUE(graph->SetPosition(kUnitsPerSecond / 4 + kUnitsPerSecond / 20));
  const int tail = MixUntilComplete(*graph, 22050 * 4, 256);
  EXPECT_GE(tail, 22050 / 5 - 256);
  EXPECT_LE(tail, 22050 / 5 + 512);
}

TEST_F(MediaTest, MidiWithTheGeneralMidiFont) {
  if (!std::filesystem::exists(kDefaultSoundFont)) GTEST_SKIP() << "no General MIDI sound font installed";
  // With the variable unset, the graph must find kDefaultSoundFont on its own.
  unsetenv(kSoundFontVariable);
  WriteBytes(folder_ / "song.mid", MidiFile(1, 480));
  auto graph = Graph::Open(folder_ / "song.mid");
  ASSERT_TRUE(graph);
  graph->Run();
  EXPECT_FALSE(Silent(Mix(8000)));
  EXPECT_GE(MixUntilComplete(*graph, 22050 * 4, 512), 0);
}

TEST_F(MediaTest, NoFontOrNoOutputMeansNoGraph) {
  WriteBytes(folder_ / "song.mid", MidiFile());
  // The font variable names a file that does not exist, so the MIDI file cannot be opened.
  setenv(kSoundFontVariable, (folder_ / "missing.sf2").c_str(), 1);
  EXPECT_FALSE(Graph::Open(folder_ / "song.mid"));

  ASSERT_TRUE(WriteWav(folder_ / "a.wav", Ramp(100)));
  EXPECT_FALSE(Graph::Open(folder_ / "missing.wav"));
  EXPECT_FALSE(Graph::Open(folder_.path().string()));  // a folder
  EXPECT_FALSE(Graph::Open(""));
  // Without a sound device, even a valid WAV cannot be opened.
  device_.reset();
  EXPECT_FALSE(Graph::Open(folder_ / "a.wav"));
}

TEST_F(MediaTest, AGraphMayOutliveTheDevice) {
  ASSERT_TRUE(WriteWav(folder_ / "a.wav", Ramp(1000)));
  auto graph = Graph::Open(folder_ / "a.wav");
  ASSERT_TRUE(graph);
  graph->Run();
  // The graph is polled and destroyed after the device is gone, and both must still work.
  device_.reset();
  long code = 0;
  EXPECT_FALSE(graph->GetEvent(&code));
  graph.reset();
}

}  // namespace
}  // namespace zarvo::media::testing
