/*
 * Moves text between the program and SDL's clipboard, and does nothing in either direction unless
 * SDL's video subsystem has been initialised.
 */
#include "platform/sys/clipboard.h"

#include <SDL2/SDL.h>

namespace zarvo::sys {

bool WriteClipboardText(const std::string& text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}

std::optional<std::string> ReadClipboardText() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (!text) return std::nullopt;
  std::string out(text);
  // SDL allocates the returned text, so it is copied into out and then released with SDL_free.
  SDL_free(text);
  return out;
}

}  // namespace zarvo::sys
