// What each numbered runtime error means, one row per code, for programs that want to show it.
//
// Rows are sorted by code with no code repeated. Where several modules store the same code
// (image numbers checked by sprites, cameras, terrain and memory blocks; object codes reused by
// terrain), the one text covers every use.
#pragma once

namespace zarvo {

struct ErrorText {
  int code;
  const char* text;
};

inline constexpr ErrorText kErrorTexts[] = {
    // Script arrays, used only by the memory-block commands that copy to and from arrays.
    {53, "Memory block: the array does not exist or is empty"},

    // Text.
    {101, "Text: a copy of the string could not be allocated"},

    // Files (also model and effect files).
    {105, "File: the file does not exist"},

    // 3D objects: saving.
    {106, "3D object: the file to save to already exists"},

    // Script arrays, used only by the memory-block commands that copy to and from arrays.
    {109, "Memory block: the array does not exist or is empty"},

    // Display, cameras and bitmaps.
    {116, "Command: this command is not supported"},

    // Sprites.
    {300, "Sprite: the animated sprite could not be made (the image sheet did not load)"},
    {301, "Sprite: the sprite number is out of range"},
    {302, "Sprite: the sprite does not exist"},
    {303, "Sprite: the backdrop mode is out of range (0 to 2)"},
    {304, "Sprite: the transparency flag must be 0 or 1"},
    {311, "Sprite: the scale is out of range (0 to 250000 percent)"},
    {312, "Sprite: the size is negative"},
    {314, "Sprite: the alpha value is above 255"},
    {315, "Sprite: a red, green or blue value is above 255"},
    {316, "Sprite: the animation delay is out of range"},
    {317, "Sprite: the corner index is above 3"},
    {318, "Sprite: the number of frames across is out of range"},
    {319, "Sprite: the number of frames down is out of range"},
    {320, "Sprite: the image number is out of range"},
    {321, "Sprite: the sprite already exists"},

    // Images.
    {500, "Image: the image could not be saved, grabbed or made"},
    {501, "Image: the image number or animation frame is out of range, or the image has no texture"},
    {502, "Image: the image does not exist or has no texture"},
    {504, "Image: the grab rectangle is empty, reversed or reaches beyond the screen"},
    {506, "Image: the image file could not be loaded"},
    {507, "Image: the image's texture could not be locked"},

    // Bitmaps.
    {1001, "Bitmap: the bitmap number is out of range or not allowed here"},
    {1002, "Bitmap: the bitmap does not exist"},
    {1003, "Bitmap: the bitmap file could not be loaded"},

    // Display.
    {1501, "Display: the width or height is below 1"},
    {1502, "Display: the colour depth is not valid"},
    {1503, "Display: the windowed flag must be 0 or 1"},
    {1505, "Display: no 16-bit display mode of that size or larger is available"},
    {1507, "Display: no 32-bit display mode of that size or larger is available"},
    {1508, "Display: the vertex processing mode is unknown"},
    {1509, "Display: the lockable flag must be 0 or 1"},
    {1510, "Display: there is no Direct3D interface to set up the device with"},
    {1511, "Display: the device could not be created (invalid call)"},
    {1512, "Display: the device could not be created (not available)"},
    {1513, "Display: the device could not be created (out of video memory)"},
    {1514, "Display: a colour depth of 24 bits is not supported"},
    {1515, "Display: the screenshot could not be saved (nothing presented yet, or the file cannot be written)"},

    // Sounds.
    {3000, "Sound: the play position is out of range"},
    {3001, "Sound: the sound number is out of range"},
    {3002, "Sound: the sound file could not be loaded"},
    {3003, "Sound: the sound already exists"},
    {3004, "Sound: the sound does not exist"},
    {3005, "Sound: the volume is above 100"},
    {3006, "Sound: the frequency is out of range (100 to 100000)"},
    {3007, "Sound: the pan is out of range (-10000 to 10000)"},
    {3008, "Sound: the sound was not recorded or its recording is gone, so it cannot be saved"},
    {3021, "Sound: the cloned sound could not be added"},

    // Music.
    {3501, "Music: the music number is out of range"},
    {3502, "Music: the music file could not be played"},
    {3503, "Music: the music already exists"},
    {3504, "Music: the music does not exist"},
    {3506, "Music: the speed is negative"},
    {3508, "Music: the CD track number is out of range"},

    // Input.
    {4001, "Input: no matching control device was found"},
    {4101, "Input: there is no force-feedback control device"},
    {4102, "Input: the force magnitude is out of range (0 to 100)"},
    {4103, "Input: the force delay is negative"},
    {4104, "Input: the force angle is out of range (0 to 360)"},

    // Memory blocks.
    {5101, "Memory block: the memory block number is out of range"},
    {5102, "Memory block: the memory block already exists"},
    {5103, "Memory block: the memory block does not exist"},
    {5104, "Memory block: the memory block could not be made"},
    {5105, "Memory block: the position or range is outside the memory block"},
    {5106, "Memory block: the size must be greater than 0"},
    {5107, "Memory block: the byte value is above 255"},
    {5108, "Memory block: the word value is above 65535"},

    // 3D objects and terrain.
    {7001, "3D object: the mesh number is out of range"},
    {7002, "3D object: the mesh or object could not be made"},
    {7003, "3D object: the mesh does not exist or could not be loaded"},
    {7006, "3D object: the object or terrain number is out of range"},
    {7007, "3D object: the object already exists"},
    {7008, "3D object: the object or terrain does not exist"},
    {7009, "Terrain: the terrain already exists"},
    {7010, "Terrain: the terrain number is out of range"},
    {7011, "Terrain: the width and depth must be greater than 0"},
    {7012, "Terrain: the number of tiles across and down must be greater than 0"},
    {7013, "Terrain: the terrain does not exist"},
    {7015, "Terrain: the terrain could not be built"},
    {7016, "Terrain: the tile image is out of range"},
    {7017, "Terrain: the point or tile is outside the grid"},
    {7018, "3D object: the model could not be loaded or has no frames"},
    {7021, "3D object: the frame number is out of range or not allowed here"},
    {7023, "3D object: the frame does not exist or the frame operation failed"},
    {7026, "3D object: the expected frame count does not match the object"},
    {7028, "3D object: the frame could not be added"},
    {7029, "3D object: the sphere mesh could not be made"},
    {7030, "3D object: the file name must end in .zvm"},

    // Cameras.
    {7201, "Camera: the camera number is out of range"},
    {7202, "Camera: the camera already exists"},
    {7203, "Camera: the camera does not exist"},
    {7205, "Camera: camera 0 cannot be created or deleted"},

    // Lights.
    {7301, "Light: the light number is out of range"},
    {7302, "Light: the light already exists"},
    {7303, "Light: the light does not exist"},
    {7305, "Light: light 0 cannot be created or deleted"},

    // 3D objects: adding an animation from a file.
    {7602, "3D object: the object has no animation, or the target frame is beyond its end"},
    {7605, "3D object: the animation could not be added"},
    {7606, "3D object: the target frame is before the end of the current animation"},

    // 3D objects: effects.
    {7703, "3D object: the effect could not be applied to the object"},
    {7721, "3D object: the effect number is out of range (1 to 65535)"},
    {7722, "3D object: the effect does not exist"},
    {7723, "3D object: the effect already exists"},

    // Vectors and matrices.
    {7801, "Vector: the vector does not exist, holds another kind of item, or could not be made"},
    {7802, "Matrix: the matrix does not exist or could not be made"},

    // Files.
    {8002, "File: there are no more files to find"},
    {8003, "File: the folder could not be made the current folder"},
    {8203, "File: the file slot is already in use"},
    {8204, "File: the file slot is not open"},
    {8211, "File: reading the memory block from the file failed or found nothing"},
    {8212, "File: writing the memory block to the file failed"},
    {8213, "File: the file slot number is out of range (1 to 64)"},

    // 3D objects: start-up.
    {9706, "3D object: the object tables could not be made at start-up"},
};

}  // namespace zarvo
