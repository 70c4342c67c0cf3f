#!/usr/bin/env python3
"""Checks that the bytes an audio output received are a WAV file's samples.

    played_check.py WAV PLAYED

PLAYED is what ALSA's file output wrote: the WAV file's samples, in order
and all of them, where the sound server may have put silence (0x80, as
Wine writes it) between them when the player fell behind, as a slow
emulator makes it.  Prints how much such silence there was.
"""
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        wav = f.read()
    with open(sys.argv[2], "rb") as f:
        played = f.read()
    # The samples follow the 44 bytes of the canonical header.
    samples = wav[44:]
    i = gaps = 0
    for at, byte in enumerate(played):
        if i < len(samples) and byte == samples[i]:
            i += 1
        elif byte == 0x80:
            gaps += 1
        else:
            print(f"byte {at} played is {byte:#04x}, sample {i} is "
                  f"{samples[i] if i < len(samples) else 'past the end'}")
            return 1
    if i < len(samples):
        print(f"{len(samples) - i} of {len(samples)} samples were never played")
        return 1
    print(f"{len(samples)} samples played, {gaps} bytes of silence between them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
