/* A sound device slow to open, as some are: loaded before the game, it holds each open of an
   ALSA PCM or raw MIDI device 300 ms before ALSA's own open runs, and writes a line for each
   open into the file that SLOW_OPEN_LOG names, so that a test can count the driver probes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* ALSA's own function of that name, copied into *function (NULL if not found): ISO C has no
   cast from dlvsym's data pointer to a function pointer. */
static void alsa_function(const char *name, void *function, size_t size)
{
   void *alsa = dlopen("libasound.so.2", RTLD_NOW);
   void *found = alsa ? dlvsym(alsa, name, "ALSA_0.9") : NULL;
   memcpy(function, &found, size);
}

static void slow_down(const char *kind, const char *device)
{
   const struct timespec pause = {0, 300 * 1000 * 1000};
   nanosleep(&pause, NULL);
   const char *log = getenv("SLOW_OPEN_LOG");
   if (!log)
      return;
   char line[256];
   const int length = snprintf(line, sizeof line, "%s %s\n", kind, device ? device : "(none)");
   const int file = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
   if (file < 0)
      return;
   if (length > 0 && write(file, line, (size_t)length) < 0)
      perror("slow_sound_open");
   close(file);
}

int snd_pcm_open(void **pcm, const char *name, int stream, int mode)
{
   int (*alsa_open)(void **, const char *, int, int);
   alsa_function("snd_pcm_open", &alsa_open, sizeof alsa_open);
   slow_down("pcm", name);
   return alsa_open ? alsa_open(pcm, name, stream, mode) : -1;
}

int snd_rawmidi_open(void **input, void **output, const char *name, int mode)
{
   int (*alsa_open)(void **, void **, const char *, int);
   alsa_function("snd_rawmidi_open", &alsa_open, sizeof alsa_open);
   slow_down("rawmidi", name);
   return alsa_open ? alsa_open(input, output, name, mode) : -1;
}
