// Lights by number, and the scene's ambient light, fog, specular and normalisation states.
// Light 0 exists from start-up: a white directional light along (0.1, -0.7, 0.2), switched on.
// A new light is a white point light at the origin with range 1000, switched on; a light falls to
// a tenth of its strength at its range. Colour components given as floats are 1.0 = full; angles
// are degrees. Commands marked "stored only" reach the device with the light's next ApplyLight
// (or any other command on it).
// Errors: 7301 light number out of range (for CreateLight and DestroyLight: outside 1 to
// 22000000), 7302 light exists, 7303 light does not exist, 7305 light 0 cannot be created or
// destroyed, 7801 vector does not exist.
#pragma once

#include <cstdint>

namespace zarvo {

void CreateLight(int light);
void DestroyLight(int light);
int LightExists(int light);
void MakeLightDirectional(int light, float dx, float dy, float dz);
void MakeLightPoint(int light, float x, float y, float z);
// A spot light at the origin pointing straight down, with inner and outer cone angles.
void MakeLightSpot(int light, float inner, float outer);
// A range of 0 or less makes the light reach nothing.
void SetLightRange(int light, float range);
void SetLightPosition(int light, float x, float y, float z);
void SetLightAngles(int light, float ax, float ay, float az);
void AimLightAt(int light, float x, float y, float z);
void SetLightColor(int light, uint32_t colour);
void SetLightColorRGB(int light, int red, int green, int blue);
void SetLightSpecular(int light, float alpha, float red, float green, float blue);  // stored only
void SetLightAmbient(int light, float alpha, float red, float green, float blue);   // stored only
void SetLightFalloff(int light, float value);                                       // stored only
void SetLightAttenuation0(int light, float value);                                  // stored only
void SetLightAttenuation1(int light, float value);                                  // stored only
void SetLightAttenuation2(int light, float value);                                  // stored only
void ApplyLight(int light);
void EnableLight(int light);
void DisableLight(int light);
// 1 directional, 2 point, 3 spot; -1 after an error.
int GetLightKind(int light);
float GetLightPositionX(int light);
float GetLightPositionY(int light);
float GetLightPositionZ(int light);
float GetLightDirectionX(int light);
float GetLightDirectionY(int light);
float GetLightDirectionZ(int light);
int GetLightEnabled(int light);
float GetLightRange(int light);
void SetLightPositionFromVector(int light, int vector);
void SetLightAnglesFromVector(int light, int vector);
void StoreLightPositionInVector(int vector, int light);
void StoreLightDirectionInVector(int vector, int light);

// Scene: the ambient light is `percent` of the ambient colour (25 percent of white at start-up).
void SetAmbientLevel(int percent);
void SetAmbientColor(uint32_t colour);
// Linear fog by distance from the camera, in the colour of the last SetFogColorRGB.
void EnableFog();
void DisableFog();
// Sets the device's fog colour until the next EnableFog, which takes the SetFogColorRGB colour.
void SetFogColor(uint32_t colour);
void SetFogColorRGB(int red, int green, int blue);
void SetFogEnd(int distance);
void SetFogRange(int start, int end);
void EnableSpecular();
void DisableSpecular();
void EnableNormalization();
void DisableNormalization();

}  // namespace zarvo
