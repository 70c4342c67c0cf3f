/* Preloaded into the converter: the sound device refuses the hand-over of
 * the samples, as a device that fails underneath would. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>

int SDL_QueueAudio(uint32_t device, const void* data, uint32_t len)
{
    (void)device;
    (void)data;
    (void)len;
    /* SDL is loaded with the sound module, outside the global scope. */
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
    int (*setError)(const char*, ...) = sdl ? (int (*)(const char*, ...))dlsym(sdl, "SDL_SetError") : 0;
    if (setError) setError("the device is gone");
    if (sdl) dlclose(sdl);
    return -1;
}
