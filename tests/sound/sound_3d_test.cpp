/*
 * Checks 3D sounds against what the fake audio device was last given. A sound loaded with the 3D
 * flag gets a 3D buffer and no pan. Positions are divided by 100 before they are sent, and a new
 * position goes out only if it differs by at least 0.1 from the last one sent. Positions and
 * listener settings wait for every second UpdateSounds, which is why most checks call Commit
 * first. The helpers read back what the device holds, not what the engine stored.
 */
#include <cmath>

#include "platform/window/window.h"
#include "sound_fixture.h"

namespace zarvo::sound::testing {
namespace {

// Reads the position held by the sound's 3D buffer. FindSound must return a sound that has a
// buffer3D, so call it only for 3D loads.
audio::Vector3 SentPosition(int id) {
  audio::Vector3 p;
  FindSound(id)->buffer3D->GetPosition(&p);
  return p;
}

// Reads every listener parameter the device is using now, which stays as it was until a commit.
audio::ListenerParams ListenerInEffect() {
  audio::ListenerParams l;
  Device()->Listener().GetAllParameters(&l);
  return l;
}

// Two updates always include one commit.
void Commit() {
  UpdateSounds();
  UpdateSounds();
}

TEST_F(SoundTest, ThreeDLoadsAreMonoWithA3DBuffer) {
  LoadRamp(1, 1000, true);
  ASSERT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundIs3D(1), 1);
  ASSERT_TRUE(FindSound(1)->buffer3D);
  // The ProgressCode value is only compared as it stands.
  EXPECT_EQ(core_.ProgressCode, 15031);
  EXPECT_EQ(SoundPan(1), 0);
  // The call gives no error, and the pan stays 0 afterwards.
  SetSoundPan(1, 3000);  // a 3D buffer has no pan control
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundPan(1), 0);
}

TEST_F(SoundTest, SmallMovesSendNothing) {
  LoadRamp(1, 1000, true);
  // SoundPositionX keeps the raw 5, and GetSoundPositionX gives the divided 0.05.
  PositionSound(1, 5, 0, 0);  // 0.05 after the division: under the threshold
  EXPECT_FLOAT_EQ(SoundPositionX(1), 5.0f);
  EXPECT_FLOAT_EQ(GetSoundPositionX(1), 0.05f);
  Commit();
  EXPECT_EQ(SentPosition(1), (audio::Vector3{0, 0, 0}));

  PositionSound(1, 100, -200, 300);
  // Two plain updates do the same as Commit: the first is the odd update and sends nothing, the
  // second sends the position.
  UpdateSounds();
  UpdateSounds();
  EXPECT_EQ(SentPosition(1), (audio::Vector3{1, -2, 3}));
  EXPECT_FLOAT_EQ(SoundPositionY(1), -200.0f);
  EXPECT_FLOAT_EQ(GetSoundPositionZ(1), 3.0f);

  // 1.08 against the 1.00 sent is 0.08, so nothing is sent and the buffer stays at x = 1.
  PositionSound(1, 108, -200, 300);  // 0.08 from what was sent
  Commit();
  EXPECT_EQ(SentPosition(1), (audio::Vector3{1, -2, 3}));
  // 1.10 is 0.10 away, which is enough to send it.
  PositionSound(1, 110, -200, 300);  // 0.10 from what was sent
  Commit();
  EXPECT_FLOAT_EQ(SentPosition(1).x, 1.1f);

  // Only sounds with a 3D buffer move.
  LoadRamp(2);
  PositionSound(2, 500, 0, 0);
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundPositionX(2), 0.0f);
}

TEST_F(SoundTest, SettingsWaitForEverySecondUpdate) {
  LoadRamp(1, 1000, true);
  Commit();
  PositionSound(1, 100, 0, 0);
  UpdateSounds();  // odd update: nothing committed
  EXPECT_EQ(SentPosition(1), (audio::Vector3{0, 0, 0}));
  UpdateSounds();
  EXPECT_EQ(SentPosition(1), (audio::Vector3{1, 0, 0}));
}

TEST_F(SoundTest, Listener) {
  LoadRamp(1, 1000, true);
  PositionListener(100, 200, -300);
  RotateListener(0, 90, 0);
  EXPECT_FLOAT_EQ(ListenerPositionX(), 100.0f);
  EXPECT_FLOAT_EQ(ListenerPositionZ(), -300.0f);
  EXPECT_FLOAT_EQ(ListenerAngleY(), 90.0f);
  // The device still has the origin, because nothing has been committed since PositionListener.
  EXPECT_EQ(ListenerInEffect().position, (audio::Vector3{0, 0, 0}));
  ScaleListener(2);
  Commit();
  const audio::ListenerParams l = ListenerInEffect();
  // 100, 200, -300 divided by 100. Turned 90 degrees about y, the front points along +x and the
  // top stays +y.
  EXPECT_EQ(l.position, (audio::Vector3{1, 2, -3}));
  EXPECT_NEAR(l.orientFront.x, 1, 1e-5);
  EXPECT_NEAR(l.orientFront.z, 0, 1e-5);
  EXPECT_NEAR(l.orientTop.y, 1, 1e-5);
  audio::Buffer3DParams b;
  FindSound(1)->buffer3D->GetAllParameters(&b);
  // Read after ScaleListener(2) and a commit. The exact values are compared as stored.
  EXPECT_EQ(b.minDistance, 2.0f);
  EXPECT_EQ(b.maxDistance, 6000.0f);

  // Turned about x first, then z: the front goes up, then round to -x; the top ends facing back.
  RotateListener(-90, 0, 90);
  Commit();
  const audio::ListenerParams r = ListenerInEffect();
  EXPECT_NEAR(r.orientFront.x, -1, 1e-5);
  EXPECT_NEAR(r.orientFront.y, 0, 1e-5);
  EXPECT_NEAR(r.orientTop.z, -1, 1e-5);
}

TEST_F(SoundTest, PositionReachesTheMix) {
  const std::string path = Write("tone.wav", Pcm16Wave(std::vector<int16_t>(2000, 16000)));
  Load3DSound(path.c_str(), 1);
  LoopSound(1);
  // Both channels carry the full 16000, so with the sound at the listener nothing is panned or
  // weakened.
  auto out = Mix(4);
  EXPECT_EQ(out[0], 16000);
  EXPECT_EQ(out[1], 16000);
  // 50 is 0.5 after the division. out[1] is the right channel, so the left one falls to 0 and the
  // right one keeps its full level.
  PositionSound(1, 50, 0, 0);  // to the right, within the minimum distance
  Commit();
  out = Mix(4);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 16000);
  // Turned about, the listener has the sound on its left, so the two channels swap.
  RotateListener(0, 180, 0);
  Commit();
  out = Mix(4);
  EXPECT_EQ(out[0], 16000);
  EXPECT_EQ(out[1], 0);
}

TEST_F(SoundTest, PositionQueriesOfMissingSounds) {
  // A missing sound here shows a message box naming the command, and the error code stays 0.
  EXPECT_EQ(GetSoundPositionY(4), 0.0f);
  EXPECT_EQ(window::LastMessageBoxText(), "GetSoundPositionY - sound does not exist");
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(SoundPositionX(4), 0.0f);
  // SoundPositionX on the same missing sound sets a code, and id 0 gets a different one.
  EXPECT_EQ(TakeError(), 3004);
  EXPECT_EQ(GetSoundPositionX(0), 0.0f);
  EXPECT_EQ(TakeError(), 3001);
}

}  // namespace
}  // namespace zarvo::sound::testing
