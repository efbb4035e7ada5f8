/// @file
/// Lights by number, and the scene's ambient light, fog, specular and normalisation states.
/// Light 0 exists from start-up: a white directional light along (0.1, -0.7, 0.2), switched on.
/// A new light is a white point light at the origin with range 1000, switched on; a light falls to
/// a tenth of its strength at its range. Colour components given as floats are 1.0 = full; angles
/// are degrees. Commands marked "stored only" reach the device with the light's next ApplyLight
/// (or any other command on it).
/// Errors: 7301 light number out of range (for CreateLight and DestroyLight: outside 1 to
/// 22000000), 7302 light exists, 7303 light does not exist, 7305 light 0 cannot be created or
/// destroyed, 7801 vector does not exist.
#pragma once

#include <cstdint>

// Public commands stay visible when the library hides everything else.
#pragma GCC visibility push(default)
namespace zarvo {

/// Makes light `light` (1 to 22,000,000): a white point light at the origin with range 1000,
/// switched on. Errors: 7301, 7302, 7305.
void CreateLight(int light);
/// Deletes the light. Errors: 7301, 7303, 7305.
void DestroyLight(int light);
/// 1 when the light exists, else 0. Errors: 7301.
int LightExists(int light);
/// Makes the light shine along the direction (`dx`, `dy`, `dz`) from infinitely far away. Errors:
/// 7301, 7303.
void MakeLightDirectional(int light, float dx, float dy, float dz);
/// Makes the light shine in every direction from (`x`, `y`, `z`). Errors: 7301, 7303.
void MakeLightPoint(int light, float x, float y, float z);
/// A spot light at the origin pointing straight down, with inner and outer cone angles. Errors:
/// 7301, 7303.
void MakeLightSpot(int light, float inner, float outer);
/// How far the light reaches, in world units. A range of 0 or less makes the light reach nothing.
/// Errors: 7301, 7303.
void SetLightRange(int light, float range);
/// Moves the light to (`x`, `y`, `z`). Errors: 7301, 7303.
void SetLightPosition(int light, float x, float y, float z);
/// Turns the light's direction by the angles in degrees about x, y and z. Errors: 7301, 7303.
void SetLightAngles(int light, float ax, float ay, float az);
/// Points the light at (`x`, `y`, `z`). Errors: 7301, 7303.
void AimLightAt(int light, float x, float y, float z);
/// The light's diffuse colour as 0xAARRGGBB. Errors: 7301, 7303.
void SetLightColor(int light, uint32_t colour);
/// The light's diffuse colour from red, green and blue, 0 to 255 each. Errors: 7301, 7303.
void SetLightColorRGB(int light, int red, int green, int blue);
/// The light's specular colour, each component 0 to 1. Stored only: it reaches the device with the
/// light's next ApplyLight.
void SetLightSpecular(int light, float alpha, float red, float green, float blue);
/// The light's ambient colour, each component 0 to 1. Stored only: it reaches the device with the
/// light's next ApplyLight.
void SetLightAmbient(int light, float alpha, float red, float green, float blue);
/// How a spot light fades from its inner to its outer cone (1 evenly). Stored only: it reaches the
/// device with the light's next ApplyLight.
void SetLightFalloff(int light, float value);
/// The constant attenuation factor. Stored only: it reaches the device with the light's next
/// ApplyLight.
void SetLightAttenuation0(int light, float value);
/// The linear attenuation factor (times the distance). Stored only: it reaches the device with the
/// light's next ApplyLight.
void SetLightAttenuation1(int light, float value);
/// The quadratic attenuation factor (times the distance squared). Stored only: it reaches the
/// device with the light's next ApplyLight.
void SetLightAttenuation2(int light, float value);
/// Sends the light's stored settings to the device. Errors: 7301, 7303.
void ApplyLight(int light);
/// Switches the light on. Errors: 7301, 7303.
void EnableLight(int light);
/// Switches the light off. Errors: 7301, 7303.
void DisableLight(int light);
/// 1 directional, 2 point, 3 spot; -1 after an error. Errors: 7301, 7303.
int GetLightKind(int light);
/// The x of the light's position. Errors: 7301, 7303.
float GetLightPositionX(int light);
/// The y of the light's position. Errors: 7301, 7303.
float GetLightPositionY(int light);
/// The z of the light's position. Errors: 7301, 7303.
float GetLightPositionZ(int light);
/// The x of the light's direction. Errors: 7301, 7303.
float GetLightDirectionX(int light);
/// The y of the light's direction. Errors: 7301, 7303.
float GetLightDirectionY(int light);
/// The z of the light's direction. Errors: 7301, 7303.
float GetLightDirectionZ(int light);
/// 1 while the light is on, else 0. Errors: 7301, 7303.
int GetLightEnabled(int light);
/// The light's range in world units. Errors: 7301, 7303.
float GetLightRange(int light);
/// Moves the light to the position held in 3D vector `vector`. Errors: 7301, 7303, 7801.
void SetLightPositionFromVector(int light, int vector);
/// Turns the light by the angles held in 3D vector `vector`. Errors: 7301, 7303, 7801.
void SetLightAnglesFromVector(int light, int vector);
/// Stores the light's position in 3D vector `vector`. Errors: 7301, 7303, 7801.
void StoreLightPositionInVector(int vector, int light);
/// Stores the light's direction in 3D vector `vector`. Errors: 7301, 7303, 7801.
void StoreLightDirectionInVector(int vector, int light);

/// Scene: the ambient light is `percent` of the ambient colour (25 percent of white at start-up).
void SetAmbientLevel(int percent);
/// The scene's ambient colour as 0xAARRGGBB.
void SetAmbientColor(uint32_t colour);
/// Linear fog by distance from the camera, in the colour of the last SetFogColorRGB.
void EnableFog();
/// Switches fog off.
void DisableFog();
/// Sets the device's fog colour until the next EnableFog, which takes the SetFogColorRGB colour.
void SetFogColor(uint32_t colour);
/// The fog colour from red, green and blue, 0 to 255 each.
void SetFogColorRGB(int red, int green, int blue);
/// The distance from the camera where fog becomes complete.
void SetFogEnd(int distance);
/// The distances from the camera where fog starts and where it becomes complete.
void SetFogRange(int start, int end);
/// Switches specular highlights on for the scene.
void EnableSpecular();
/// Switches specular highlights off.
void DisableSpecular();
/// Normals are scaled back to length 1 after transforming (for scaled objects).
void EnableNormalization();
/// Normals are used as transformed.
void DisableNormalization();

}  // namespace zarvo
#pragma GCC visibility pop
